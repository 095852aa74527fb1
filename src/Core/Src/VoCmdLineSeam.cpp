/*
 * Defines one shared command line buffer, empty at start, holding 1023 characters plus terminator.
 */
#include "VoCmdLineSeam.h"

char Seam::GCmdLine[1024] = "";
