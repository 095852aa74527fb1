// What every render device shares: its common settings and their two commands.
#include "VoRenderDevice.h"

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
void URenderDevice::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    auto Setting = [&]<class T>(const char* Name, size_t Offset) {
        DeclareCppProperty<T>(Class, FName(Name), static_cast<int32_t>(Offset), CLIENT, CPF_Config);
    };
    Setting.operator()<UIntProperty>("DetailTextures", offsetof(URenderDevice, DetailTextures));
    Setting.operator()<UIntProperty>("DescFlags", offsetof(URenderDevice, DescFlags));
    Setting.operator()<UStrProperty>("Description", offsetof(URenderDevice, Description));
    Setting.operator()<UIntProperty>("HighDetailActors", offsetof(URenderDevice, HighDetailActors));
    Setting.operator()<UIntProperty>("Coronas", offsetof(URenderDevice, Coronas));
    Setting.operator()<UIntProperty>("ShinySurfaces", offsetof(URenderDevice, ShinySurfaces));
    Setting.operator()<UIntProperty>("VolumetricLighting", offsetof(URenderDevice, VolumetricLighting));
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
