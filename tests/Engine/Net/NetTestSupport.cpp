/*
 * Builds a client and a server connection in one process and moves datagrams between them by hand.
 * Whatever a connection sends waits in its InFlight queue until Deliver passes it to the peer,
 * whose channels record received bunches and naks on their own connection. Exchange and
 * TickDrivers combine flushing, time and delivery in a fixed order, and a policy may alter each
 * batch on the way. The remaining functions check the wire format from outside: they pass
 * datagrams as hexadecimal text to Python tools, or write a packet bit by bit and feed it straight
 * to a connection.
 */
#include "NetTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "VoCmdLine.h"
#include "TestClassSupport.h"
#include "VoCoreRegistration.h"

namespace
{
// Writable, as every record points at this one text.
char GNetTestPackage[] = "NetTest";
}

// The test classes register with package NetTest, which binds when its package object is made.
#define VO_NET_TEST_CLASS(TClass, TSuper, StaticConstructor)                                                   \
    VO_TEST_CLASS(TClass, TSuper, StaticConstructor, GNetTestPackage)

// Only URecordingChannel has a static constructor of its own, because it alone must enter the
// channel type table.
VO_NET_TEST_CLASS(UTestNetDriver, UNetDriver, UObject::StaticConstructor)
VO_NET_TEST_CLASS(UTestConnection, UNetConnection, UObject::StaticConstructor)
VO_NET_TEST_CLASS(URecordingChannel, UChannel, URecordingChannel::StaticConstructor)
VO_NET_TEST_CLASS(UTestPackageMap, UPackageMap, UObject::StaticConstructor)
VO_NET_TEST_CLASS(UTestLevelMap, UPackageMapLevel, UObject::StaticConstructor)

void RegisterNetTestClasses()
{
    UObject::FindOrCreatePackage(nullptr, GNetTestPackage);
}

UBOOL UTestNetDriver::InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error)
{
    // RefuseInitWith is static, so it holds for every driver of the class until a test empties it.
    if (!RefuseInitWith.empty())
    {
        Error = RefuseInitWith.c_str();
        return 0;
    }
    if (!UNetDriver::InitClient(InNotify, URL, Error))
        return 0;
    auto* Connection = static_cast<UTestConnection*>(
        UObject::ConstructObject(UTestConnection::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Connection->InitConnection(this, 512, USOCK_Pending, URL);
    ServerConnection = Connection;
    Connection->CreateChannel(CHTYPE_Control, 1, 0);
    return 1;
}

// Data is copied twice because the copies live differently: Deliver empties InFlight, while
// Carried keeps the full history, including datagrams a policy later drops.
void UTestConnection::SendPacketBytes(uint8_t* Data, int32_t Count)
{
    InFlight.emplace_back(Data, Data + Count);
    Carried.emplace_back(Data, Data + Count);
}

void URecordingChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_Control);
}

// The cast relies on recording channels being opened on test connections only. The bit count is
// kept beside the bytes, since a payload may end inside its last byte.
void URecordingChannel::ProcessBunch(FInBunch& Bunch)
{
    const uint8_t* Data = Bunch.GetData();
    static_cast<UTestConnection*>(Connection)
        ->Delivered.push_back({ChIndex, Bunch.ChSequence, Bunch.bReliable != 0,
                               std::vector<uint8_t>(Data, Data + Bunch.GetNumBytes()), Bunch.GetNumBits()});
}

// An object listed twice travels as its first position. Null gives INDEX_NONE even if Indexed
// holds a null entry.
int32_t UTestLevelMap::ObjectToIndex(UObject* Object)
{
    const auto Found = std::find(Indexed.begin(), Indexed.end(), Object);
    return Object && Found != Indexed.end() ? static_cast<int32_t>(Found - Indexed.begin()) : INDEX_NONE;
}

UObject* UTestLevelMap::IndexToObject(int32_t Index, UBOOL)
{
    return Index >= 0 && Index < static_cast<int32_t>(Indexed.size()) ? Indexed[static_cast<size_t>(Index)] : nullptr;
}

