/*
 * Holds the program-wide configuration cache pointer, null until something assigns it.
 */
#include "VoConfig.h"

FConfigCache* GConfig = nullptr;
