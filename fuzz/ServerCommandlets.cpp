// What peers send the server commandlets, served in the process with the sockets replaced by
// a sink. The first byte picks the service: 0 the master server's UDP messages, 1 its TCP
// clients' texts, 2 the update server's requests. The rest is a run of messages, each a
// 16-bit length (the low 10 bits count, capped at what one receive takes: 1023 bytes of a
// datagram, 239 of a client's stream) and its bytes. For datagrams bit 15 picks the sender
// (a server the master approved before the input, or a stranger); for a client it makes the
// next message come from a newly accepted client. Each input starts from a fresh server; the
// master then sweeps its list a few times (ageing it and writing its text file into a sink)
// and lists it to a client.
#include "FuzzSupport.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

#include "CoreGlobals.h"
#include "Servers/VoServers.h"
#include "VoArchive.h"
#include "VoFile.h"
#include "VoIpDrvClasses.h"
#include "VoOutputDevice.h"

namespace
{
// Keeps only the last datagram, so that the target can answer a challenge.
class FSinkTransport : public FServerTransport
{
public:
    int32_t SendTo(FSocketHandle, const FSocketAddress&, const char* Data, int32_t Count) override
    {
        LastDatagram.assign(Data, static_cast<size_t>(Count));
        return Count;
    }
    int32_t SendStream(FSocketHandle, const char*, int32_t Count) override { return Count; }
    void CloseStream(FSocketHandle) override {}

    std::string LastDatagram;
};

class FQuietDevice : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override {}
};

constexpr int32_t APPROVED_PORT = 4000;
constexpr int32_t STRANGER_PORT = 4001;
constexpr FSocketHandle FAKE_CLIENT = 1 << 20; // never opened: the sink takes its traffic

FSinkTransport GTransport;
FQuietDevice GConsole;
std::string GListFile;
std::string GLogFile;

FSocketAddress Sender(int32_t Port)
{
    FSocketAddress Address;
    Address.Family = AF_INET;
    Address.AddrNetOrder = htonl(INADDR_LOOPBACK);
    Address.SetPort(Port);
    return Address;
}

// Calls Serve(text, flag) for each message of the run, terminated as a receive leaves it.
template<class F> void ForEachMessage(const uint8_t* Data, size_t Size, int32_t Room, F&& Serve)
{
    for (size_t At = 0; At + 2 <= Size;)
    {
        const uint16_t Header = static_cast<uint16_t>(Data[At] | Data[At + 1] << 8);
        const size_t Length = std::min<size_t>({static_cast<size_t>(Header & 0x3FF), static_cast<size_t>(Room),
                                                Size - At - 2});
        const std::string Text(reinterpret_cast<const char*>(Data + At + 2), Length);
        Serve(Text.c_str(), (Header & 0x8000) != 0);
        At += 2 + Length;
    }
}

void ServeMasterMessages(FMasterServer& Master, const uint8_t* Data, size_t Size)
{
    ForEachMessage(Data, Size, DATAGRAM_ROOM, [&](const char* Text, bool FromApproved) {
        Master.ServiceMessage(Sender(FromApproved ? APPROVED_PORT : STRANGER_PORT), Text);
    });
}

void ServeClientTexts(FMasterServer& Master, const uint8_t* Data, size_t Size)
{
    int32_t Slot = 0;
    Master.AcceptClient(FAKE_CLIENT);
    ForEachMessage(Data, Size, FMasterServer::CLIENT_BUFFER - 1, [&](const char* Text, bool NewClient) {
        if (NewClient || Master.Clients[Slot].Socket == INVALID_SOCKET_HANDLE)
        {
            Slot = Master.NextSlot;
            Master.AcceptClient(FAKE_CLIENT + Slot);
        }
        Master.ServiceClientText(Slot, Text);
    });
}

void ServeUpdateRequests(const uint8_t* Data, size_t Size)
{
    FUpdateServer Update(GTransport, GConsole);
    Update.KeyResponses.Set("Version", "338");
    Update.KeyResponses.Set("Motd", "Welcome");
    Update.LogWriter = GFileManager->CreateFileWriter(GLogFile.c_str(), FILEWRITE_Append, GNull);
    ForEachMessage(Data, Size, DATAGRAM_ROOM, [&](const char* Text, bool FromApproved) {
        Update.ServiceRequest(Sender(FromApproved ? APPROVED_PORT : STRANGER_PORT), Text);
    });
    Update.Finish();
}

// A master server with one approved server, as a heartbeat and its right answer leave it.
void ApproveOne(FMasterServer& Master)
{
    Master.ServiceMessage(Sender(APPROVED_PORT), "\\heartbeat\\7777\\");
    const std::string Challenge = GTransport.LastDatagram.substr(GTransport.LastDatagram.size() - 6);
    const FString Answer = FString("\\validate\\") + *ComputeValidation(Challenge.c_str()) + "\\";
    Master.ServiceMessage(Sender(APPROVED_PORT), *Answer);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GFixedClockOn = 1;
    GListFile = SinkFuzzFile("List.txt");
    GLogFile = SinkFuzzFile("Update.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const uint8_t Service = Data[0] % 3;
    if (Service == 2)
    {
        ServeUpdateRequests(Data + 1, Size - 1);
        return 0;
    }
    GFixedClock = 0.0;
    FMasterServer Master(GTransport, GConsole);
    Master.Mode = FMasterServer::EMode::TextFile;
    Master.OutputFile = GListFile.c_str();
    ApproveOne(Master);
    if (Service == 0)
        ServeMasterMessages(Master, Data + 1, Size - 1);
    else
        ServeClientTexts(Master, Data + 1, Size - 1);
    for (int32_t Round = 0; Round < 3; Round++)
    {
        GFixedClock += 10.5;
        Master.Step();
    }
    Master.AcceptClient(FAKE_CLIENT);
    Master.ServiceClientText((Master.NextSlot + FMasterServer::CLIENT_SLOTS - 1) % FMasterServer::CLIENT_SLOTS,
                             "\\list\\");
    return 0;
}
