// The local address a socket binds to: the command line's "MULTIHOME=" address, or the
// machine's own, which only the switch "PRIMARYNET" makes binding.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoIpDrvClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"

namespace
{
// Read whenever a socket needs the local address: a client's first connection may come long
// after start-up.
const FDeferredOption MultihomeSetting("MULTIHOME="), PrimaryNetSwitch("PRIMARYNET");
constexpr int32_t TEXT_SIZE = 256;

// "a.b.c.d": each part read as a decimal number; false when the text has fewer than three dots.
bool ParseMultihome(const char* Text, uint32_t& AddrNetOrder)
{
    const char* Parts[4] = {Text};
    for (int32_t i = 1; i < 4; i++)
    {
        const char* Dot = std::strchr(Parts[i - 1], '.');
        if (!Dot)
            return false;
        Parts[i] = Dot + 1;
    }
    FSocketAddress Address;
    FSocketLayer::SetAddressBytes(Address, static_cast<uint8_t>(std::atoi(Parts[0])),
                                  static_cast<uint8_t>(std::atoi(Parts[1])), static_cast<uint8_t>(std::atoi(Parts[2])),
                                  static_cast<uint8_t>(std::atoi(Parts[3])));
    AddrNetOrder = Address.AddrNetOrder;
    return true;
}

bool GIntroduced = false;
} // namespace

UBOOL FindLocalAddress(FOutputDevice& Out, uint32_t& AddrNetOrder)
{
    AddrNetOrder = 0;
    char HostName[TEXT_SIZE] = {};
    if (gethostname(HostName, sizeof(HostName) - 1) != 0)
        Out.Logf("%s: gethostname failed (%s)", "WinSock", FSocketLayer::ErrorName());
    char Multihome[TEXT_SIZE] = {};
    if (Parse(appCmdLine(), *MultihomeSetting, Multihome, sizeof(Multihome)))
    {
        if (!ParseMultihome(Multihome, AddrNetOrder))
            Out.Logf("Invalid multihome IP address %s", Multihome);
        return 0;
    }
    if (!FSocketLayer::LookUpHost(HostName, AddrNetOrder))
    {
        Out.Logf("getaddrinfo failed for %s", HostName);
        return 0;
    }
    if (!GIntroduced)
    {
        GIntroduced = true;
        GLog->Logf(NAME_Init, "%s: I am %s (%s)", "WinSock", HostName, *FSocketLayer::AddressText(AddrNetOrder));
    }
    return !ParseParam(appCmdLine(), *PrimaryNetSwitch);
}
