#!/usr/bin/env python3
"""Real key events timed by what the game shows, not by the clock.

A busy machine delays the key events, the screen grabs and the game's frames
unevenly, so a press of a fixed length may be seen by no frame at all, or by
so many that a second step starts, and a walk timed by the clock ends short
of where it should. Here a key goes down and stays down until the game shows
that it acted on it (the view began to move, the player reached the cell it
was sent to, a window changed), and is let go at once. Each wait is bounded.

  key_step.py settle WINDOW LEFT TOP    waits until the view stands still
  key_step.py cell WINDOW LEFT TOP GLYPHS
                                        prints the player's cell "X Y" as the
                                        field's cell text shows it
  key_step.py walk WINDOW KEY LEFT TOP GLYPHS X Y [onto]
                                        holds KEY until the cell text shows
                                        X,Y, lets go, waits for the view to
                                        stand still and prints "at X Y";
                                        exits with 2 and "left the field at
                                        X Y" when the field gave way to
                                        another screen (a battle) on the way;
                                        with "onto" it lets go as the step
                                        onto X,Y begins and waits no more
                                        (the cell takes the player
                                        elsewhere)
  key_step.py face WINDOW KEY LEFT TOP  holds KEY until the player's figure
                                        turns (the way is blocked there)
  key_step.py press WINDOW KEY LEFT TOP X Y W H
                                        holds KEY until the client area's
                                        rectangle X, Y, W x H changes, lets go
                                        and waits until it stands still
  key_step.py press WINDOW KEY LEFT TOP blue|not-blue X,Y...
                                        holds KEY until every point X,Y shows
                                        the window skin's blue (a window
                                        opened there), or not (closed)
  key_step.py wait WINDOW LEFT TOP SECONDS CONDITION
                                        waits until the client area shows
                                        CONDITION: battle, no-battle, info (the
                                        battle's info window), blue or
                                        not-blue and points X,Y, or same X Y W
                                        H FILE
  key_step.py save WINDOW LEFT TOP X Y W H FILE
                                        keeps the rectangle in FILE
  key_step.py fight WINDOW LEFT TOP     X for the commands and the victory's
                                        pages until the battle has ended
  key_step.py pace WINDOW KEY LEFT TOP GLYPHS CHIP FRAMES
                                        holds Left or Right until the game has
                                        drawn FRAMES frames since the walk's
                                        first step, counted by the field's
                                        animated chip (CHIP: its 16 x 16
                                        pixels as RGB rows), failing when a
                                        picture shows the walk off its pace
                                        of one pixel a frame; lets go, waits
                                        for the view to stand still and prints
                                        "CELLS FIRST LAST MS PICTURES": the
                                        cells walked, the frames held by the
                                        game's count (at least FIRST, at most
                                        LAST), how long the key was held and
                                        how many pictures were read

LEFT and TOP place the game's 320 x 240 client area in the window. The view
is the client area below the frame-rate text (rows 24 to 239). GLYPHS is the
output of cell_text_glyphs: the characters of the cell text as the game's
font draws them. GAME_DEADLINE, when set, is the time (seconds since the
epoch) by which every wait here gives up, so that a wait cut short by the
test's time limit still says what it waited for.
"""
import ctypes
import os
import re
import subprocess
import sys
import time

