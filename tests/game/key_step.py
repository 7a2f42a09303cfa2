#!/usr/bin/env python3
"""Real key events timed by what the game shows, not by the clock.

A busy machine delays the key events, the screen grabs and the game's frames
unevenly, so a press of a fixed length may be seen by no frame at all, or by
so many that a second step starts. Here the key goes down and stays down until
the game's view has begun to move (the game saw the key and started its
step), and is let go at once; then the view is waited on until it stands
still again. Each wait is bounded.

  key_step.py tap WINDOW KEY LEFT TOP   holds KEY until the view moves (at most
                                        3 s), lets go and waits for the view to
                                        stand still; prints "moved" or
                                        "still" (the way was blocked) and
                                        how long the key was held
  key_step.py settle WINDOW LEFT TOP    waits until the view stands still

LEFT and TOP place the game's 320 x 240 client area in the window. The view
is the client area below the frame-rate text (rows 24 to 239).
"""
import struct
import subprocess
import sys
import time

VIEW_TOP, VIEW_BOTTOM, VIEW_WIDTH = 24, 240, 320
# The share of the view's rows that must differ from the picture before the
# press for the view to have moved. A step scrolls the whole map, changing
# every row with any detail in it; a walker or an animated cell changes at
# most the 16 to 24 rows it stands in.
MOVED_SHARE = 0.4
# Two pictures this far apart that differ in fewer rows show a view that
# stands still (a step moves the map by a pixel every frame).
SETTLE_GAP = 0.1


def grab(window, left, top):
    """The view's rows, one bytes object each."""
    data = subprocess.run(["xwd", "-id", window, "-silent"], check=True,
                          stdout=subprocess.PIPE).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line, colours = fields[0], fields[11], fields[12], fields[19]
    height = fields[5]
    pixel = bits_per_pixel // 8
    start = header_size + 12 * colours
    if top + VIEW_BOTTOM > height or len(data) < start + height * bytes_per_line:
        raise SystemExit("key_step: the window is smaller than the game's client area")
    rows = []
    for y in range(top + VIEW_TOP, top + VIEW_BOTTOM):
        row = start + y * bytes_per_line + left * pixel
        rows.append(data[row:row + VIEW_WIDTH * pixel])
    return rows


def changed_share(before, after):
    return sum(1 for a, b in zip(before, after) if a != b) / len(before)


class Keys:
    """One xdotool reading its commands as they come, so that letting go of a
    key does not wait for a process to start on a busy machine."""

    def __init__(self, window):
        self.window = window
        self.process = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True)

    def send(self, direction, name):
        self.process.stdin.write(f"{direction} --window {self.window} {name}\n")
        self.process.stdin.flush()

    def close(self):
        self.process.stdin.close()
        if self.process.wait() != 0:
            raise SystemExit("key_step: xdotool failed")


def settle(window, left, top, bound=10.0):
    started = time.monotonic()
    last = grab(window, left, top)
    while time.monotonic() - started < bound:
        time.sleep(SETTLE_GAP)
        now = grab(window, left, top)
        if changed_share(last, now) < MOVED_SHARE:
            return True
        last = now
    return False


def tap(window, name, left, top, bound=3.0):
    subprocess.run(["xdotool", "windowactivate", "--sync", window],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    keys = Keys(window)
    before = grab(window, left, top)
    keys.send("keydown", name)
    moved = False
    started = time.monotonic()
    try:
        while time.monotonic() - started < bound:
            if changed_share(before, grab(window, left, top)) >= MOVED_SHARE:
                moved = True
                break
    finally:
        keys.send("keyup", name)
        keys.close()
    held = int(1000 * (time.monotonic() - started))
    if not settle(window, left, top):
        raise SystemExit("key_step: the view did not stand still within 10 s")
    print(("moved" if moved else "still") + f" ({name} held {held} ms)")


def main(arguments):
    if len(arguments) == 5 and arguments[0] == "tap":
        tap(arguments[1], arguments[2], int(arguments[3]), int(arguments[4]))
    elif len(arguments) == 4 and arguments[0] == "settle":
        if not settle(arguments[1], int(arguments[2]), int(arguments[3])):
            raise SystemExit("key_step: the view did not stand still within 10 s")
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
