// The IpDrv package's class registrations and its descriptor tables, one entry per line of
// its lists.
#include <iterator>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClassRegistration.h"
#include "VoIpDrvClasses.h"
#include "VoNativeSignature.h"

// Writable, as every record points at this one text.
char GIpDrvPackage[] = "IpDrv";

#define VO_IMPLEMENT_IPDRV_CLASS(...) VO_IMPLEMENT_CLASS(GIpDrvPackage, __VA_ARGS__)
VO_IPDRV_CLASSES(VO_IMPLEMENT_IPDRV_CLASS)

const FClassSchema GIpDrvClassSchemas[] = {VO_IPDRV_CLASSES(VO_CLASS_SCHEMA_ENTRY)};
const int32_t GIpDrvClassCount = static_cast<int32_t>(std::size(GIpDrvClassSchemas));

namespace
{
// A native's parameters are what its handler reads, from its registered signature.
struct FIpDrvNativeParms
{
};

// What each native's handler reads and writes: the verifier types every call by it.
#define VO_IPDRV_NATIVE_SIGNATURE(TClass, Name, Value, Operands) {#TClass + 1, #Name, -1, Value, Operands},
constexpr FNativeSignature IpDrvNativeSignatures[] = {VO_IPDRV_NATIVES(VO_IPDRV_NATIVE_SIGNATURE)};
#undef VO_IPDRV_NATIVE_SIGNATURE
const bool IpDrvNativeSignaturesRegistered =
    RegisterNativeSignatures(IpDrvNativeSignatures, static_cast<int32_t>(std::size(IpDrvNativeSignatures)));
} // namespace
VO_CLASS_SCHEMA_OF(FIpDrvNativeParms, VO_NO_PROPERTIES)
#define VO_IPDRV_NATIVE_SCHEMA_ENTRY(TClass, Name, Value, Operands)                                            \
    VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, 0, FUNC_Native, FIpDrvNativeParms)
#define VO_IPDRV_EVENT_SCHEMA_ENTRY(TClass, Name, TParms) VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, 0, 0, TParms)
const FFunctionSchema GIpDrvFunctionSchemas[] = {VO_IPDRV_NATIVES(VO_IPDRV_NATIVE_SCHEMA_ENTRY)
                                                     VO_IPDRV_EVENTS(VO_IPDRV_EVENT_SCHEMA_ENTRY)};
const int32_t GIpDrvFunctionCount = static_cast<int32_t>(std::size(GIpDrvFunctionSchemas));