WIDTH, HEIGHT = 320, 240
VIEW_TOP = 24
# The share of the view's rows that must differ from the picture before the
# press for the view to have moved. A step scrolls the whole map, changing
# every row with any detail in it; a walker or an animated cell changes at
# most the 16 to 24 rows it stands in.
MOVED_SHARE = 0.4
# Two pictures this far apart that differ in fewer rows show a view that
# stands still (a step moves the map by a pixel every frame).
SETTLE_GAP = 0.1
# The field draws the player's cell as "[x:y]" in white at (0, 15), over
# everything else; the player's figure stands at (152, 104), 16 x 24.
CELL_TEXT = r"\[(\d+):(\d+)\]"
CELL_TEXT_Y = 15
CELL_TEXT_WIDTH = 80
PLAYER_BOX = (152, 104, 16, 24)
# The battle's info window, whose pages change right of the frame-rate text.
INFO_BOX = (48, 5, 252, 25)
# A walk that shows no new cell for this long has stopped short of its end:
# at 60 frames a second a step takes a quarter of a second.
WALK_STALL = 15.0
# The cell text gone this long: the field has given way to another screen.
FIELD_GONE = 1.0
# A walk that keeps finding new cells this long has gone past its end (the
# field wraps round): the walks sent are under 20 cells, 5 s at the game's
# pace, and a busy machine runs the game several times slower.
WALK_LIMIT = 120.0
# A battle drawn with fast gauges and strong members ends within a minute at
# the game's pace.
FIGHT_LIMIT = 180.0
# xdotool's own steps (activating the window, ending after its last key)
# take a moment; one that takes this long is stuck. Activating is cut to the
# time left before the deadline; ending after the last key is not, and the
# harness keeps time for it after the deadline, so that a key held when the
# deadline comes is still let go and the wait under way names itself.
XDOTOOL_LIMIT = 10.0
# The animated chip: 16 x 16 pixels, 256 frames, each shown for two of the
# field's frames.
CHIP = 16
CHIP_FRAMES = 256
# Where the field draws its cells' left edges when the map rests: 16 apart
# from x = -8 (the player's column is centred).
RESTING_X = -8
# A pace walk of a few seconds' worth of frames at 60 frames a second, held
# on a machine that runs the game several times slower.
PACE_LIMIT = 60.0
DEADLINE = float(os.environ["GAME_DEADLINE"]) if os.environ.get("GAME_DEADLINE") else None


def within(bound):
    """The bound, cut to the time left before the test's deadline."""
    if DEADLINE is None:
        return bound
    return max(0.0, min(bound, DEADLINE - time.time()))


def said(bound):
    """A wait's own bound as its message gives it, saying so when the
    deadline cut the wait short."""
    cut = DEADLINE is not None and DEADLINE - time.time() <= 1.0
    return f"{bound:.0f} s" + (" (cut short: the test's time limit is near)" if cut else "")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Display:
    """One connection to the X display, so that a grab takes a few
    milliseconds rather than a process start: the key is let go as soon as
    the game shows that it acted, well before a held key repeats."""
    x11 = None
    display = None

    @classmethod
    def image(cls, window, left, top):
        if cls.x11 is None:
            cls.x11 = ctypes.CDLL("libX11.so.6")
            cls.x11.XOpenDisplay.restype = ctypes.c_void_p
            cls.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            cls.x11.XGetImage.restype = ctypes.POINTER(XImage)
            cls.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            cls.display = cls.x11.XOpenDisplay(None)
            if not cls.display:
                raise SystemExit("key_step: cannot open the X display")
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = cls.x11.XGetImage(cls.display, int(window), left, top, WIDTH, HEIGHT, all_planes,
                                  z_pixmap)
        if not image:
            raise SystemExit("key_step: the game's client area could not be read from its window")
        try:
            fields = image.contents
            size = fields.bytes_per_line * fields.height
            data = ctypes.string_at(fields.data, size)
            return data, fields.bytes_per_line, fields.bits_per_pixel, fields.byte_order
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))


