#include "system/files.h"
#include "../system/window.h"
