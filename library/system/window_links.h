// What the main window's code in the system room needs of the rooms above
// it: the screen's mode and device, its repaint and recovery, and the movies
// that pause and resume with the window. Start-up fills every entry before
// the window is made, and the entries stay set (they point at code, which
// outlives every start).
#ifndef OMBREL_SYSTEM_WINDOW_LINKS_H
#define OMBREL_SYSTEM_WINDOW_LINKS_H

#include "Ombrel.h"

struct WindowLinks {
  // The screen mode's size, and its size and colour bits as the display has it.
  int (*screenModeSize)(int* width, int* height);
  int (*queryScreenState)(int* width, int* height, int* colorBits);
  // Whether the screen is drawn by the device.
  int (*hardwareOn)();
  // Whether the DirectDraw object exists.
  int (*hasDisplayObject)();
  // Whether the program registered a way to restore its graphs.
  int (*restoreHandlerSet)();
  int (*recoverGraphics)();
  // A windowed device presents on activation: non-zero when it cannot.
  int (*presentOnActivation)();
  // Shows the part of the back screen that a WM_PAINT asks for again.
  int (*repaint)(const IntRect* region);
  // Full screen is about to be entered: -1 when the display has no mode of
  // the screen's size; a 320 x 240 screen is then shown at 640 x 480.
  int (*prepareFullScreen)();
  // Rebuilds the screen for the window mode just set.
  int (*applyScreenMode)();
  int (*refreshDialogBoxMode)(int flag);
  int (*pauseMovies)();
  int (*resumeMovies)();
  // An MM_MCINOTIFY reached the window.
  int (*mciNotify)();
};

void SetWindowLinks(const WindowLinks& links);
const WindowLinks& GetWindowLinks();

#endif
