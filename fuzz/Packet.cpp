// Datagrams as a peer sends them: each input is a run of datagrams (a 16-bit length, of which
// the low 10 bits count, then that many bytes) received one after the other by a fresh open
// connection whose control channel and a file channel have reliable bunches of their own in
// flight, so that acknowledgements and naks find something to release and resend. The
// connection ticks after each datagram, with its clock a quarter second further, so that its
// statistics close an interval every fourth datagram and a quiet link times out. Each datagram's
// bytes are also read as an object reference through the connection's level package map, as an
// actor bunch's references are, against the channels the peer has opened so far.
#include "FuzzSupport.h"

#include <algorithm>
#include <vector>

#include "NetStandInClasses.h"
#include "VoNetworkNotify.h"
#include "VoPackage.h"

namespace
{
// Keeps every channel the peer opens but file channels, whose refusal closes them again.
class FFuzzNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    UBOOL NotifyAcceptingChannel(UChannel* Channel) override { return Channel->ChType != CHTYPE_File; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    void NotifyReceivedText(UNetConnection*, const char*) override {}
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override {}
    void NotifyProgress(const char*, const char*, float) override {}
};
} // namespace


namespace
{
FFuzzNotify GNotify;
UStandInNetDriver* GDriver = nullptr;

// Two reliable bunches on a channel of this side.
void SendOwnBunches(UNetConnection* Connection, int32_t Type, int32_t Index)
{
    UChannel* Channel = Connection->CreateChannel(Type, 1, Index);
    for (uint8_t Byte : {uint8_t{1}, uint8_t{2}})
    {
        FOutBunch Bunch(Channel, false);
        Bunch.bReliable = 1;
        Bunch << Byte;
        Channel->SendBunch(&Bunch, 0);
    }
}

void ReadReference(UNetConnection* Connection, const std::vector<uint8_t>& Bytes)
{
    FBitReader Reader(const_cast<uint8_t*>(Bytes.data()), static_cast<int32_t>(Bytes.size()) * 8);
    UObject* Object = nullptr;
    Connection->PackageMap->SerializeObject(Reader, AActor::StaticClass(), Object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    // The connection's lines go to the null device: as a shipped configuration's "Suppress"
    // list does, the categories are dropped before a line is formatted, which was a quarter
    // of the run (one line per acknowledgement).
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
    GDriver = NewFuzzDriver("FuzzDriver", &GNotify);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Every input starts at the same time, so that an input found does the same again alone.
    GDriver->Time = 0.0;
    auto* Connection = static_cast<UStandInConnection*>(UObject::ConstructObject(
        UStandInConnection::StaticClass(), UObject::GetTransientPackage(), FName(), 0, nullptr, GError));
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    GDriver->ClientConnections.AddItem(Connection); // a deleted connection leaves its driver's list
    SendOwnBunches(Connection, CHTYPE_Control, 0);
    SendOwnBunches(Connection, CHTYPE_File, 7);
    Connection->FlushPacket();

    for (size_t At = 0; At + 2 <= Size;)
    {
        const size_t Length = std::min<size_t>((Data[At] | Data[At + 1] << 8) & 0x3FF, Size - At - 2);
        const std::vector<uint8_t> Datagram(Data + At + 2, Data + At + 2 + Length);
        Connection->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        ReadReference(Connection, Datagram);
        GDriver->Time += 0.25;
        Connection->Tick();
        At += 2 + Length;
    }
    delete Connection;
    // The names of the connection and its channels are new for every input: a collection lets
    // them go, or the name table would grow with every input and libFuzzer would take each for
    // a leak and scan the whole heap for it.
    UObject::GarbageCollect(RF_Native);
    return 0;
}
