#include "VoOutputDevice.h"
