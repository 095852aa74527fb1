// Two connections joined in memory, for the network tests.
//
// Each connection's transport keeps the datagrams it is handed; the test delivers them to the
// peer when it says, dropping, duplicating or reordering them on the way. (A transport that
// delivered at once would let the peer's reply run inside the sender's flush, which no real
// wire does.) Channels are of a recording class that the tests put in the channel table: it
// keeps every in-order bunch it is handed. The objects live in a run of the object system of
// their own, so each test builds its pair inside RunInFreshProcess.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ObjectSystemRunSupport.h"
#include "VoNetClasses.h"
#include "VoNetworkNotify.h"

using FDatagram = std::vector<uint8_t>;

// One in-order bunch as a channel was handed it.
struct FDelivered
{
    int32_t ChIndex;
    int32_t ChSequence;
    bool bReliable;
    std::vector<uint8_t> Payload;
    int32_t PayloadBits;
};

// A driver of the memory pair. As a configured driver (made by a level's commands) it opens
// the way the test says: it refuses with RefuseInitWith when that is set, and keeps the URL's
// map in OpenedMap.
class UTestNetDriver : public UNetDriver
{
    DECLARE_CLASS(UTestNetDriver, UNetDriver)

public:
    // The test's ini configures no driver: its links time out only where a test says so.
    void ConstructFields()
    {
        UNetDriver::ConstructFields();
        ServerTravelPause = TRAVEL_PAUSE;
        ConnectionTimeout = NO_TIMEOUT;
        InitialConnectTimeout = NO_TIMEOUT;
    }

    FString GetLocalAddressText() override { return FString("memory:7777"); }
    // Notes how many connections were left when the driver closed its transport.
    void CloseTransport() override { ConnectionsLeftAtClose = ClientConnections.Num() + (ServerConnection ? 1 : 0); }
    UBOOL InitServer(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error) override
    {
        OpenedMap = *URL.Map;
        if (!RefuseInitWith.empty())
        {
            Error = RefuseInitWith.c_str();
            return 0;
        }
        return UNetDriver::InitServer(InNotify, URL, Error);
    }

    // As a client's driver: refused as above, else a server connection in memory, pending, with
    // its control channel.
    UBOOL InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error) override;

    static constexpr float TRAVEL_PAUSE = 4.0f;
    static constexpr float NO_TIMEOUT = 1.0e9f;
    static inline int32_t ConnectionsLeftAtClose = -1;
    static inline std::string RefuseInitWith;
    static inline std::string OpenedMap;
};

class UTestConnection : public UNetConnection
{
    DECLARE_CLASS(UTestConnection, UNetConnection)

public:
    FString GetRemoteAddressText() override { return FString("memory"); }
    FString DescribeLink() override { return FString("in-memory pair"); }
    void SendPacketBytes(uint8_t* Data, int32_t Count) override;

    std::deque<FDatagram> InFlight;     // handed to the transport, not yet delivered
    std::vector<FDatagram> Carried;     // everything ever handed to the transport
    std::vector<FDelivered> Delivered;  // what this side's channels were handed
    std::vector<std::pair<int32_t, int32_t>> Naks; // (channel, packet) of each nak its channels took
};

// A channel that keeps what it is handed in its connection's Delivered.
class URecordingChannel : public UChannel
{
    DECLARE_CLASS(URecordingChannel, UChannel)

public:
    // Enters the class under the control type, in place of the control channel.
    static void StaticConstructor(UObject* DefaultObject);

    void ProcessBunch(FInBunch& Bunch) override;
    // Noted in the connection's Naks, then the usual resend.
    void ProcessNak(int32_t PacketNumber) override;
};

// A map whose objects travel as their slot in the object table (0 for none), below 2^20.
// Every object has that slot as its net index, and may be sent unless the test says so.
class UTestPackageMap : public UPackageMap
{
    DECLARE_CLASS(UTestPackageMap, UPackageMap)

public:
    UBOOL SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object) override;
    UBOOL CanSerializeObject(UObject* Object) override { return Object != Unsendable; }
    int32_t ObjectToIndex(UObject* Object) override { return Object ? Object->GetIndex() : INDEX_NONE; }

    UObject* Unsendable = nullptr;
};

// A level package map whose package objects are the test's: each object of Indexed travels as
// its position there.
class UTestLevelMap : public UPackageMapLevel
{
    DECLARE_CLASS(UTestLevelMap, UPackageMapLevel)

public:
    int32_t ObjectToIndex(UObject* Object) override;
    UObject* IndexToObject(int32_t Index, UBOOL Load) override;
    int32_t GetMaxObjectIndex() override { return static_cast<int32_t>(Indexed.size()); }

