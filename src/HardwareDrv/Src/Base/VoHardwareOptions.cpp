// The options that every backend class declares through the hardware base, and the class
// defaults of the render device fields.
#include <cstddef>

#include "VoHardwareRenderDevice.h"
#include "VoProp.h"

namespace
{
constexpr const char* OPTIONS = "Options";

template<class T> void DeclareOption(UClass* Class, const char* Name, size_t Offset)
{
    DeclareCppProperty<T>(Class, FName(Name), static_cast<int32_t>(Offset), OPTIONS, CPF_Config);
}

template<class T> void SetDefault(UObject* DefaultObject, size_t Offset, T Value)
{
    DefaultValueAt<T>(DefaultObject, Offset) = Value;
}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each declaration joins the head of the class's fields: the last option is declared first.
// Each bool has a word of its own, so linking gives it bit 0.
void UHardwareRenderDevice::StaticConstructor(UObject* DefaultObject)
{
    using D = UHardwareRenderDevice;
    UClass* Class = DefaultObject->GetClass();
    DeclareOption<UBoolProperty>(Class, "UnclampedLightMaps", offsetof(D, UnclampedLightMapsOn));
    DeclareOption<UFloatProperty>(Class, "RayTracedBounce", offsetof(D, RayTracedBounce));
    DeclareOption<UBoolProperty>(Class, "RayTracedSoftShadows", offsetof(D, RayTracedSoftShadows));
    DeclareOption<UBoolProperty>(Class, "RayTracedAO", offsetof(D, RayTracedAO));
    DeclareOption<UBoolProperty>(Class, "RayTracedShadows", offsetof(D, RayTracedShadows));
    DeclareOption<UIntProperty>(Class, "Anisotropy", offsetof(D, Anisotropy));
    DeclareOption<UIntProperty>(Class, "MultiSamples", offsetof(D, MultiSamples));
    DeclareOption<UBoolProperty>(Class, "UseVSync", offsetof(D, UseVSync));
    DeclareOption<UBoolProperty>(Class, "UsePrecache", offsetof(D, UsePrecache));
    DeclareOption<UBoolProperty>(Class, "UseDistanceFog", offsetof(D, UseDistanceFog));
    DeclareOption<UBoolProperty>(Class, "UseVertexFog", offsetof(D, UseVertexFog));
    DeclareOption<UBoolProperty>(Class, "UseMultitexture", offsetof(D, UseMultitexture));
    DeclareOption<UBoolProperty>(Class, "UseTrilinear", offsetof(D, UseTrilinear));
    DeclareOption<UBoolProperty>(Class, "UseMipmapping", offsetof(D, UseMipmapping));

    const struct
    {
        size_t Offset;
        int32_t Value;
    } Words[] = {
        {offsetof(D, UseMipmapping), 1},  {offsetof(D, UseTrilinear), 0},     {offsetof(D, UseMultitexture), 1},
        {offsetof(D, UseVertexFog), 0},   {offsetof(D, UseDistanceFog), 1},   {offsetof(D, UsePrecache), 1},
        {offsetof(D, UseVSync), 0},       {offsetof(D, MultiSamples), 1},     {offsetof(D, Anisotropy), 1},
        {offsetof(D, RayTracedShadows), 0}, {offsetof(D, RayTracedAO), 0},   {offsetof(D, RayTracedSoftShadows), 0},
        {offsetof(D, UnclampedLightMapsOn), 0},
        {offsetof(D, CapabilityWords) + 0 * sizeof(int32_t), 0},
        {offsetof(D, CapabilityWords) + 1 * sizeof(int32_t), 0},
        {offsetof(D, CapabilityWords) + 2 * sizeof(int32_t), 1},
        {offsetof(D, CapabilityWords) + 3 * sizeof(int32_t), 0},
        {offsetof(D, VolumetricLighting), 1}, {offsetof(D, ShinySurfaces), 1}, {offsetof(D, Coronas), 1},
        {offsetof(D, HighDetailActors), 1}, {offsetof(D, DetailTextures), 0},
    };
    for (const auto& Word : Words)
        SetDefault<int32_t>(DefaultObject, Word.Offset, Word.Value);
    SetDefault<float>(DefaultObject, offsetof(D, RayTracedBounce), 2.0f);
}
#pragma GCC diagnostic pop
