// A connection as an output device: each line written to it travels to the peer as one
// reliable bunch of text on the control channel.
#include "CoreGlobals.h"
#include "VoNetClasses.h"

void UNetConnection::Serialize(const char* Text, FName)
{
    SendLine(Text);
}

UBOOL UNetConnection::SendLine(const char* Text)
{
    UChannel* Control = Channels[0];
    if (!Control || Control->Closing)
        return 0;
    FOutBunch Bunch(Control, false);
    Bunch.bReliable = 1;
    FString Line(Text);
    Bunch << Line;
    if (Bunch.IsError())
    {
        GLog->Logf(NAME_DevNet, "Control channel bunch overflowed");
        return 0;
    }
    Control->SendBunch(&Bunch, 1);
    return 1;
}

void UNetConnection::SendPackageList()
{
    for (int32_t i = 0; i < PackageMap->List.Num(); i++)
    {
        const FPackageInfo& Info = PackageMap->List(i);
        Logf("USES GUID=%08X%08X%08X%08X PKG=%s FLAGS=%i SIZE=%i GEN=%i", Info.Guid.A, Info.Guid.B, Info.Guid.C,
             Info.Guid.D, Info.Parent ? Info.Parent->GetName() : "None", static_cast<int32_t>(Info.PackageFlags),
             Info.FileSize, Info.LocalGeneration);
    }
}
