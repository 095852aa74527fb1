// The engine objects' settings, declared by their classes' static constructors.
#include "VoEngine.h"

#include "CoreGlobals.h"
#include "VoProp.h"

namespace
{
constexpr const char* SETTINGS = "Settings";

template<class T> void DeclareSetting(UClass* Class, const char* Name, int32_t Offset)
{
    DeclareCppProperty<T>(Class, FName(Name), Offset, SETTINGS, CPF_Config);
}

// An array of strings; its element is named as the script compiler names it.
void DeclareStringArraySetting(UClass* Class, const char* Name, int32_t Offset)
{
    auto* Array = DeclareCppProperty<UArrayProperty>(Class, FName(Name), Offset, SETTINGS, CPF_Config);
    DeclareCppProperty<UStrProperty>(Array, FName("StrProperty0"), 0, SETTINGS, CPF_Config);
}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each declaration joins the head of the class's fields: the last setting is declared first.
void UEngine::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    // A bool's word is where the class places it (found by setting the bit in a zeroed object);
    // linking the class gives it bit 0.
    static constexpr FClassSchema Schema = MakeClassSchema<UEngine>();
    auto WordOf = [](const char* Name) { return BoolBitNamed(Schema, Name).Offset; };
    DeclareSetting<UBoolProperty>(Class, "PerformanceAlarms", WordOf("PerformanceAlarms"));
    DeclareSetting<UBoolProperty>(Class, "UseSound", WordOf("UseSound"));
    DeclareSetting<UIntProperty>(Class, "CacheSizeMegs", offsetof(UEngine, CacheSizeMegs));
    DefaultValueAt<float>(DefaultObject, offsetof(UEngine, CurrentTickRate)) = 0.0f;
    DefaultValueAt<int32_t>(DefaultObject, offsetof(UEngine, FastForward)) = 0;
}

void UGameEngine::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    DeclareStringArraySetting(Class, "ServerPackages", offsetof(UGameEngine, ServerPackages));
    DeclareStringArraySetting(Class, "ServerActors", offsetof(UGameEngine, ServerActors));
}
#pragma GCC diagnostic pop
