// The options that every backend class declares through the hardware base, and the class
// defaults of the render device fields.
#include <cstddef>
#include <cstring>

#include "VoHardwareRenderDevice.h"
#include "VoProp.h"
#include "VoText.h"

namespace
{
constexpr const char* OPTIONS = "Options";

// The options alone, laid out as the device lays them out from its first option word. Script
// sees no C++ object behind a bool, so its word and mask are found here, on plain memory.
struct FOptionWords
{
    VO_HARDWARE_OPTIONS(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
}

VO_CLASS_SCHEMA_OF(FOptionWords, VO_HARDWARE_OPTIONS)

namespace
{
using FOptionSchema = TClassSchemaOf<FOptionWords>;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Where the options begin in the device; every option that C++ can place agrees with it.
constexpr size_t OPTIONS_BEGIN = offsetof(UHardwareRenderDevice, MultiSamples) - offsetof(FOptionWords, MultiSamples);
static_assert(offsetof(UHardwareRenderDevice, Anisotropy) - offsetof(FOptionWords, Anisotropy) == OPTIONS_BEGIN);
static_assert(offsetof(UHardwareRenderDevice, RayTracedBounce) - offsetof(FOptionWords, RayTracedBounce) ==
              OPTIONS_BEGIN);
#pragma GCC diagnostic pop

// The options whose default is not 0.
constexpr struct
{
    const char* Name;
    float Value;
} DEFAULTS[] = {
    {"UseMipmapping", 1.0f}, {"UseMultitexture", 1.0f}, {"UseDistanceFog", 1.0f}, {"UsePrecache", 1.0f},
    {"MultiSamples", 1.0f},  {"Anisotropy", 1.0f},      {"RayTracedBounce", 2.0f},
};

float DefaultOf(const char* Name)
{
    for (const auto& Default : DEFAULTS)
    {
        if (appStrcmp(Default.Name, Name) == 0)
            return Default.Value;
    }
    return 0.0f;
}

// The configuration name of the option that a member holds.
const char* OptionName(const FPropertySchema& Option)
{
    return appStrcmp(Option.Name, "UnclampedLightMapsOn") == 0 ? "UnclampedLightMaps" : Option.Name;
}

// The bool's word in the device and its mask.
FBoolBit OptionBit(const FPropertySchema& Option)
{
    FOptionWords Words;
    std::memset(&Words, 0, sizeof(Words));
    Option.SetBit(&Words);
    uint32_t Word[sizeof(Words) / sizeof(uint32_t)];
    std::memcpy(Word, &Words, sizeof(Word));
    for (size_t i = 0; i < std::size(Word); i++)
    {
        if (Word[i])
            return {static_cast<int32_t>(OPTIONS_BEGIN + i * sizeof(uint32_t)), Word[i]};
    }
    appErrorf("The hardware option %s has no bit", Option.Name);
}

// Declares the option on the class and sets its class default.
void DeclareOption(UObject* DefaultObject, const FPropertySchema& Option)
{
    UClass* Class = DefaultObject->GetClass();
    const FName Name(OptionName(Option));
    const float Default = DefaultOf(*Name);
    if (Option.Kind == EScriptKind::Bool)
    {
        const FBoolBit Bit = OptionBit(Option);
        DeclareCppProperty<UBoolProperty>(Class, Name, Bit.Offset, OPTIONS, CPF_Config)->BitMask = Bit.Mask;
        uint32_t& Word = DefaultValueAt<uint32_t>(DefaultObject, Bit.Offset);
        Word = Default != 0.0f ? Word | Bit.Mask : Word & ~Bit.Mask;
        return;
    }
    const size_t Offset = OPTIONS_BEGIN + Option.Offset;
    if (Option.Kind == EScriptKind::Float)
    {
        DeclareCppProperty<UFloatProperty>(Class, Name, static_cast<int32_t>(Offset), OPTIONS, CPF_Config);
        DefaultValueAt<float>(DefaultObject, Offset) = Default;
        return;
    }
    DeclareCppProperty<UIntProperty>(Class, Name, static_cast<int32_t>(Offset), OPTIONS, CPF_Config);
    DefaultValueAt<int32_t>(DefaultObject, Offset) = static_cast<int32_t>(Default);
}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each declaration joins the head of the class's fields: the last option is declared first.
void UHardwareRenderDevice::StaticConstructor(UObject* DefaultObject)
{
    for (int32_t i = FOptionSchema::Count - 1; i >= 0; i--)
        DeclareOption(DefaultObject, FOptionSchema::Properties[i]);

    using D = UHardwareRenderDevice;
    const struct
    {
        size_t Offset;
        int32_t Value;
    } Words[] = {
        {offsetof(D, CapabilityWords) + 0 * sizeof(int32_t), 0},
        {offsetof(D, CapabilityWords) + 1 * sizeof(int32_t), 0},
        {offsetof(D, CapabilityWords) + 2 * sizeof(int32_t), 1},
        {offsetof(D, CapabilityWords) + 3 * sizeof(int32_t), 0},
        {offsetof(D, VolumetricLighting), 1}, {offsetof(D, ShinySurfaces), 1}, {offsetof(D, Coronas), 1},
        {offsetof(D, HighDetailActors), 1}, {offsetof(D, DetailTextures), 0},
    };
    for (const auto& Word : Words)
        DefaultValueAt<int32_t>(DefaultObject, Word.Offset) = Word.Value;
}
#pragma GCC diagnostic pop
