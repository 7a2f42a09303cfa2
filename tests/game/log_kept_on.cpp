// Linked into a build of the game's entry with --wrap on EnableLogOutput: the
// entry switches the library's log off before start-up, and this keeps it on,
// so that the memory dump written at shut-down can be read. The entry itself
// is compiled as it ships.
#include "Ombrel.h"

extern "C" int __real__Z15EnableLogOutputi(int flag);

extern "C" int __wrap__Z15EnableLogOutputi(int) { return __real__Z15EnableLogOutputi(1); }
