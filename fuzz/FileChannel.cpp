// Downloads as a peer takes part in them, in both roles on one fresh open connection: the
// connection has asked for the package of its map's first record on file channel 1 (so the
// peer's bunches there are the file's data, written to a temporary file of the scratch folder's
// cache and moved under the GUID when the peer closes the channel), and it serves that record's
// file, held in memory, to file channels the peer opens (so their bunches are requests). Each
// input is a run of datagrams as the Packet target reads them (a 16-bit length, of which the
// low 10 bits count, then the bytes); the connection ticks after each one, a quarter second
// further, which sends the file while the reliable window and the net speed allow.
#include "FuzzSupport.h"

#include <algorithm>
#include <vector>

#include "NetStandInClasses.h"
#include "VoNetworkNotify.h"
#include "VoPackage.h"
#include "VoSystemClass.h"

namespace
{
// The record both roles use; its GUID's four words as they travel are 01 00 00 00 02 00 00 00
// 03 00 00 00 04 00 00 00.
const FGuid SERVED_GUID{1, 2, 3, 4};
constexpr int32_t SERVED_SIZE = 700;

// Takes file channels and lets files go; a finished download is only counted.
class FFileNotify : public FNetworkNotify
{
public:
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Accept; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    UBOOL NotifyAcceptingChannel(UChannel* Channel) override { return Channel->ChType == CHTYPE_File; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    void NotifyReceivedText(UNetConnection*, const char*) override {}
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 1; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override { Finished++; }
    void NotifyProgress(const char*, const char*, float) override {}

    int32_t Finished = 0;
};

FFileNotify GNotify;
UStandInNetDriver* GDriver = nullptr;
std::vector<uint8_t> GServedBytes;
std::string GServedPath;

void AddServedRecord(UPackageMap* Map)
{
    FPackageInfo& Info = *new (Map->List) FPackageInfo;
    Info.Url = GServedPath.c_str();
    Info.Parent = UObject::FindOrCreatePackage(nullptr, "Served");
    Info.Guid = SERVED_GUID;
    Info.FileSize = SERVED_SIZE;
    Info.PackageFlags = PKG_Downloadable;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
    GSys->CachePath = (FuzzScratchFolder() + "/Cache").c_str();
    GServedBytes.resize(SERVED_SIZE);
    for (size_t i = 0; i < GServedBytes.size(); i++)
        GServedBytes[i] = static_cast<uint8_t>(i * 7);
    GServedPath = ServeFuzzFile("Served.u", GServedBytes.data(), GServedBytes.size());
    GDriver = NewFuzzDriver("FuzzDriver", &GNotify);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    GDriver->Time = 0.0;
    auto* Connection = static_cast<UStandInConnection*>(UObject::ConstructObject(
        UStandInConnection::StaticClass(), UObject::GetTransientPackage(), FName(), 0, nullptr, GError));
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    Connection->CurrentNetSpeed = 100000;
    GDriver->ClientConnections.AddItem(Connection); // a deleted connection leaves its driver's list
    AddServedRecord(Connection->PackageMap);
    Connection->RequestPackage(0);
    Connection->FlushPacket();

    for (size_t At = 0; At + 2 <= Size;)
    {
        const size_t Length = std::min<size_t>((Data[At] | Data[At + 1] << 8) & 0x3FF, Size - At - 2);
        const std::vector<uint8_t> Datagram(Data + At + 2, Data + At + 2 + Length);
        Connection->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        GDriver->Time += 0.25;
        Connection->Tick();
        At += 2 + Length;
    }
    delete Connection;
    CollectGarbageInTurn(Data, Size); // the names of the connection and its channels
    return 0;
}