class Picture:
    """The game's client area, grabbed from the window."""

    def __init__(self, window, left, top):
        data, bytes_per_line, bits_per_pixel, byte_order = Display.image(window, left, top)
        self.pixel = bits_per_pixel // 8
        if self.pixel < 3:
            raise SystemExit("key_step: the display does not hold true colour")
        # The three colour bytes of a pixel; the fourth of a 32-bit pixel is
        # padding, first when the bytes run from the most significant.
        self.colour = 1 if byte_order == 1 and self.pixel == 4 else 0
        self.rows = [data[y * bytes_per_line:y * bytes_per_line + WIDTH * self.pixel]
                     for y in range(HEIGHT)]

    def region(self, x, y, w, h):
        return [row[x * self.pixel:(x + w) * self.pixel] for row in self.rows[y:y + h]]

    def view(self):
        return self.rows[VIEW_TOP:]

    def blue(self, x, y):
        """The window skin's blue: blue well above red and green."""
        at = x * self.pixel + self.colour
        b, g, r = self.rows[y][at:at + 3]
        if self.colour == 1:
            r, g, b = b, g, r
        return b > r + 60 and b > g + 60

    def white(self, x, y):
        at = x * self.pixel + self.colour
        return self.rows[y][at:at + 3] == b"\xff\xff\xff"

    def rgb_row(self, y):
        """Row y as red, green and blue bytes per pixel, whatever the
        display's pixel layout."""
        row = self.rows[y]
        red, green, blue = ((self.colour, self.colour + 1, self.colour + 2) if self.colour == 1
                            else (2, 1, 0))
        out = bytearray(3 * WIDTH)
        out[0::3] = row[red::self.pixel]
        out[1::3] = row[green::self.pixel]
        out[2::3] = row[blue::self.pixel]
        return bytes(out)


def grab(window, left, top):
    return Picture(window, left, top)


def changed_share(before, after):
    return sum(1 for a, b in zip(before, after) if a != b) / len(before)


class Glyph:
    def __init__(self, char, top, rows):
        self.char, self.top = char, top
        self.width, self.height = len(rows[0]), len(rows)
        self.lit = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"]
        self.unlit = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c != "#"]


def load_glyphs(path):
    glyphs = []
    with open(path, encoding="ascii", errors="replace") as lines:
        text = [line.rstrip("\r\n") for line in lines]
    i = 0
    while i < len(text):
        parts = text[i].split()
        if len(parts) != 5 or parts[0] != "glyph":
            i += 1
            continue
        top, width, height = int(parts[2]), int(parts[3]), int(parts[4])
        rows = text[i + 1:i + 1 + height]
        if len(rows) != height or any(len(row) != width for row in rows):
            raise SystemExit(f"key_step: {path}: the glyph {parts[1]} is cut short")
        glyphs.append(Glyph(parts[1], top, rows))
        i += 1 + height
    if len(glyphs) != 13:
        raise SystemExit(f"key_step: {path} holds {len(glyphs)} glyphs, not the 13 of the cell text")
    return glyphs


def read_cell(picture, glyphs):
    """The player's cell (x, y) from the cell text, or None where the picture
    does not show it (another screen, or the text unreadable over the map).
    The text is a row of characters, each with all its lit pixels in the
    text's white, next to each other (a character's box may take in a column
    of its neighbour's, even a lit pixel of it); together they are every
    white pixel from the first character's left to the last one's right, and
    they read as the cell text."""
    rows = range(CELL_TEXT_Y, min(HEIGHT, CELL_TEXT_Y + 24))
    white = {(x, y) for y in rows for x in range(CELL_TEXT_WIDTH) if picture.white(x, y)}
    if not white:
        return None
    fits = []
    for glyph in glyphs:
        y0 = CELL_TEXT_Y + glyph.top
        for x0 in range(CELL_TEXT_WIDTH - glyph.width + 1):
            if all((x0 + x, y0 + y) in white for x, y in glyph.lit):
                fits.append((x0, glyph))
    fits.sort(key=lambda f: f[0])

    def lit(x0, glyph):
        y0 = CELL_TEXT_Y + glyph.top
        return {(x0 + x, y0 + y) for x, y in glyph.lit}

    def extend(chosen, covered):
        last_x, last = chosen[-1]
        if last.char == "]":
            span = {(x, y) for x, y in white if chosen[0][0] <= x < last_x + last.width}
            text = "".join(g.char for _, g in chosen)
            return text if covered == span and re.fullmatch(CELL_TEXT, text) else None
        end = last_x + last.width
        if len(chosen) >= 12:
            return None
        for x0, glyph in fits:
            if max(end - 1, last_x + 1) <= x0 <= end + 3:
                found = extend(chosen + [(x0, glyph)], covered | lit(x0, glyph))
                if found:
                    return found
        return None

    for x0, glyph in fits:
        if glyph.char == "[":
            text = extend([(x0, glyph)], lit(x0, glyph))
            if text:
                match = re.fullmatch(CELL_TEXT, text)
                return int(match.group(1)), int(match.group(2))
    return None


