// A window unit that reaches up into the screen it should be handed.
#include "system/files.h"
#include "graphics/screen.h"
