// The subsystem base class and the system object: their compiled-in classes and the system's
// configuration properties.
#include "VoSystemClass.h"

#include "Object/VoCoreRegistration.h"
#include "VoProp.h"
#include "VoSystem.h"

USystem* GSys = nullptr;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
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
// A compiled-in property of Outer, as registration declares it: at the head of its fields
// (an array's inner for an array). Offsets are the compiled class's.
template<class T> T* DeclareProperty(UObject* Outer, FName Name, int32_t Offset, uint32_t Flags)
{
    UObject* Memory = UObject::AllocateObject(T::StaticClass(), Outer, Name, RF_Public, nullptr, GError);
    return ConstructInPlace<T>(Memory, EC_CppProperty, Offset, "Options", Flags);
}

template<class TInner> void DeclareArray(UClass* Class, const char* Name, int32_t Offset)
{
    auto* Array = DeclareProperty<UArrayProperty>(Class, FName(Name), Offset, CPF_Config);
    DeclareProperty<TInner>(Array, NAME_None, 0, CPF_Config);
}
}

void USubsystem::Tick(float)
{
}

void USystem::Destroy()
{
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
    DeclareArray<UNameProperty>(Class, "Suppress", SYSTEM_OFFSET(Suppress));
    DeclareArray<UStrProperty>(Class, "DebugFilters", SYSTEM_OFFSET(DebugFilters));
    DeclareArray<UStrProperty>(Class, "Paths", SYSTEM_OFFSET(Paths));
    DeclareProperty<UStrProperty>(Class, FName("CacheExt"), SYSTEM_OFFSET(CacheExt), CPF_Config);
    DeclareProperty<UStrProperty>(Class, FName("CachePath"), SYSTEM_OFFSET(CachePath), CPF_Config);
    DeclareProperty<UStrProperty>(Class, FName("MP3Path"), SYSTEM_OFFSET(MP3Path), CPF_Config);
    DeclareProperty<UStrProperty>(Class, FName("SavePath"), SYSTEM_OFFSET(SavePath), CPF_Config);
    DeclareProperty<UIntProperty>(Class, FName("PurgeCacheDays"), SYSTEM_OFFSET(PurgeCacheDays), CPF_Config);
}
#pragma GCC diagnostic pop
#undef SYSTEM_OFFSET
