// Datagrams from one unknown sender on 127.0.0.1 to a UDP net driver's server socket: each
// input is a run of datagrams (a 16-bit length, of which the low 10 bits count, then that many
// bytes), all sent before the driver's receive tick reads them, as a burst arrives. What
// opens control channel 0 makes a connection, which takes the rest; what does not is dropped.
// The connections are deleted after each input, so that every input starts from a stranger.
#include "FuzzSupport.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "VoIpDrvClasses.h"
#include "VoNetworkNotify.h"
#include "VoPackage.h"

namespace
{
class FFuzzNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    UBOOL NotifyAcceptingChannel(UChannel* Channel) override { return Channel->ChType == CHTYPE_Control; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    void NotifyReceivedText(UNetConnection*, const char*) override {}
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override {}
    void NotifyProgress(const char*, const char*, float) override {}
};

FFuzzNotify GNotify;
UTcpNetDriver* GDriver = nullptr;
int GSender = -1;
sockaddr_in GServer{};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzNetwork();
    UObject::FindOrCreatePackage(nullptr, "Engine");
    UObject::FindOrCreatePackage(nullptr, GIpDrvPackage);
    GDriver = static_cast<UTcpNetDriver*>(UObject::ConstructObject(
        UTcpNetDriver::StaticClass(), UObject::GetTransientPackage(), FName("FuzzDriver"), 0, nullptr, GError));
    UObject::AddRootObject(GDriver);
    FTravelURL URL;
    URL.Port = 0;
    FString Error;
    if (!GDriver->InitServer(&GNotify, URL, Error))
        appErrorf("The fuzz driver did not open: %s", *Error);
    GDriver->ConnectionTimeout = 2.0f;
    GDriver->InitialConnectTimeout = 2.0f;
    GServer.sin_family = AF_INET;
    GServer.sin_port = htons(static_cast<uint16_t>(GDriver->LocalAddr.Port()));
    GServer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    GSender = socket(AF_INET, SOCK_DGRAM, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    GDriver->Time = 0.0;
    for (size_t At = 0; At + 2 <= Size;)
    {
        const size_t Length = std::min<size_t>((Data[At] | Data[At + 1] << 8) & 0x3FF, Size - At - 2);
        sendto(GSender, Data + At + 2, Length, 0, reinterpret_cast<const sockaddr*>(&GServer), sizeof(GServer));
        At += 2 + Length;
    }
    GDriver->TickReceive(0.25f);
    GDriver->TickConnections();
    while (GDriver->ClientConnections.Num())
        delete GDriver->ClientConnections(0); // leaves the list as it goes
    UObject::GarbageCollect(RF_Native);
    return 0;
}