void URecordingChannel::ProcessNak(int32_t PacketNumber)
{
    static_cast<UTestConnection*>(Connection)->Naks.emplace_back(ChIndex, PacketNumber);
    UChannel::ProcessNak(PacketNumber);
}

namespace
{
constexpr uint32_t TEST_MAP_MAX = 1u << 20;
}

// The value sent is the table index plus one, which leaves 0 free for null: an object at index 4
// travels as 5 and is read back from GObjObjects(4). Saving leaves Object as it was.
UBOOL UTestPackageMap::SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object)
{
    uint32_t Slot = Object ? static_cast<uint32_t>(Object->GetIndex()) + 1 : 0;
    Ar.SerializeInt(Slot, TEST_MAP_MAX);
    if (Ar.IsLoading())
    {
        Object = nullptr;
        // The slot comes off the wire, so a failed read or a slot past the table's end yields null
        // instead of an index out of range.
        if (!Ar.IsError() && Slot > 0 && static_cast<int32_t>(Slot) <= GObjObjects.Num())
            Object = GObjObjects(static_cast<int32_t>(Slot) - 1);
        // An object of another class is also read as null, and the call still returns 1.
        if (Object && !Object->IsA(Class))
            Object = nullptr;
    }
    return 1;
}

namespace
{
template<class T> T* Make(UClass* Class, UObject* Outer, const char* Name)
{
    return static_cast<T*>(UObject::ConstructObject(Class, Outer, Name ? FName(Name) : FName(), 0, nullptr, GError));
}
}

FConnectionPair::FConnectionPair(int32_t MaxPacket) : FConnectionPair(FPairOptions{MaxPacket})
{
}

FConnectionPair::FConnectionPair(const FPairOptions& Options)
{
    // The command line must be in place before the connections are made, as they take their test
    // settings from it. In a fixture game only the text is replaced and Run stays empty.
    if (!Options.bInFixtureGame)
    {
        Run.emplace("", Options.CmdLine);
        UObject::InitObjectSubsystem();
    }
    else
        appStoreCmdLine(Options.CmdLine);
    RegisterNetTestClasses();
    UObject* Transient = UObject::GetTransientPackage();
    ClientDriver = Make<UTestNetDriver>(UTestNetDriver::StaticClass(), Transient, "ClientDriver");
    ServerDriver = Make<UTestNetDriver>(UTestNetDriver::StaticClass(), Transient, "ServerDriver");
    // The drivers point at members of this pair, so a copied or moved pair would still be notified
    // through the old one.
    ClientDriver->Notify = &ClientNotify;
    ServerDriver->Notify = &ServerNotify;
    // Tests change this value to control keep-alives: 1.0e9 silences them, and a negative time
    // makes every flush send a packet.
    for (UTestNetDriver* Driver : {ClientDriver, ServerDriver})
        Driver->KeepAliveTime = 0.2f;
    Client = Make<UTestConnection>(UTestConnection::StaticClass(), Transient, "Client");
    Server = Make<UTestConnection>(UTestConnection::StaticClass(), Transient, "Server");
    Client->InitConnection(ClientDriver, Options.MaxPacket, USOCK_Open);
    Server->InitConnection(ServerDriver, Options.MaxPacket, USOCK_Open);
    ClientDriver->ServerConnection = Client;
    ServerDriver->ClientConnections.AddItem(Server);
    for (UTestConnection* Connection : {Client, Server})
    {
        // With bLevelMap the map that InitConnection made stays in use, which is why this loop
        // runs after it.
        if (Options.bLevelMap)
            continue;
        delete Connection->PackageMap; // its outer is the connection, which a test may delete
        Connection->PackageMap = Make<UTestPackageMap>(UTestPackageMap::StaticClass(), Connection, nullptr);
    }
}

