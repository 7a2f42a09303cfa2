// A back-end header that brings the platform's declarations.
#include <d3d9.h>
