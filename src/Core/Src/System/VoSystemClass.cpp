// The subsystem base class and the system object: their compiled-in classes and the system's
// configuration properties.
#include "VoSystemClass.h"

#include "VoCoreRegistration.h"
#include "VoProp.h"
#include "VoSystem.h"

USystem* GSys = nullptr;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Compiled code and the declared properties reach these members by byte offset. PurgeCacheDays
// starts at 80, right where the 80-byte USubsystem ends; the last member, Suppress, takes bytes
// 184 to 199 and so completes the 200 bytes registered below.
VO_ASSERT_OFFSET(USystem, PurgeCacheDays, 80);
VO_ASSERT_OFFSET(USystem, SavePath, 88);
VO_ASSERT_OFFSET(USystem, MP3Path, 104);
VO_ASSERT_OFFSET(USystem, CachePath, 120);
VO_ASSERT_OFFSET(USystem, CacheExt, 136);
VO_ASSERT_OFFSET(USystem, Paths, 152);
VO_ASSERT_OFFSET(USystem, DebugFilters, 168);
VO_ASSERT_OFFSET(USystem, Suppress, 184);
#pragma GCC diagnostic pop

VO_CORE_CLASS(USubsystem, "Subsystem", 80, CLASS_Abstract | CLASS_NeverSaved, UObject, UObject,
              UObject::ClassConstructor)
VO_CORE_CLASS_STATIC(USystem, "System", 200, CLASS_Config, USubsystem, UObject, InternalConstructor<USystem>,
                     USystem::StaticConstructor)

namespace
{
template<class T> void DeclareSetting(UClass* Class, const char* Name, int32_t Offset)
{
    // CPF_Config marks the property as a configuration value; Offset is the member's place within
    // the object.
    DeclareCppProperty<T>(Class, FName(Name), Offset, "Options", CPF_Config);
}

template<class TInner> void DeclareArray(UClass* Class, const char* Name, int32_t Offset)
{
    // An array needs two properties: the array itself, owned by the class, and one for its
    // elements, owned by the array. The element's offset is 0 because it counts from the start of
    // an element, not of the object.
    auto* Array = DeclareCppProperty<UArrayProperty>(Class, FName(Name), Offset, "Options", CPF_Config);
    DeclareCppProperty<TInner>(Array, NAME_None, 0, "Options", CPF_Config);
}
}

void USubsystem::Tick(float)
{
}

void USystem::Destroy()
{
    // Only the object that GSys points to clears it, so destroying another USystem leaves the
    // global alone. This comes before the base class tears the object down.
    if (GSys == this)
        GSys = nullptr;
    Super::Destroy();
}

UBOOL USystem::Exec(const char* Cmd, FOutputDevice& Ar)
{
    return appSystemExec(Cmd, Ar);
}

#define SYSTEM_OFFSET(Member) static_cast<int32_t>(__builtin_offsetof(USystem, Member))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each declaration goes to the head of the class's fields: the last declared comes first, so
// the settings are declared from the last to the first.
void USystem::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    // Names here, strings in the two arrays below: the inner type must match the member's element
    // type. The finished list runs by rising offset, from PurgeCacheDays at 80 to Suppress at 184.
    DeclareArray<UNameProperty>(Class, "Suppress", SYSTEM_OFFSET(Suppress));
    DeclareArray<UStrProperty>(Class, "DebugFilters", SYSTEM_OFFSET(DebugFilters));
    DeclareArray<UStrProperty>(Class, "Paths", SYSTEM_OFFSET(Paths));
    DeclareSetting<UStrProperty>(Class, "CacheExt", SYSTEM_OFFSET(CacheExt));
    DeclareSetting<UStrProperty>(Class, "CachePath", SYSTEM_OFFSET(CachePath));
    DeclareSetting<UStrProperty>(Class, "MP3Path", SYSTEM_OFFSET(MP3Path));
    DeclareSetting<UStrProperty>(Class, "SavePath", SYSTEM_OFFSET(SavePath));
    DeclareSetting<UIntProperty>(Class, "PurgeCacheDays", SYSTEM_OFFSET(PurgeCacheDays));
}
#pragma GCC diagnostic pop
#undef SYSTEM_OFFSET
