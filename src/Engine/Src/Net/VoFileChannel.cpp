// The file channel: a package's download, the request on the client, the sending on the
// server, the receiving and the end in the client's cache.
#include "CoreGlobals.h"
#include "VoFile.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoNetworkNotify.h"
#include "VoPackage.h"
#include "VoPlatform.h"
#include "VoSystemClass.h"

namespace
{
constexpr int32_t GUID_WORDS = 4;
constexpr float DOWNLOAD_PROGRESS_SECONDS = 4.0f;

// The padding fixes the text at 32 digits, so that different GUIDs cannot give one name: unpadded,
// the words 1, 23 and 12, 3 would both read "123". FinishDownload names the cached file by it.
FString GuidText(const FGuid& Guid)
{
    return FString::Printf("%08X%08X%08X%08X", Guid.A, Guid.B, Guid.C, Guid.D);
}

// A localised text of the file channel (package "Engine"), used as a format where it has
// arguments.
FString NetError(const char* Key)
{
    return FString(LocalizeError(Key, "Engine"));
}

FString NetProgress(const char* Key)
{
    return FString(LocalizeProgress(Key, "Engine"));
}
}

void UFileChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_File);
}

// An index of INDEX_NONE means that no request has been served yet on the sending side, and that
// no package was asked for on the receiving side.
void UFileChannel::Init(UNetConnection* InConnection, int32_t InChIndex, UBOOL InOpenedLocally)
{
    Super::Init(InConnection, InChIndex, InOpenedLocally);
    FileAr = nullptr;
    Transferred = 0;
    PackageIndex = INDEX_NONE;
}

FString UFileChannel::Describe()
{
    const int32_t Size =
        Connection->PackageMap->List.IsValidIndex(PackageIndex) ? Connection->PackageMap->List(PackageIndex).FileSize : 0;
    return FString::Printf("File='%s', %s=%i/%i ", Filename, OpenedLocally ? "Received" : "Sent", Transferred, Size) +
           Super::Describe();
}

// RequestPackage opens the channel on the client, so the side that opened it receives and the
// other one serves.
void UFileChannel::ProcessBunch(FInBunch& Bunch)
{
    check(!Closing);
    if (OpenedLocally)
        ReceiveFileData(Bunch);
    else
        ServeRequest(Bunch);
}

// A request is one GUID, once per channel, and one file is sent at a time per connection: a
// second reader over the first, or a client holding a file open on each of its channels, is
// refused like any other bad request.
void UFileChannel::ServeRequest(FInBunch& Bunch)
{
    uint32_t Words[GUID_WORDS] = {};
    for (uint32_t& Word : Words)
        Bunch << Word;
    // The error flag is tested once, after all four words, so a request that is too short ends
    // here too. A second request on a channel that is still sending also ends the running
    // transfer, since the refusal deletes the reader.
    if (Bunch.IsError() || PackageIndex != INDEX_NONE || ConnectionServesAnother())
    {
        RefuseRequest();
        return;
    }
    const FGuid Guid{Words[0], Words[1], Words[2], Words[3]};
    UPackageMap& Map = *Connection->PackageMap;
    for (int32_t i = 0; i < Map.List.Num(); i++)
    {
        FPackageInfo& Info = Map.List(i);
        if (!(Info.Guid == Guid) || !Info.Url.Len())
            continue;
        appStrncpy(Filename, *Info.Url, NAME_ROOM);
        // A refusal by the notify, like a file that does not open, only passes over this entry; a
        // later one with the same GUID may still serve.
        if (!Connection->Driver->Notify->NotifySendingFile(Connection, Guid))
            continue;
        FileAr = GFileManager->CreateFileReader(*Info.Url, 0, GNull);
        if (!FileAr)
            continue;
        if (Connection->MayLogPeerLine())
            GLog->Logf(NAME_DevNet, *NetProgress("NetSend"), Filename);
        // Set only once the reader is open, so SendFileData, which runs from Tick while there is a
        // reader, finds a valid index.
        PackageIndex = i;
        return;
    }
    RefuseRequest();
}

// A channel that has sent its last bunch has no reader any more and does not count, even while its
// close waits for the acknowledgement.
bool UFileChannel::ConnectionServesAnother() const
{
    for (int32_t i = 0; i < Connection->OpenChannels.Num(); i++)
    {
        const auto* Other = Cast<UFileChannel>(Connection->OpenChannels(i));
        if (Other && Other != this && !Other->OpenedLocally && Other->FileAr)
            return true;
    }
    return false;
}

