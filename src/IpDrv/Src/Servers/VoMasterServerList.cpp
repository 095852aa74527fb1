// The master server's list: aged every ten seconds, published to TCP clients that ask for it
// or written to a text file. Its clients are held in a hundred slots filled round robin; one
// that stays idle for three sweeps is closed, and one a newcomer displaces is closed too.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "Servers/VoServers.h"
#include "VoFile.h"
#include "VoOutputDevice.h"

namespace
{
constexpr char GREETING[] = "\\basic\\\\secure\\tarvex";
constexpr char LIST_END[] = "\\final\\";
constexpr int32_t SEND_ROOM_PER_SERVER = 30;
constexpr int32_t SEND_ROOM = 1024;
constexpr int32_t SWEEP_SECONDS = 10;
constexpr int32_t IDLE_LIMIT = 20;

// The address of a server key "a.b.c.d:port".
FString AddressOfKey(const FString& Key)
{
    const int32_t Colon = Key.InStr(FString(":"));
    return Colon < 0 ? Key : Key.Left(Colon);
}
} // namespace

void FMasterServer::Sweep()
{
    // Ageing comes first, so the status line and the text file no longer count or name a server
    // that has just expired.
    AgeServers();
    Console.Logf(NAME_Progress, "Approved: %i Pending: %i Ignored: %i Rejected: %i        ", Approved,
                 PendingServers.Num(), Ignored, Rejected);
    if (Mode == EMode::TextFile)
        WriteTextFile();
    AgeClients();
}

void FMasterServer::AgeServers()
{
    // Expired keys are gathered first and removed after the walk, since a removal during it could
    // shift the entries that the index still has to reach.
    TArray<FString> Expired;
    for (int32_t i = 0; i < ApprovedServers.Num(); i++)
    {
        FApproved* Server = ApprovedServers.Find(ApprovedServers.KeyAt(i));
        Server->SecondsLeft -= SWEEP_SECONDS;
        // A life of 600 loses 10 a sweep, so the 60th sweep without a heartbeat brings it to 0 and
        // the server goes.
        if (Server->SecondsLeft < 1)
            Expired.AddItem(ApprovedServers.KeyAt(i));
    }
    for (int32_t i = 0; i < Expired.Num(); i++)
    {
        ApprovedServers.Remove(Expired(i));
        // Validate raises this count only for a key not yet in the map, so one step down per
        // removal keeps it equal to the map's size.
        Approved--;
    }
}

// One line per server, appended: the list may be longer than one formatted text holds.
void FMasterServer::WriteTextFile()
{
    // Deleted even when nothing will be written: an empty list leaves no file rather than a stale
    // one.
    GFileManager->Delete(*OutputFile, 0, 0);
    FString Text;
    for (int32_t i = 0; i < ApprovedServers.Num(); i++)
    {
        const int32_t Port = ApprovedServers.ValueAt(i).Port;
        Text += *FString::Printf("%s %i %i\r\n", *ApprovedServers.KeyAt(i), Port, Port + 1);
    }
    if (Text.Len())
        appSaveStringToFile(Text, *OutputFile, GFileManager);
}

void FMasterServer::AgeClients()
{
    for (int32_t Slot = 0; Slot < CLIENT_SLOTS; Slot++)
    {
        if (Clients[Slot].Socket == INVALID_SOCKET_HANDLE)
            continue;
        Clients[Slot].Idle += SWEEP_SECONDS;
        // Idle reads 10, 20, then 30, and only the third exceeds the limit.
        if (Clients[Slot].Idle > IDLE_LIMIT)
            CloseClient(Slot);
    }
}

void FMasterServer::CloseClient(int32_t Slot)
{
    if (Clients[Slot].Socket != INVALID_SOCKET_HANDLE)
        Transport.CloseStream(Clients[Slot].Socket);
    // The default slot has an invalid socket and zero idle time, which marks it free; closing a
    // free slot is therefore harmless.
    Clients[Slot] = FClientSlot{};
}

void FMasterServer::AcceptWaitingClient()
{
    const int32_t Ready = WaitReadable(TcpSocket, 0);
    if (Ready < 0)
        Console.Logf("!! Error checking socket status: %i", FSocketLayer::LastError());
    if (Ready <= 0)
        return;
    const FSocketHandle Client = accept(TcpSocket, nullptr, nullptr);
    if (Client == INVALID_SOCKET_HANDLE)
    {
        Console.Logf("!! Failed to accept queued connection: %i", FSocketLayer::LastError());
        return;
    }
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is set
    // again.
    FSocketLayer::SetNonBlocking(Client);
    // The whole list is sent in one go without waiting, so the buffer grows with it: 100 servers
    // ask for 4024 bytes.
    const int32_t Room = SEND_ROOM_PER_SERVER * ApprovedServers.Num() + SEND_ROOM;
    setsockopt(Client, SOL_SOCKET, SO_SNDBUF, &Room, sizeof(Room));
    AcceptClient(Client);
}

// A client displaced from its slot is closed, and the newcomer starts with no idle time.
void FMasterServer::AcceptClient(FSocketHandle Client)
{
    const int32_t Slot = NextSlot;
    // After slot 99 comes slot 0, so a newcomer displaces the client accepted a hundred
    // connections earlier, if it is still there.
    NextSlot = (NextSlot + 1) % CLIENT_SLOTS;
    CloseClient(Slot);
    Clients[Slot].Socket = Client;
    SendText(Client, FString(GREETING));
}

void FMasterServer::ServiceClients()
{
    for (int32_t Slot = 0; Slot < CLIENT_SLOTS; Slot++)
    {
        const FSocketHandle Client = Clients[Slot].Socket;
        // Only 0 skips the slot: an error (-1) goes on to the receive, whose failure closes the
        // client.
        if (Client == INVALID_SOCKET_HANDLE || WaitReadable(Client, 0) == 0)
            continue;
        char Buffer[CLIENT_BUFFER];
        const int32_t Count = ReceiveStream(Client, Buffer, sizeof(Buffer));
        if (Count <= 0)
        {
            CloseClient(Slot);
            continue;
        }
        BytesReceived += Count;
        ServiceClientText(Slot, Buffer);
    }
}

void FMasterServer::ServiceClientText(int32_t Slot, const char* Text)
{
    MessagesServiced++;
    FString Token;
    while (ParseNextToken(Text, Token))
    {
        if (appStricmp(*Token, "list") != 0)
            continue;
        SendList(Clients[Slot].Socket);
        CloseClient(Slot);
        // The slot is already closed, so parsing on could answer a second "list" on an invalid
        // socket.
        return;
    }
}

void FMasterServer::SendList(FSocketHandle Client)
{
    for (int32_t i = 0; i < ApprovedServers.Num(); i++)
    {
        const FString Entry = FString::Printf("\\ip\\%s:%i", *AddressOfKey(ApprovedServers.KeyAt(i)),
                                              ApprovedServers.ValueAt(i).Port);
        const int32_t Sent = SendText(Client, Entry);
        if (Sent > 0)
            BytesSent += Sent;
    }
    SendText(Client, FString(LIST_END));
}

int32_t FMasterServer::SendText(FSocketHandle Client, const FString& Text)
{
    return Transport.SendStream(Client, *Text, Text.Len());
}
