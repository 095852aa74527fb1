// The Engine package's class registrations, one per line of its class list.
#include "VoBrushClasses.h"
#include "VoClassRegistration.h"
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoEngineClasses.h"
#include "VoEngineNatives.h"
#include "VoGameEngineEvents.h"
#include "VoGameplayClasses.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoMarkerClasses.h"
#include "VoNativeSignature.h"
#include "VoNavigationClasses.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoServerCommandlet.h"
#include "VoZoneClasses.h"

// Writable, as every record points at this one text.
char GEnginePackage[] = "Engine";

#define VO_IMPLEMENT_ENGINE_CLASS(...) VO_IMPLEMENT_CLASS(GEnginePackage, __VA_ARGS__)
VO_ENGINE_CLASSES(VO_IMPLEMENT_ENGINE_CLASS)

const FClassSchema GEngineClassSchemas[] = {VO_ENGINE_CLASSES(VO_CLASS_SCHEMA_ENTRY)};
const int32_t GEngineClassCount = static_cast<int32_t>(std::size(GEngineClassSchemas));

namespace
{
#define VO_STRUCT_SCHEMA(TStruct, TOwner) constexpr FClassSchema TStruct##Schema = MakeStructSchema<TStruct>();
VO_ENGINE_STRUCTS(VO_STRUCT_SCHEMA)
}
#define VO_STRUCT_SCHEMA_ENTRY(TStruct, TOwner) {#TStruct + 1, &TOwner::StaticClass, &TStruct##Schema},
const FStructSchema GEngineStructSchemas[] = {VO_ENGINE_STRUCTS(VO_STRUCT_SCHEMA_ENTRY)};
const int32_t GEngineStructCount = static_cast<int32_t>(std::size(GEngineStructSchemas));

namespace
{
// A native's parameters are what its handler reads, from its registered signature.
struct FNativeParms
{
};

// What each native's handler reads and writes: the verifier types every call by it.
#define VO_ENGINE_NATIVE_SIGNATURE(TClass, Name, Number, Value, Operands) {#TClass + 1, #Name, Number, Value, Operands},
constexpr FNativeSignature EngineNativeSignatures[] = {VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_SIGNATURE)};
#undef VO_ENGINE_NATIVE_SIGNATURE
const bool EngineNativeSignaturesRegistered =
    RegisterNativeSignatures(EngineNativeSignatures, static_cast<int32_t>(std::size(EngineNativeSignatures)));
}
VO_CLASS_SCHEMA_OF(FNativeParms, VO_NO_PROPERTIES)
#define VO_NATIVE_FUNCTION_SCHEMA_ENTRY(TClass, Name, Number, Value, Operands)                                 \
    VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, (Number) < 0 ? 0 : (Number), FUNC_Native, FNativeParms)
const FFunctionSchema GEngineFunctionSchemas[] = {VO_ENGINE_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)
                                                      VO_ENGINE_NATIVES(VO_NATIVE_FUNCTION_SCHEMA_ENTRY) FFunctionSchema{}};
const int32_t GEngineFunctionCount = static_cast<int32_t>(std::size(GEngineFunctionSchemas)) - 1;