    std::vector<UObject*> Indexed;
};

class FTestNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    UBOOL NotifyAcceptingChannel(UChannel* Channel) override
    {
        Offered.push_back(Channel->ChIndex);
        return AcceptChannels;
    }
    ULevel* NotifyGetLevel() override { return nullptr; }
    void NotifyReceivedText(UNetConnection*, const char* Text) override { Texts.emplace_back(Text); }
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override {}
    void NotifyProgress(const char*, const char*, float) override {}

    UBOOL AcceptChannels = 1;
    std::vector<int32_t> Offered;
    std::vector<std::string> Texts; // the control lines received
};

// Registers the classes above with their package NetTest, once the object system runs; the
// recording channel takes the control type.
void RegisterNetTestClasses();

// What happens to the datagrams of one delivery: the test rearranges them in place.
using FWirePolicy = std::function<void(std::vector<FDatagram>&)>;

// How a pair is made: the packet size, the command line its connections read their test
// settings from, and whether each connection keeps its own level package map (else a test map
// whose objects travel as their slot).
struct FPairOptions
{
    int32_t MaxPacket = 512;
    const char* CmdLine = "Tarvex";
    bool bLevelMap = false;
    // Inside a fixture game, whose object system runs already (and whose Engine package gives
    // actors); else the pair starts a bare one of its own.
    bool bInFixtureGame = false;
};

// Two open connections of MaxPacket bytes, each with its own driver, over the object system:
// the client is its driver's server connection, the server its driver's one client connection.
class FConnectionPair
{
public:
    explicit FConnectionPair(int32_t MaxPacket = 512);
    explicit FConnectionPair(const FPairOptions& Options);

    // Hands every datagram in flight from From to its peer, as the policy rearranges them.
    void Deliver(UTestConnection* From, const FWirePolicy& Policy = nullptr);
    // Both sides: flush, then deliver both ways.
    void Exchange(const FWirePolicy& Policy = nullptr);
    // Advances both drivers' clocks.
    void AdvanceTime(double Seconds);
    // One frame of both drivers: their receive ticks of Seconds, every datagram in flight
    // delivered both ways as the policy has it, then their flush ticks.
    void TickDrivers(double Seconds, const FWirePolicy& Policy = nullptr);

    // A channel of the recording class on Connection, opened locally.
    URecordingChannel* Open(UTestConnection* Connection, int32_t ChIndex);
    // A bunch on the channel carrying Payload's bytes.
    static FOutBunch MakeBunch(UChannel* Channel, bool bReliable, const std::vector<uint8_t>& Payload = {});

    std::optional<FObjectSystemRun> Run;
    FTestNotify ClientNotify;
    FTestNotify ServerNotify;
    UTestNetDriver* ClientDriver = nullptr;
    UTestNetDriver* ServerDriver = nullptr;
    UTestConnection* Client = nullptr;
    UTestConnection* Server = nullptr;
};

// The bytes of a datagram as text "05 40", for messages.
std::string HexOf(const FDatagram& Bytes);

// The independent packet tool (tests/tools/packet.py) at MaxPacket 512: datagrams made from a
// JSON list of packets, and one JSON line of the decoded packet per datagram.
std::vector<FDatagram> EncodePackets(const std::string& Packets);
std::vector<std::string> DecodePackets(const std::vector<FDatagram>& Datagrams);
// The independent decoder of remote calls (tests/tools/remote_call.py) at MaxPacket 512 over
// the datagrams: Arguments follow MAXPACKET; what it printed (its error text on failure).
std::string DecodeActorBunch(const std::vector<FDatagram>& Datagrams, const std::string& Arguments);
// The independent decoder of actor replication (tests/tools/replication.py) over the datagrams,
// the class described by Layout (its JSON form): one JSON line per bunch of the layout's
// channel, or its error text.
std::vector<std::string> DecodeReplication(const std::vector<FDatagram>& Datagrams, const std::string& Layout);

// The header fields of a bunch as its sender (or one who forges its address) writes them.
struct FWireBunch
{
    bool bOpen;
    bool bClose;
    bool bReliable;
    int32_t ChIndex;
    int32_t Sequence;
    int32_t ChType = CHTYPE_Actor;
};
// One packet of one bunch, next in To's flow, received by To: the header, then the data Write
// gives. False when the packet could not be written.
bool ReceiveWirePacket(UNetConnection* To, const FWireBunch& Header, const std::function<void(FBitWriter&)>& Write);
