// The NullDrv package's class registration, one per line of its class list.
#include "VoClassRegistration.h"
#include "VoNullRenderDevice.h"

// Writable, as every record points at this one text.
char GNullDrvPackage[] = "NullDrv";

#define VO_IMPLEMENT_NULLDRV_CLASS(...) VO_IMPLEMENT_CLASS(GNullDrvPackage, __VA_ARGS__)
VO_NULLDRV_CLASSES(VO_IMPLEMENT_NULLDRV_CLASS)
