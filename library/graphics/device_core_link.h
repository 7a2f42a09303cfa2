// Keeps the device layer's copy of what it reads of the graphics core (the
// draw target, its size and area) current, and hands it the core
// operations it calls back: the screen, the display and the graphs.
#ifndef OMBREL_GRAPHICS_DEVICE_CORE_LINK_H
#define OMBREL_GRAPHICS_DEVICE_CORE_LINK_H

// Links every entry of the device layer's hooks, which call them without a
// check; 0, or -1 after a log line when an entry is left null.
int LinkDeviceCoreHooks();
// After every change of the draw target or its area.
void SyncDeviceCoreDrawTarget();
// After every change of the blend mode, parameter, bright, blend graph,
// filter or the other per-draw settings.
void SyncDeviceCoreDrawSettings();
// After every change of the initial presentation interval.
void SyncDeviceCorePresentInterval();
// After every change of the matrices or the fog settings.
void SyncDeviceCoreCamera();
// After every change of the light table or the material.
void SyncDeviceCoreLights();

#endif
