/* miniaudio's implementation, compiled once from the system's header. */
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