def cyclic_run(frames):
    """(first, count) when the frame numbers are count consecutive ones,
    counted round the chip's cycle; None otherwise."""
    members = set(frames)
    for first in frames:
        if (first - 1) % CHIP_FRAMES not in members:
            run = all((first + k) % CHIP_FRAMES in members for k in range(len(frames)))
            return (first, len(frames)) if run else None
    return None


class AnimatedChip:
    """The field's animated chip, a frame clock that the game shows: it draws
    frame (counter div 2) mod 256 of the chip's 256 frames, the counter going
    up by one on every frame the field runs. Each frame is the one before
    (the chip itself before the first) with one pixel row rotated right by
    one pixel, the rows taken 9 apart round the 16. Frames that rotate only
    rows of one colour look alike, so a picture tells a run of frames."""

    def __init__(self, path):
        with open(path, "rb") as source:
            chip = source.read()
        if len(chip) != CHIP * CHIP * 3:
            raise SystemExit(f"key_step: {path} holds {len(chip)} bytes, not a 16 x 16 RGB chip")
        rows = [chip[y * CHIP * 3:(y + 1) * CHIP * 3] for y in range(CHIP)]
        alike = {}
        for frame in range(CHIP_FRAMES):
            row = 9 * frame % CHIP
            rows[row] = rows[row][-3:] + rows[row][:-3]
            alike.setdefault(b"".join(rows), []).append(frame)
        # A picture shown by frames far apart (a chip whose rows repeat
        # within themselves) tells no count.
        self.runs = {}
        for picture, frames in alike.items():
            run = cyclic_run(frames)
            if run:
                self.runs[picture] = run
        if not self.runs:
            raise SystemExit(f"key_step: {path} is a chip whose frames all look alike")
        self.top_rows = {picture[:CHIP * 3] for picture in self.runs}

    def find(self, picture):
        """(shift, first, count) of the chip's cells in the picture, or None
        when they cannot be told: shift is how far right of where the map
        rests the view is drawn (0 to 15 pixels), and (first, count) the run
        of frames the chip shows. Inside a patch of the chip a square one
        pixel further right looks like the frame 16 on, so only the cells at
        a patch's left edge are read (a square starting there matches, the
        one left of it not), and every such cell must agree. The map moves
        sideways only, so cells stand in rows 16 apart."""
        found = set()
        for top in range(0, HEIGHT - CHIP + 1, CHIP):
            rows = [picture.rgb_row(y) for y in range(top, top + CHIP)]
            patch = None
            for x in range(WIDTH - CHIP + 2):
                run = None
                if x <= WIDTH - CHIP and rows[0][3 * x:3 * (x + CHIP)] in self.top_rows:
                    run = self.runs.get(b"".join(row[3 * x:3 * (x + CHIP)] for row in rows))
                if run and patch is None:
                    patch = (x, run)
                elif not run and patch is not None:
                    start, first = patch
                    # A patch cut by the view's edge, or by a walker in a way
                    # that leaves it no whole number of cells, is not read.
                    whole = (x - start) % CHIP == 1 or x - 1 == WIDTH - CHIP
                    if start > 0 and whole:
                        found.add(((start - RESTING_X) % CHIP,) + first)
                    patch = None
        return found.pop() if len(found) == 1 else None


