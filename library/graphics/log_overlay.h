// The on-screen log: the last lines of the text log, drawn over the screen
// by the present step while the log is shown (its lines are kept by the log
// itself, in the system state).
#ifndef OMBREL_GRAPHICS_LOG_OVERLAY_H
#define OMBREL_GRAPHICS_LOG_OVERLAY_H

// Start-up's set-up of the on-screen log and its font (16 pixels, edged);
// -1 without a DirectDraw object or a main window.
int InitLogOverlay();
// Makes the on-screen log's font when it has none (or it was deleted).
int CreateLogOverlayFont();
// Draws the on-screen log's lines in white with a black edge, one every 16
// pixels from the top.
int DrawLogOverlay();
// Shut-down's release of the on-screen log's font.
void EndLogOverlay();

#endif
