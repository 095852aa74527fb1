// What every render device shares: its common settings and their two commands.
#include "VoRenderDevice.h"

#include <iterator>

#include "CoreGlobals.h"
#include "VoParse.h"
#include "VoProp.h"

URenderDevice* GRenderDevice = nullptr;

namespace
{
constexpr const char* CLIENT = "Client";
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each declaration joins the head of the class's fields: the last setting is declared first.
// A switch is a bool in bit 0 of a word of its own. Every device starts with the capability
// words 0, 0, 1, 0, which a device class loaded from a package takes over from here.
void URenderDevice::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    auto Setting = [&]<class T>(const char* Name, size_t Offset) {
        return DeclareCppProperty<T>(Class, FName(Name), static_cast<int32_t>(Offset), CLIENT, CPF_Config);
    };
    auto Switch = [&](const char* Name, size_t Offset) { Setting.operator()<UBoolProperty>(Name, Offset)->BitMask = 1; };
    Switch("DetailTextures", offsetof(URenderDevice, DetailTextures));
    Setting.operator()<UIntProperty>("DescFlags", offsetof(URenderDevice, DescFlags));
    Setting.operator()<UStrProperty>("Description", offsetof(URenderDevice, Description));
    Switch("HighDetailActors", offsetof(URenderDevice, HighDetailActors));
    Switch("Coronas", offsetof(URenderDevice, Coronas));
    Switch("ShinySurfaces", offsetof(URenderDevice, ShinySurfaces));
    Switch("VolumetricLighting", offsetof(URenderDevice, VolumetricLighting));
    constexpr int32_t Capabilities[] = {0, 0, 1, 0};
    for (size_t Word = 0; Word < std::size(Capabilities); Word++)
        DefaultValueAt<int32_t>(DefaultObject, offsetof(URenderDevice, CapabilityWords) + Word * sizeof(int32_t)) =
            Capabilities[Word];
}
#pragma GCC diagnostic pop

UBOOL URenderDevice::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (ParseCommand(Cmd, "GetDetailTextures"))
    {
        Ar.Logf("%i", DetailTextures);
        return 1;
    }
    if (ParseCommand(Cmd, "ToggleDetailTextures"))
    {
        DetailTextures = !DetailTextures;
        SaveConfig();
        return 1;
    }
    return 0;
}