void FConnectionPair::Deliver(UTestConnection* From, const FWirePolicy& Policy)
{
    std::vector<FDatagram> Batch(From->InFlight.begin(), From->InFlight.end());
    // The queue is emptied before anything is handed over, so datagrams sent during the delivery
    // wait for a later one.
    From->InFlight.clear();
    if (Policy)
        Policy(Batch);
    // To is null once TickDrivers has seen the server connection go; the batch is then discarded.
    UTestConnection* To = From == Client ? Server : Client;
    for (const FDatagram& Datagram : Batch)
    {
        if (To)
            To->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
    }
}

// Both sides flush before either delivery. What the server sends while receiving still goes out in
// this exchange, but what the client sends in reply waits for the next.
void FConnectionPair::Exchange(const FWirePolicy& Policy)
{
    Client->FlushPacket();
    Server->FlushPacket();
    Deliver(Client, Policy);
    Deliver(Server, Policy);
}

void FConnectionPair::AdvanceTime(double Seconds)
{
    ClientDriver->Time += Seconds;
    ServerDriver->Time += Seconds;
}

// Delivery comes before the flush ticks, so a bunch queued before a frame leaves at its end and
// arrives in the next one: after ten frames with one bunch each, nine have arrived.
void FConnectionPair::TickDrivers(double Seconds, const FWirePolicy& Policy)
{
    ClientDriver->TickReceive(static_cast<float>(Seconds));
    ServerDriver->TickReceive(static_cast<float>(Seconds));
    // A server's receive tick deletes its closed client connections.
    const TArray<UNetConnection*>& Clients = ServerDriver->ClientConnections;
    // Only the address is compared, as the object may already be deleted. Clearing Server keeps
    // the steps below from using it.
    if (std::find(Clients.GetData(), Clients.GetData() + Clients.Num(), Server) == Clients.GetData() + Clients.Num())
        Server = nullptr;
    if (Client)
        Deliver(Client, Policy);
    if (Server)
        Deliver(Server, Policy);
    ClientDriver->TickConnections();
    ServerDriver->TickConnections();
}

// The cast holds because the recording class is registered under CHTYPE_Control.
URecordingChannel* FConnectionPair::Open(UTestConnection* Connection, int32_t ChIndex)
{
    return static_cast<URecordingChannel*>(Connection->CreateChannel(CHTYPE_Control, 1, ChIndex));
}

FOutBunch FConnectionPair::MakeBunch(UChannel* Channel, bool bReliable, const std::vector<uint8_t>& Payload)
{
    FOutBunch Bunch(Channel, false);
    Bunch.bReliable = bReliable;
    for (uint8_t Byte : Payload)
        Bunch << Byte;
    return Bunch;
}

std::string HexOf(const FDatagram& Bytes)
{
    std::string Text;
    for (uint8_t Byte : Bytes)
    {
        // Four characters hold a space, two digits and the terminator; the first byte goes without
        // the space.
        char Part[4];
        std::snprintf(Part, sizeof(Part), Text.empty() ? "%02x" : " %02x", Byte);
        Text += Part;
    }
    return Text;
}

namespace
{
// Runs a tool of tests/tools with the arguments and Input on its standard input; what it printed.
std::string RunToolOn(const char* Script, const std::string& Arguments, const std::string& Input)
{
    // The folder holds the tool's input, so it must outlive the run. Arguments reach the shell
    // unquoted, which lets callers add a redirection such as 2>&1.
    FFileTestFolder Folder;
    WriteFileBytes(Folder / "input.txt", Input);
    const char* Tools = std::getenv("TARVEX_TOOLS");
    const std::filesystem::path Tool = std::filesystem::path(Tools ? Tools : "tests/tools") / Script;
    return RunTool("python3 '" + Tool.string() + "' " + Arguments + " < '" + (Folder / "input.txt") + "'");
}

// Runs the packet tool with Input on its standard input; its output lines.
std::vector<std::string> RunPacketTool(const std::string& Command, const std::string& Input)
{
    std::istringstream Output(RunToolOn("packet.py", Command + " 512", Input));
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(Output, Line);)
        Lines.push_back(Line);
    return Lines;
}

