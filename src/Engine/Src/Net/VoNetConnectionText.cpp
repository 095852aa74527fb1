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

namespace
{
// A peer may send lines, and bunches that each make one, as fast as its link carries them: they
// are logged in full up to a burst that holds a login's (its package list's HAVE lines
// included), then a few a second.
constexpr float LOGGED_LINES_BURST = 64.0f;
constexpr float LOGGED_LINES_PER_SECOND = 4.0f;
}

UBOOL UNetConnection::MayLogPeerLine()
{
    const double Now = Driver->Time;
    const double Decayed = LinesLoggedLately - (Now - LinesLoggedTime) * LOGGED_LINES_PER_SECOND;
    LinesLoggedLately = static_cast<float>(Decayed > 0.0 ? Decayed : 0.0);
    LinesLoggedTime = Now;
    if (LinesLoggedLately + 1.0f > LOGGED_LINES_BURST)
    {
        LinesNotLogged++;
        return 0;
    }
    LinesLoggedLately += 1.0f;
    if (LinesNotLogged)
    {
        GLog->Logf(NAME_DevNet, "%i lines of %s were not logged", LinesNotLogged, *GetRemoteAddressText());
        LinesNotLogged = 0;
    }
    return 1;
}
