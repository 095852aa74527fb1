// Datagrams from one unknown sender on 127.0.0.1 to a UDP net driver's server socket: each
// input is a run of datagrams (a 16-bit length, of which the low 10 bits count, then that many
// bytes), all sent before the driver's receive tick reads them, as a burst arrives. The run
// goes twice: from a stranger, whose greetings the login gate answers and whose other
// datagrams it drops unless they answer a challenge; then from a sender that logged in first and
// was welcomed, whose connection takes what lies in its flow and offers the rest to the gate as
// a newcomer's at its port. The connections are deleted after each input, and each input
// has a challenge window of its own, so that every input starts afresh.
#include "FuzzSupport.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "VoChallengeResponse.h"
#include "VoIpDrvClasses.h"
#include "VoParse.h"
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
int GLoggedIn = -1;
sockaddr_in GServer{};

// A packet of one reliable bunch of control channel 0 holding Line: Number, an acknowledgement
// of the server's first packet unless it opens the channel, and the bunch of Sequence.
FBitWriter ControlPacket(int32_t Number, int32_t Sequence, const char* Line)
{
    FBitWriter Text(512 * 8);
    FString Copy(Line);
    Text << Copy;
    FBitWriter Out(512 * 8);
    const bool bOpen = Sequence == 1;
    Out.WriteInt(static_cast<uint32_t>(Number), MAX_PACKETID);
    if (!bOpen)
    {
        Out.WriteBit(1);
        Out.WriteInt(0, MAX_PACKETID);
    }
    Out.WriteBit(0);
    Out.WriteBit(bOpen);
    if (bOpen)
    {
        Out.WriteBit(1);
        Out.WriteBit(0);
    }
    Out.WriteBit(1);
    Out.WriteInt(0, MAX_CHANNELS);
    Out.WriteInt(static_cast<uint32_t>(Sequence), MAX_CHSEQUENCE);
    Out.WriteInt(CHTYPE_Control, CHTYPE_MAX);
    Out.WriteInt(static_cast<uint32_t>(Text.GetNumBits()), 512 * 8);
    Out.SerializeBits(Text.GetData(), Text.GetNumBits());
    Out.WriteBit(1);
    while (Out.GetNumBits() & 7)
        Out.WriteBit(0);
    return Out;
}

void Send(int Socket, const uint8_t* Data, size_t Length)
{
    sendto(Socket, Data, Length, 0, reinterpret_cast<const sockaddr*>(&GServer), sizeof(GServer));
}

// What the server sent a socket before: the next reply read is the one to what it sends next.
void Drain(int Socket)
{
    char Bytes[1024];
    while (recv(Socket, Bytes, sizeof(Bytes), MSG_DONTWAIT) > 0)
    {
    }
}

void SendRun(int Socket, const uint8_t* Data, size_t Size)
{
    for (size_t At = 0; At + 2 <= Size;)
    {
        const size_t Length = std::min<size_t>((Data[At] | Data[At + 1] << 8) & 0x3FF, Size - At - 2);
        Send(Socket, Data + At + 2, Length);
        At += 2 + Length;
    }
}

// The logged-in sender's greeting and its answer to the gate's challenge: its connection
// awaits the rest of its login, as an honest client's does.
void LogIn()
{
    Drain(GLoggedIn);
    FBitWriter Greeting = ControlPacket(0, 1, "HELLO REVISION=0 MINVER=338 VER=338");
    Send(GLoggedIn, Greeting.GetData(), static_cast<size_t>(Greeting.GetNumBytes()));
    GDriver->TickReceive(0.0f);
    uint8_t Reply[1024];
    const ssize_t Count = recv(GLoggedIn, Reply, sizeof(Reply), 0);
    FControlPacket Packet;
    int32_t Challenge = 0;
    if (Count <= 0 || !ReadControlPacket(Reply, static_cast<int32_t>(Count), 512, Packet) || !Packet.Lines.Num() ||
        !Parse(*Packet.Lines(0), "CHALLENGE=", Challenge))
        appErrorf("The fuzz driver did not answer the greeting");
    const FString Login = FString::Printf("LOGIN RESPONSE=%i", ChallengeResponse(Challenge));
    FBitWriter Answer = ControlPacket(1, 2, *Login);
    Send(GLoggedIn, Answer.GetData(), static_cast<size_t>(Answer.GetNumBytes()));
    GDriver->TickReceive(0.0f);
    if (GDriver->ClientConnections.Num() != 1)
        appErrorf("The fuzz driver did not take the login");
    // Welcomed, as the level would: a greeting or login at its port is then a newcomer's.
    GDriver->ClientConnections(0)->bWelcomed = 1;
}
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
    GLoggedIn = socket(AF_INET, SOCK_DGRAM, 0);
    timeval Wait{1, 0};
    setsockopt(GLoggedIn, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof(Wait));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Each input in a challenge window of its own: the logged-in sender's answer to the last
    // one admitted once, and the driver would not let it admit again.
    static int64_t Inputs = 0;
    GDriver->Time = static_cast<double>(Inputs++) * 3.0 * FLoginGate::WINDOW_SECONDS;
    SendRun(GSender, Data, Size);
    GDriver->TickReceive(0.25f);
    GDriver->TickConnections();
    while (GDriver->ClientConnections.Num())
        delete GDriver->ClientConnections(0); // leaves the list as it goes
    Drain(GSender);
    LogIn();
    SendRun(GLoggedIn, Data, Size);
    GDriver->TickReceive(0.25f);
    GDriver->TickConnections();
    while (GDriver->ClientConnections.Num())
        delete GDriver->ClientConnections(0); // leaves the list as it goes
    UObject::GarbageCollect(RF_Native);
    return 0;
}
