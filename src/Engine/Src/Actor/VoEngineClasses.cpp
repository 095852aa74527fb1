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
// The natives' parameters are read by their handlers alone; the fixture package declares none.
struct FNativeParms
{
};
}
VO_CLASS_SCHEMA_OF(FNativeParms, VO_NO_PROPERTIES)
#define VO_NATIVE_FUNCTION_SCHEMA_ENTRY(TClass, Name, Number)                                                  \
    VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, (Number) < 0 ? 0 : (Number), FUNC_Native, FNativeParms)
const FFunctionSchema GEngineFunctionSchemas[] = {VO_ENGINE_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)
                                                      VO_ENGINE_NATIVES(VO_NATIVE_FUNCTION_SCHEMA_ENTRY) FFunctionSchema{}};
const int32_t GEngineFunctionCount = static_cast<int32_t>(std::size(GEngineFunctionSchemas)) - 1;