// The close is reliable, so that a lost packet cannot leave the client waiting, and the
// channel goes once the client has it.
void UFileChannel::RefuseRequest()
{
    if (Connection->MayLogPeerLine())
        GLog->Logf(NAME_DevNet, "%s", *NetError("NetInvalid"));
    delete FileAr;
    FileAr = nullptr;
    Close();
}

void UFileChannel::Tick()
{
    Super::Tick();
    Connection->FlushThisTick = 1;
    // SendBunch checks that the channel is not closing, so a closed channel must not get there.
    if (FileAr && !OpenedLocally && !Closing)
        SendFileData();
}

// Each data bunch fills a packet of its own, as long as the reliable window and the net speed
// let more go.
void UFileChannel::SendFileData()
{
    const FPackageInfo& Info = Connection->PackageMap->List(PackageIndex);
    while (NumOutRec < RELIABLE_BUFFER - 1 && Connection->IsReadyToSend(1))
    {
        // An empty packet has yet to take its header; in a started one the header is already among
        // the bits written.
        const int32_t HeaderBits = Connection->Out.GetNumBits() ? 0 : MAX_PACKET_HEADER_BITS;
        const int32_t RoomBits = Connection->MaxPacket * 8 - HeaderBits - Connection->Out.GetNumBits() -
                                 MAX_BUNCH_HEADER_BITS - MAX_PACKET_TRAILER_BITS;
        const int32_t Room = RoomBits / 8;
        if (Room <= 0)
            break;
        const int32_t Remaining = Info.FileSize - Transferred;
        const int32_t Count = Room < Remaining ? Room : (Remaining > 0 ? Remaining : 0);
        // The bunch that takes the rest of the file also closes the channel: with room for 400
        // bytes, a file of 1000 goes as 400, 400 and 200, the third with the close. A rest that
        // fits exactly closes as well, with no empty bunch after it.
        FOutBunch Bunch(this, Room >= Remaining);
        TArray<uint8_t> Data;
        Data.AddZeroed(Count);
        FileAr->Serialize(Data.GetData(), Count);
        Bunch.Serialize(Data.GetData(), Count);
        Transferred += Count;
        // The data carries no offset: the receiver appends what arrives, which is right only
        // because reliable bunches are delivered once and in order.
        Bunch.bReliable = 1;
        check(!Bunch.IsError());
        SendBunch(&Bunch, 0);
        Connection->FlushPacket();
        if (Bunch.bClose)
        {
            // SendBunch has marked the channel as closing by now. Without its reader it no longer
            // keeps another channel of the connection from serving a file.
            delete FileAr;
            FileAr = nullptr;
            break;
        }
    }
}

// Nothing beyond the advertised size is written: a server could fill the disc. A channel of
// this side that asked for no package takes no data.
void UFileChannel::ReceiveFileData(FInBunch& Bunch)
{
    if (!Connection->PackageMap->List.IsValidIndex(PackageIndex))
    {
        Fail(NetError("NetInvalid"));
        return;
    }
    const FPackageInfo& Info = Connection->PackageMap->List(PackageIndex);
    // The temporary file is made at the first bunch, even an empty one: a refusal arrives as an
    // empty close, leaves Transferred at 0 and is told apart in FinishDownload.
    if (Transferred == 0 && !FileAr)
        BeginReceiving();
    if (!FileAr)
    {
        Fail(NetError("NetOpen"));
        return;
    }
    const int32_t Count = Bunch.GetNumBytes();
    // Tested before the write: with 900 of 1000 bytes received, a bunch of 200 fails whole and
    // none of it reaches the file.
    if (Count > Info.FileSize - Transferred)
    {
        Fail(NetError("NetSize"));
        return;
    }
    FileAr->Serialize(Bunch.GetData(), Count);
    if (FileAr->IsError())
    {
        Fail(FString::Printf(*NetError("NetWrite"), Filename));
        return;
    }
    Transferred += Count;
    // The float factor keeps the product from overflowing, as an integer one would beyond some 21
    // million bytes. 512000 of 2048000 bytes show as 25 percent of 2000 K.
    const float Percent = Info.FileSize > 0 ? Transferred * 100.0f / Info.FileSize : 0.0f;
    const FString Line1 = FString::Printf(*NetProgress("ReceiveFile"), PackageName);
    const FString Line2 = FString::Printf(*NetProgress("ReceiveSize"), Info.FileSize / 1024, Percent);
    Connection->Driver->Notify->NotifyProgress(*Line1, *Line2, DOWNLOAD_PROGRESS_SECONDS);
}

