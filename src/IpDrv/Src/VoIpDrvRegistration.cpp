// The IpDrv package's class registrations and its descriptor tables, one entry per line of
// its lists.
#include <iterator>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClassRegistration.h"
#include "VoIpDrvClasses.h"

// Writable, as every record points at this one text.
char GIpDrvPackage[] = "IpDrv";

#define VO_IMPLEMENT_IPDRV_CLASS(...) VO_IMPLEMENT_CLASS(GIpDrvPackage, __VA_ARGS__)
VO_IPDRV_CLASSES(VO_IMPLEMENT_IPDRV_CLASS)

const FClassSchema GIpDrvClassSchemas[] = {VO_IPDRV_CLASSES(VO_CLASS_SCHEMA_ENTRY)};
const int32_t GIpDrvClassCount = static_cast<int32_t>(std::size(GIpDrvClassSchemas));

namespace
{
// The natives' parameters are read by their handlers alone; the fixture package declares none.
struct FIpDrvNativeParms
{
};
} // namespace
VO_CLASS_SCHEMA_OF(FIpDrvNativeParms, VO_NO_PROPERTIES)
#define VO_IPDRV_NATIVE_SCHEMA_ENTRY(TClass, Name)                                                             \
    VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, 0, FUNC_Native, FIpDrvNativeParms)
#define VO_IPDRV_EVENT_SCHEMA_ENTRY(TClass, Name, TParms) VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, 0, 0, TParms)
const FFunctionSchema GIpDrvFunctionSchemas[] = {VO_IPDRV_NATIVES(VO_IPDRV_NATIVE_SCHEMA_ENTRY)
                                                     VO_IPDRV_EVENTS(VO_IPDRV_EVENT_SCHEMA_ENTRY)};
const int32_t GIpDrvFunctionCount = static_cast<int32_t>(std::size(GIpDrvFunctionSchemas));