// The datagrams in hexadecimal, one a line.
std::string HexLines(const std::vector<FDatagram>& Datagrams)
{
    std::string Input;
    for (const FDatagram& Datagram : Datagrams)
    {
        for (uint8_t Byte : Datagram)
        {
            char Part[3];
            std::snprintf(Part, sizeof(Part), "%02x", Byte);
            Input += Part;
        }
        Input += "\n";
    }
    return Input;
}
}

std::vector<FDatagram> EncodePackets(const std::string& Packets)
{
    std::vector<FDatagram> Datagrams;
    for (const std::string& Line : RunPacketTool("encode", Packets))
    {
        FDatagram Bytes;
        // Each pair of digits makes one byte, so "0540" becomes 05 40; an odd last digit is
        // ignored and an empty line gives an empty datagram.
        for (size_t i = 0; i + 1 < Line.size(); i += 2)
            Bytes.push_back(static_cast<uint8_t>(std::stoi(Line.substr(i, 2), nullptr, 16)));
        Datagrams.push_back(Bytes);
    }
    return Datagrams;
}

std::vector<std::string> DecodePackets(const std::vector<FDatagram>& Datagrams)
{
    return RunPacketTool("decode", HexLines(Datagrams));
}

std::string DecodeActorBunch(const std::vector<FDatagram>& Datagrams, const std::string& Arguments)
{
    return RunToolOn("remote_call.py", "512 " + Arguments + " 2>&1", HexLines(Datagrams));
}

std::vector<std::string> DecodeReplication(const std::vector<FDatagram>& Datagrams, const std::string& Layout)
{
    // This folder is separate from the one RunToolOn makes for its input, and keeps the layout
    // file in place until the tool has finished.
    FFileTestFolder Folder;
    WriteFileBytes(Folder / "layout.json", Layout);
    std::istringstream Output(RunToolOn("replication.py", "'" + (Folder / "layout.json") + "' 2>&1",
                                        HexLines(Datagrams)));
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(Output, Line);)
        Lines.push_back(Line);
    return Lines;
}

bool ReceiveWirePacket(UNetConnection* To, const FWireBunch& Header, const std::function<void(FBitWriter&)>& Write)
{
    // The data is written apart first because its length in bits precedes it in the packet. Both
    // writers are sized in bits.
    FBitWriter Data(4096);
    Write(Data);
    FBitWriter Out(To->MaxPacket * 8);
    // The number follows the highest one To has received, wrapped to the packet number range:
    // after 7 the packet is 8.
    Out.WriteInt(static_cast<uint32_t>(To->HighestInPacket + 1) % MAX_PACKETID, MAX_PACKETID);
    Out.WriteBit(0);
    // One bit tells whether the open and close bits follow. An opening bunch writes 1, 1, 0 and a
    // plain one a single 0.
    Out.WriteBit(Header.bOpen || Header.bClose);
    if (Header.bOpen || Header.bClose)
    {
        Out.WriteBit(Header.bOpen);
        Out.WriteBit(Header.bClose);
    }
    Out.WriteBit(Header.bReliable);
    Out.WriteInt(static_cast<uint32_t>(Header.ChIndex), MAX_CHANNELS);
    // The sequence is present only for reliable bunches, the channel type only for reliable or
    // opening ones. Writing either in another case would shift every later field.
    if (Header.bReliable)
        Out.WriteInt(static_cast<uint32_t>(Header.Sequence) % MAX_CHSEQUENCE, MAX_CHSEQUENCE);
    if (Header.bReliable || Header.bOpen)
        Out.WriteInt(static_cast<uint32_t>(Header.ChType), CHTYPE_MAX);
    Out.WriteInt(static_cast<uint32_t>(Data.GetNumBits()), static_cast<uint32_t>(To->MaxPacket) * 8);
    Out.SerializeBits(Data.GetData(), Data.GetNumBits());
    // An overflow in either writer ends here, before To has seen anything.
    if (Out.IsError() || Data.IsError())
        return false;
    FBitReader Packet(Out.GetData(), Out.GetNumBits());
    // The packet goes directly to ProcessPacket, so it appears in no connection's InFlight or
    // Carried.
    To->ProcessPacket(Packet);
    return true;
}