void UFileChannel::BeginReceiving()
{
    const FPackageInfo& Info = Connection->PackageMap->List(PackageIndex);
    GLog->Logf(NAME_DevNet, "Receiving package '%s'", Info.Parent ? Info.Parent->GetName() : PackageName);
    GFileManager->MakeDirectory(*GSys->CachePath, 0);
    appCreateTempFilename(*(GSys->CachePath + "\\"), Filename, NAME_ROOM);
    FileAr = GFileManager->CreateFileWriter(Filename, 0, GNull);
}

// The text waits in Error until Destroy reports it through FinishDownload. Once the channel is
// closing, DeliverBunch hands it no more data.
void UFileChannel::Fail(const FString& Text)
{
    appStrncpy(Error, *Text, NAME_ROOM);
    Close();
}

void UFileChannel::Destroy()
{
    check(Connection);
    check(Connection->Channels[ChIndex]==this);
    // The writer goes first, so that the file is complete and closed when FinishDownload measures
    // and moves it. That in turn must precede the base's Destroy, which clears Connection.
    delete FileAr;
    FileAr = nullptr;
    if (OpenedLocally && PackageIndex != INDEX_NONE)
        FinishDownload();
    Super::Destroy();
}

// Each step runs only while Error is empty, so the first failure is the one reported. The file
// takes its GUID name only after its size has been found right, so a broken download never stands
// under that name.
void UFileChannel::FinishDownload()
{
    check(Connection->PackageMap->List.IsValidIndex(PackageIndex));
    const FPackageInfo& Info = Connection->PackageMap->List(PackageIndex);
    const FString Destination = FString::Printf("%s\\%s.txx", *GSys->CachePath, *GuidText(Info.Guid));
    if (!*Error && Transferred == 0)
        appStrncpy(Error, *FString::Printf(*NetError("NetRefused"), PackageName), NAME_ROOM);
    // Catches a close that came too early, such as after 800 of 1000 bytes.
    if (!*Error && GFileManager->FileSize(Filename) != Info.FileSize)
        appStrncpy(Error, *NetError("NetSize"), NAME_ROOM);
    if (!*Error && !GFileManager->Move(*Destination, Filename, 1, 0, 0))
        appStrncpy(Error, *NetError("NetMove"), NAME_ROOM);
    FNetworkNotify* Notify = Connection->Driver->Notify;
    if (!*Error)
    {
        Notify->NotifyProgress("Success", *FString::Printf("Received '%s'", PackageName), DOWNLOAD_PROGRESS_SECONDS);
        Notify->NotifyReceivedFile(Connection, PackageIndex, Error);
        return;
    }
    Notify->NotifyReceivedFile(Connection, PackageIndex, Error);
    if (*Filename)
        GFileManager->Delete(Filename, 0, 0);
}

void UNetConnection::RequestPackage(int32_t PackageIndex)
{
    check(PackageMap->List.IsValidIndex(PackageIndex));
    auto* Channel = static_cast<UFileChannel*>(CreateChannel(CHTYPE_File, 1));
    if (!Channel)
    {
        // Reported by the same notify as a failed download, so the caller learns of either in one
        // place.
        Driver->Notify->NotifyReceivedFile(this, PackageIndex, LocalizeError("ChAllocate", "Engine"));
        return;
    }
    FPackageInfo& Info = PackageMap->List(PackageIndex);
    // Must be set before any answer arrives: ReceiveFileData refuses data without it, and Destroy
    // would report no result.
    Channel->PackageIndex = PackageIndex;
    appStrncpy(Channel->PackageName, Info.Parent ? Info.Parent->GetName() : "", UFileChannel::NAME_ROOM);
    FOutBunch Bunch(Channel, false);
    Bunch.bReliable = 1;
    Bunch << Info.Guid.A << Info.Guid.B << Info.Guid.C << Info.Guid.D;
    check(!Bunch.IsError());
    Channel->SendBunch(&Bunch, 0);
}