class FrameCount:
    """The game's frame counter as the chip shows it, counted on past the
    chip's cycle: between two pictures it never goes back and goes on by
    less than a cycle."""
    CYCLE = 2 * CHIP_FRAMES

    def __init__(self):
        self.low = None

    def read(self, first, count):
        """The counter's lowest and highest value for a picture showing the
        run of frames (first, count)."""
        low, high = 2 * first, 2 * (first + count - 1) + 1
        if self.low is not None:
            cycles = max(0, -(-(self.low - high) // self.CYCLE))
            low, high = low + cycles * self.CYCLE, high + cycles * self.CYCLE
        self.low = low
        return low, high


class Keys:
    """One xdotool reading its commands as they come, so that letting go of a
    key does not wait for a process to start on a busy machine."""

    def __init__(self, window):
        self.window = window
        # The keys go to the window named; activating it only helps, so one
        # that does not answer, or the test's time limit near, leaves it to
        # the keys.
        bound = within(XDOTOOL_LIMIT)
        try:
            if bound > 0:
                subprocess.run(["xdotool", "windowactivate", "--sync", window],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=bound)
        except subprocess.TimeoutExpired:
            pass
        self.process = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True)

    def send(self, direction, name):
        self.process.stdin.write(f"{direction} --window {self.window} {name}\n")
        self.process.stdin.flush()

    def close(self):
        # Not cut by the deadline: a key held when it comes must still be
        # let go. The harness keeps time after the deadline for this one
        # wait; every other is cut, and no key goes down after the deadline.
        self.process.stdin.close()
        try:
            status = self.process.wait(timeout=XDOTOOL_LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise SystemExit(f"key_step: xdotool did not end within {XDOTOOL_LIMIT:.0f} s of its last key")
        if status != 0:
            raise SystemExit("key_step: xdotool failed")


def hold_until(window, name, done, bound):
    """Holds the key until done() is true, at most bound seconds; True when it
    was, with how long the key was held in ms. Past the test's deadline the
    key does not go down at all."""
    bound = within(bound)
    if bound <= 0:
        return False, 0
    keys = Keys(window)
    keys.send("keydown", name)
    started = time.monotonic()
    reached = False
    try:
        while time.monotonic() - started < bound:
            if done():
                reached = True
                break
    finally:
        keys.send("keyup", name)
        keys.close()
    return reached, int(1000 * (time.monotonic() - started))


def stand_still(window, left, top, part, bound=10.0):
    """Waits until part(picture) is the same in two pictures SETTLE_GAP
    apart, or, for the view, differs in fewer than MOVED_SHARE of its rows."""
    bound = within(bound)
    started = time.monotonic()
    last = part(grab(window, left, top))
    while time.monotonic() - started < bound:
        time.sleep(SETTLE_GAP)
        now = part(grab(window, left, top))
        if changed_share(last, now) < MOVED_SHARE if part is Picture.view else now == last:
            return True
        last = now
    return False


def settle(window, left, top, bound=10.0):
    return stand_still(window, left, top, Picture.view, bound)


def cell(window, left, top, glyphs, bound=10.0):
    left_for = within(bound)
    started = time.monotonic()
    while time.monotonic() - started < left_for:
        at = read_cell(grab(window, left, top), glyphs)
        if at is not None:
            return at
        time.sleep(SETTLE_GAP)
    raise SystemExit(f"key_step: no cell text readable within {said(bound)}")


def walk(window, name, left, top, glyphs, target, onto=False):
    try:
        start = cell(window, left, top, glyphs)
    except SystemExit:
        # A step that has just ended may have met a battle.
        print("the field is not shown")
        sys.exit(2)
    state = {"last": start, "changed": time.monotonic(), "gone": None, "end": None}

    def reached():
        at = read_cell(grab(window, left, top), glyphs)
        now = time.monotonic()
        if at is None:
            # Between two steps the text may be caught half drawn; gone for
            # longer, the field has given way to another screen.
            state["gone"] = state["gone"] or now
            if now - state["gone"] > FIELD_GONE:
                state["end"] = "gone"
                return True
            return False
        state["gone"] = None
        if at != state["last"]:
            state["last"], state["changed"] = at, now
        if at == target:
            state["end"] = "arrived"
            return True
        if now - state["changed"] > WALK_STALL:
            state["end"] = "stalled"
            return True
        return False

    _, held = hold_until(window, name, reached, WALK_LIMIT)
    x, y = state["last"]
    if state["end"] == "gone":
        print(f"left the field at {x} {y}")
        sys.exit(2)
    if state["end"] is None:
        raise SystemExit(f"key_step: the walk {name} from {start[0]},{start[1]} toward "
                         f"{target[0]},{target[1]} was still at {x},{y} after {said(WALK_LIMIT)}")
    why = f" (no new cell for {WALK_STALL:.0f} s)" if state["end"] == "stalled" else ""
    if onto:
        if state["end"] != "arrived":
            raise SystemExit(f"key_step: the walk {name} from {start[0]},{start[1]} onto "
                             f"{target[0]},{target[1]} ended at {x},{y}{why}")
        print(f"onto {x} {y} ({name} held {held} ms from {start[0]},{start[1]})")
        return
    if not settle(window, left, top):
        raise SystemExit(f"key_step: the view did not stand still within {said(10)}")
    try:
        at = cell(window, left, top, glyphs)
    except SystemExit:
        # The step's end met a battle.
        print(f"left the field at {x} {y}")
        sys.exit(2)
    if at != target:
        raise SystemExit(f"key_step: the walk {name} from {start[0]},{start[1]} toward "
                         f"{target[0]},{target[1]} ended at {at[0]},{at[1]}{why}")
    print(f"at {at[0]} {at[1]} ({name} held {held} ms from {start[0]},{start[1]})")


class PaceWalk:
    """A walk held sideways and read picture by picture against the game's
    own frame count. A step moves the view by one pixel a frame, sixteen to
    the cell, and the next step starts on the frame after one ends, so
    while the key is held the pixels walked go up by one with every frame:
    the frame count less the pixels walked stays the same. Each picture
    narrows where that walk start can lie (the chip tells its frame to
    within the frames that look alike); a picture that leaves no start in
    common with the ones before shows the walk off that pace."""

    def __init__(self, name, start, glyphs, chip):
        self.sign = {"Right": 1, "Left": -1}[name]
        self.start, self.glyphs, self.chip = start, glyphs, chip
        self.count = FrameCount()
        self.walk_start = None  # the frame before the first step, (low, high)
        self.pictures = 0
        self.held = None  # frames since the first step, (low, high)

    def pixels(self, at, shift):
        """Pixels walked: whole cells less what the step under way has still
        to go (the view's shift from where the map rests, toward where the
        player came from)."""
        cells = (at[0] - self.start[0]) * self.sign
        to_go = shift if self.sign > 0 else (CHIP - shift) % CHIP
        return CHIP * cells - to_go

    def read(self, picture):
        at = read_cell(picture, self.glyphs)
        shown = self.chip.find(picture)
        if at is None or shown is None:
            return
        shift, first, count = shown
        low, high = self.count.read(first, count)
        if at[1] != self.start[1]:
            raise SystemExit(f"key_step: the walk left row {self.start[1]} for {at[0]},{at[1]}")
        walked = self.pixels(at, shift)
        if walked <= 0:
            return  # the key not seen yet
        self.pictures += 1
        start = (low - walked, high - walked)
        if self.walk_start is not None:
            before = self.walk_start
            start = (max(start[0], before[0]), min(start[1], before[1]))
            if start[0] > start[1]:
                raise SystemExit(
                    f"key_step: the walk is off its pace of one pixel a frame: by frame {low}..{high} "
                    f"of the field's count it had gone {walked} px, not {low - before[1]}.."
                    f"{high - before[0]} (its first step at frame {before[0] + 1}..{before[1] + 1}, "
                    f"as the {self.pictures - 1} pictures before put it)")
        self.walk_start = start
        self.held = (low - start[1], high - start[0])


def pace(window, name, left, top, glyphs, chip, frames):
    if name not in ("Left", "Right"):
        raise SystemExit(f"key_step: the pace is read walking Left or Right, not {name}")
    start = cell(window, left, top, glyphs)
    walk = PaceWalk(name, start, glyphs, chip)

    def counted():
        walk.read(grab(window, left, top))
        return walk.held is not None and walk.held[0] >= frames

    reached, held = hold_until(window, name, counted, PACE_LIMIT)
    if not reached:
        raise SystemExit(f"key_step: {frames} frames of the walk {name} from {start[0]},{start[1]} "
                         f"were not counted within {said(PACE_LIMIT)} ({walk.pictures} pictures "
                         f"showed the walk and the animated chip)")
    if not settle(window, left, top):
        raise SystemExit(f"key_step: the view did not stand still within {said(10)}")
    at = cell(window, left, top, glyphs)
    print(f"{(at[0] - start[0]) * walk.sign} {walk.held[0]} {walk.held[1]} {held} {walk.pictures}")


def face(window, name, left, top):
    box = lambda picture: picture.region(*PLAYER_BOX)
    before = box(grab(window, left, top))
    turned, held = hold_until(window, name, lambda: box(grab(window, left, top)) != before, 3.0)
    if not turned:
        raise SystemExit(f"key_step: the player did not turn {name} ({name} held {held} ms)")
    if not settle(window, left, top):
        raise SystemExit(f"key_step: the view did not stand still within {said(10)}")
    print(f"turned ({name} held {held} ms)")


def press(window, name, left, top, rectangle):
    part = lambda picture: picture.region(*rectangle)
    before = part(grab(window, left, top))
    changed, held = hold_until(window, name, lambda: part(grab(window, left, top)) != before, 3.0)
    if not changed:
        raise SystemExit(f"key_step: {name} changed nothing in {rectangle} ({name} held {held} ms)")
    if not stand_still(window, left, top, part):
        raise SystemExit(f"key_step: {rectangle} did not stand still within {said(10)} of {name}")
    print(f"changed ({name} held {held} ms)")


def press_until(window, name, left, top, words):
    test = condition(words)
    reached, held = hold_until(window, name, lambda: test(grab(window, left, top)), 3.0)
    if not reached:
        raise SystemExit(f"key_step: {name} did not bring {' '.join(words)} ({name} held {held} ms)")
    print(f"{' '.join(words)} ({name} held {held} ms)")


def mean_min_channel(picture, x, y, w):
    """The mean over a row of w pixels of each pixel's weakest channel."""
    row = picture.rows[y]
    total = 0
    for i in range(x, x + w):
        at = i * picture.pixel + picture.colour
        total += min(row[at:at + 3])
    return total / w


def in_battle(picture):
    """The battle's windows: their white border line along y 171, and the
    enemy window's body below it, at its lower left, the skin's blue (the
    field's sand is bright there too, but yellow)."""
    return mean_min_channel(picture, 20, 171, 90) > 200 and picture.blue(8, 225)


def info_up(picture):
    """The battle's info window: its white border line along y 6."""
    return mean_min_channel(picture, 25, 6, 270) > 200


def points(words):
    return [tuple(int(v) for v in word.split(",")) for word in words]


def condition(words):
    """A test of a picture: battle, no-battle, info, blue|not-blue and points
    X,Y where a window's body must or must not all show, or same X Y W H FILE
    for a rectangle as save kept it."""
    name, rest = words[0], words[1:]
    if name == "battle" and not rest:
        return in_battle
    if name == "no-battle" and not rest:
        return lambda picture: not in_battle(picture)
    if name == "info" and not rest:
        return info_up
    if name == "same" and len(rest) == 5:
        rectangle = tuple(int(v) for v in rest[:4])
        with open(rest[4], "rb") as saved:
            kept = saved.read()
        return lambda picture: b"".join(picture.region(*rectangle)) == kept
    if name in ("blue", "not-blue") and rest:
        at = points(rest)
        shown = name == "blue"
        return lambda picture: all(picture.blue(x, y) for x, y in at) == shown
    raise SystemExit(f"key_step: no condition {' '.join(words)}")


def wait(window, left, top, bound, test):
    left_for = within(bound)
    started = time.monotonic()
    while time.monotonic() - started < left_for:
        if test(grab(window, left, top)):
            return True
        time.sleep(SETTLE_GAP / 2)
    return False


def fight(window, left, top, bound=FIGHT_LIMIT):
    """X for every member's command and target until the battle is won, then
    X for each of the victory's pages, each held until the page changes, so
    that no X is left over for what follows the battle."""
    left_for = within(bound)
    started = time.monotonic()
    presses = 0
    info = lambda picture: picture.region(*INFO_BOX)
    while time.monotonic() - started < left_for:
        picture = grab(window, left, top)
        if not in_battle(picture):
            print(f"the battle ended after {presses} presses of X")
            return
        if info_up(picture):
            before = info(picture)
            hold_until(window, "x", lambda: info(grab(window, left, top)) != before, 3.0)
            stand_still(window, left, top, info)
        else:
            hold_until(window, "x", lambda: False, 0.1)
            time.sleep(0.1)
        presses += 1
    raise SystemExit(f"key_step: the battle did not end within {said(bound)} ({presses} presses)")


def main(arguments):
    command, rest = (arguments[0], arguments[1:]) if arguments else ("", [])
    if command == "settle" and len(rest) == 3:
        if not settle(rest[0], int(rest[1]), int(rest[2])):
            raise SystemExit(f"key_step: the view did not stand still within {said(10)}")
    elif command == "cell" and len(rest) == 4:
        x, y = cell(rest[0], int(rest[1]), int(rest[2]), load_glyphs(rest[3]))
        print(f"{x} {y}")
    elif command == "walk" and (len(rest) == 7 or len(rest) == 8 and rest[7] == "onto"):
        walk(rest[0], rest[1], int(rest[2]), int(rest[3]), load_glyphs(rest[4]),
             (int(rest[5]), int(rest[6])), onto=len(rest) == 8)
    elif command == "wait" and len(rest) >= 5:
        bound = float(rest[3])
        if not wait(rest[0], int(rest[1]), int(rest[2]), bound, condition(rest[4:])):
            raise SystemExit(f"key_step: not seen within {said(bound)}")
    elif command == "save" and len(rest) == 8:
        rectangle = tuple(int(v) for v in rest[3:7])
        with open(rest[7], "wb") as kept:
            kept.write(b"".join(grab(rest[0], int(rest[1]), int(rest[2])).region(*rectangle)))
    elif command == "fight" and len(rest) == 3:
        fight(rest[0], int(rest[1]), int(rest[2]))
    elif command == "pace" and len(rest) == 7:
        pace(rest[0], rest[1], int(rest[2]), int(rest[3]), load_glyphs(rest[4]),
             AnimatedChip(rest[5]), int(rest[6]))
    elif command == "face" and len(rest) == 4:
        face(rest[0], rest[1], int(rest[2]), int(rest[3]))
    elif command == "press" and len(rest) >= 5 and not rest[4].isdigit():
        press_until(rest[0], rest[1], int(rest[2]), int(rest[3]), rest[4:])
    elif command == "press" and len(rest) == 8:
        press(rest[0], rest[1], int(rest[2]), int(rest[3]), tuple(int(v) for v in rest[4:]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
