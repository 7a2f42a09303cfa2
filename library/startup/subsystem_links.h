// The links through which the lower rooms reach the ones above them without
// including them: the graphics core's movie operations, the message pass's
// per-frame services and the main window's links to the screen and movies.
#ifndef OMBREL_STARTUP_SUBSYSTEM_LINKS_H
#define OMBREL_STARTUP_SUBSYSTEM_LINKS_H

// Made at the start of every start-up, before any subsystem starts.
void LinkSubsystems();
// At the end of shut-down, after the window's last message: the message
// pass runs no service of a library that has ended.
void UnlinkSubsystems();

#endif
