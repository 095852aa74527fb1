// The level as its net driver's notify: which connections and channels it takes, and the
// server's side of the login conversation on the control channel.
//
// A client logs in with HELLO (versions), is answered CHALLENGE (or UPGRADE and closed), then
// sends NETSPEED and LOGIN with the answer to the challenge; a good answer that the game's
// PreLogin accepts gets WELCOME with the package list, anything else FAILURE and a close.
// HAVE lines tell which generation of each package the client has; JOIN spawns its pawn.
// Every refusal is a reply, a flush and a close of that connection: no peer ends the server.
#include "CoreGlobals.h"
#include "Net/VoNetClientTravel.h"
#include "VoChallengeResponse.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoNetPrivate.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t MIN_NET_SPEED = 500;
constexpr int32_t MAX_LOGIN_URL = 1024;
constexpr int32_t NO_CHALLENGE = 0;                // a connection's number before its HELLO
// A reply line, sent at once.
void Reply(UNetConnection* Connection, const char* Text)
{
    Connection->Log(Text);
    Connection->FlushPacket();
}

// A refusal: the reply, then the connection is closed.
void Refuse(UNetConnection* Connection, const char* Text)
{
    Reply(Connection, Text);
    Connection->State = USOCK_Closed;
}

// A number for the CHALLENGE line; never NO_CHALLENGE, which marks a connection not challenged.
int32_t NewChallenge()
{
    const int32_t Number = static_cast<int32_t>(appCycles());
    return Number != NO_CHALLENGE ? Number : 1;
}

void ReceiveHello(UNetConnection* Connection, const char* Text)
{
    const int32_t Version = AgreedVersion(Text);
    if (!Version)
    {
        Refuse(Connection, *GreetingReply(Version, NO_CHALLENGE));
        return;
    }
    Connection->PeerVersion = Version;
    Connection->ChallengeNumber = NewChallenge();
    Reply(Connection, *GreetingReply(Version, Connection->ChallengeNumber));
}

void ReceiveNetSpeed(UNetConnection* Connection, const char* Text)
{
    const int32_t Rate = appAtoi(Text);
    if (Rate >= MIN_NET_SPEED)
    {
        const int32_t Cap = Connection->Driver->MaxClientRate;
        Connection->CurrentNetSpeed = Rate < Cap ? Rate : Cap;
    }
    if (Connection->MayLogPeerLine())
        GLog->Logf("Client netspeed is %i", Connection->CurrentNetSpeed);
}

void ReceiveHave(UNetConnection* Connection, const char* Text)
{
    FGuid Guid;
    if (!Parse(Text, "GUID=", Guid))
        return;
    for (int32_t i = 0; i < Connection->PackageMap->List.Num(); i++)
    {
        FPackageInfo& Info = Connection->PackageMap->List(i);
        if (Info.Guid == Guid)
            Parse(Text, "GEN=", Info.RemoteGeneration);
    }
}

// The game's verdict on a login: an empty text admits the player.
FString PreLogin(ULevel* Level, const FString& Options, UNetConnection* Connection)
{
    FGamePreLoginParms Parms;
    Parms.Options = Options;
    Parms.Address = Connection->GetRemoteAddressText();
    AGameInfo* Game = Level->GetLevelInfo()->Game;
    if (Game)
        Game->CallEvent(Game->FindFunctionOrFail(ENGINE_PreLogin), &Parms);
    return Parms.Error;
}

// A server past its bounds (its players, or the connections of the peer's address) refuses the
// newcomer with a line its client shows, at the login and again at the join (others may have
// joined since the welcome).
bool RefuseWhenFull(UNetConnection* Connection, const char* What)
{
    const FString Refusal = Connection->Driver->RefusalOfAnother(Connection);
    if (!Refusal.Len())
        return false;
    GLog->Logf(NAME_DevNet, "%s refused: %s", What, *Refusal);
    Refuse(Connection, *FString::Printf("FAILURE %s", *Refusal));
    return true;
}

void ReceiveLogin(ULevel* Level, UNetConnection* Connection, const char* Text)
{
    // A challenge answers one LOGIN: a peer that skipped HELLO has none to answer (the answer to
    // challenge 0 would let it in past the version check), and a replayed line finds it spent.
    const int32_t Challenge = Connection->ChallengeNumber;
    Connection->ChallengeNumber = NO_CHALLENGE;
    int32_t Response = 0;
    if (Challenge == NO_CHALLENGE || !Parse(Text, "RESPONSE=", Response) || Response != ChallengeResponse(Challenge))
    {
        Refuse(Connection, "FAILURE CHALLENGE");
        return;
    }
    // A URL past what the server keeps is refused, not cut: the cut one would be another
    // player's request (another name, options lost).
    char URL[MAX_LOGIN_URL + 1] = "";
    Parse(Text, "URL=", URL, sizeof(URL));
    if (appStrlen(URL) >= MAX_LOGIN_URL)
    {
        GLog->Logf(NAME_DevNet, "Login request refused: its URL is longer than %i characters", MAX_LOGIN_URL - 1);
        Refuse(Connection, "FAILURE LOGIN URL TOO LONG");
        return;
    }
    if (RefuseWhenFull(Connection, "Login"))
        return;
    Connection->LoginURL = URL;
    GLog->Logf(NAME_DevNet, "Login request: %s", URL);
    const char* Options = appStrchr(URL, '?');
    const FString Error = PreLogin(Level, FString(Options ? Options : ""), Connection);
    if (Error.Len() == 0)
    {
        Level->WelcomePlayer(Connection);
        return;
    }
    GLog->Logf(NAME_DevNet, "PreLogin failure: %s", *Error);
    Refuse(Connection, *FString::Printf("FAILURE %s", *Error));
}

// The name the pawn shows, or, while the game has given it none (no replication info, or an
// empty name), the one the player asked for: a join line without a name tells nobody who came.
const char* JoinedPlayerName(APlayerPawn* Pawn, const FTravelURL& URL)
{
    const APlayerReplicationInfo* Info = Pawn->PlayerReplicationInfo;
    if (Info && Info->PlayerName.Len())
        return *Info->PlayerName;
    return URL.GetOption("Name=", "");
}

// A client joins once, and only once it was welcomed: a JOIN that skips the LOGIN would pass
// by the challenge and the game's PreLogin, so it is refused like a bad login.
void ReceiveJoin(ULevel* Level, UNetConnection* Connection)
{
    if (Connection->Actor)
        return;
    if (!Connection->bWelcomed)
    {
        GLog->Logf(NAME_DevNet, "Join request before login: refused");
        Refuse(Connection, "FAILURE JOIN BEFORE LOGIN");
        return;
    }
    if (RefuseWhenFull(Connection, "Join"))
        return;
    Connection->PackageMap->Compute();
    GLog->Logf(NAME_DevNet, "Join request: %s", *Connection->LoginURL);
    const FTravelURL URL(nullptr, *Connection->LoginURL, TRAVEL_Fresh);
    FString Error;
    APlayerPawn* Pawn = Level->SpawnPlayActor(Connection, ROLE_AutonomousProxy, URL, Error);
    if (!Pawn)
    {
        GLog->Logf(NAME_DevNet, "Join failure: %s", *Error);
        Refuse(Connection, *FString::Printf("FAILURE %s", *Error));
        return;
    }
    GLog->Logf(NAME_DevNet, "Join succeeded: %s", JoinedPlayerName(Pawn, URL));
}

// A welcomed client has no more to greet or log in with: such a line (a resend, or a stranger's
// that got past the flow's checks) changes nothing, and is only counted for the driver's report.
bool IsLoginLineOfWelcomed(UNetConnection* Connection, const char* Text)
{
    if (!Connection->bWelcomed)
        return false;
    const char* Word = Text;
    if (!ParseCommand(Word, "HELLO") && !ParseCommand(Word, "LOGIN"))
        return false;
    Connection->Driver->LoginLinesOfWelcomed++;
    return true;
}

// Each line is logged once: a net speed by the speed it gave (ReceiveNetSpeed), any other as it came.
void ReceiveServerText(ULevel* Level, UNetConnection* Connection, const char* Text)
{
    if (IsLoginLineOfWelcomed(Connection, Text))
        return;
    const char* Word = Text;
    if (!ParseCommand(Word, "NETSPEED") && Connection->MayLogPeerLine())
        GLog->Logf(NAME_DevNet, "Level server received: %s", Text);
    if (ParseCommand(Text, "HELLO"))
        ReceiveHello(Connection, Text);
    else if (ParseCommand(Text, "NETSPEED"))
        ReceiveNetSpeed(Connection, Text);
    else if (ParseCommand(Text, "HAVE"))
        ReceiveHave(Connection, Text);
    else if (ParseCommand(Text, "LOGIN"))
        ReceiveLogin(Level, Connection, Text);
    else if (ParseCommand(Text, "JOIN"))
        ReceiveJoin(Level, Connection);
}
}

UBOOL ULevel::IsServer()
{
    return !(NetDriver && NetDriver->ServerConnection) && !(DemoRecDriver && DemoRecDriver->ServerConnection);
}

EAcceptConnection ULevel::NotifyAcceptingConnection()
{
    check(NetDriver);
    if (NetDriver->ServerConnection)
    {
        GLog->Logf(NAME_DevNet, "NotifyAcceptingConnection: Client refused");
        return ACCEPTC_Reject;
    }
    if (GetLevelInfo()->NextURL.Len())
    {
        GLog->Logf(NAME_DevNet, "NotifyAcceptingConnection: Server %s refused", GetName());
        return ACCEPTC_Ignore;
    }
    GLog->Logf(NAME_DevNet, "NotifyAcceptingConnection: Server %s accept", GetName());
    return ACCEPTC_Accept;
}

void ULevel::NotifyAcceptedConnection(UNetConnection* Connection)
{
    check(NetDriver!=NULL);
    check(NetDriver->ServerConnection==NULL);
    GLog->Logf(NAME_NetComeGo, "Open %s %s %s", GetName(), appTimestamp(), *Connection->GetRemoteAddressText());
}

UBOOL ULevel::NotifyAcceptingChannel(UChannel* Channel)
{
    check(Channel);
    check(Channel->Connection);
    check(Channel->Connection->Driver);
    // A peer opens channels as fast as its link carries bunches: each line but the control
    // channel's, which opens once, is under its limit.
    UNetConnection* Connection = Channel->Connection;
    if (Connection->Driver->ServerConnection)
    {
        if (Channel->ChType == CHTYPE_Actor)
            return 1;
        if (Connection->MayLogPeerLine())
            GLog->Logf(NAME_DevNet, "Client refusing unwanted channel of type %i", Channel->ChType);
        return 0;
    }
    if (Channel->ChIndex == 0 && Channel->ChType == CHTYPE_Control)
    {
        GLog->Logf(NAME_DevNet, "NotifyAcceptingChannel Control %i server %s: Accepted", Channel->ChIndex,
                   GetQualifiedName());
        return 1;
    }
    if (Channel->ChType == CHTYPE_File)
    {
        if (Connection->MayLogPeerLine())
            GLog->Logf(NAME_DevNet, "NotifyAcceptingChannel File %i server %s: Accepted", Channel->ChIndex,
                       GetQualifiedName());
        return 1;
    }
    if (Connection->MayLogPeerLine())
        GLog->Logf(NAME_DevNet, "NotifyAcceptingChannel %i %i server %s: Refused", Channel->ChType, Channel->ChIndex,
                   GetQualifiedName());
    return 0;
}

ULevel* ULevel::NotifyGetLevel()
{
    return this;
}

void ULevel::NotifyReceivedText(UNetConnection* Connection, const char* Text)
{
    if (ParseCommand(Text, "USERFLAG"))
    {
        Connection->UserFlag = appAtoi(Text);
        return;
    }
    // The connection's own driver tells the side: a demo's playback reaches the level through
    // the demo driver, as a client, while the level has no net driver at all.
    if (!Connection->Driver->ServerConnection)
    {
        ReceiveServerText(this, Connection, Text);
        return;
    }
    if (Connection->MayLogPeerLine())
        GLog->Logf(NAME_DevNet, "Level client received: %s", Text);
    if (ParseCommand(Text, "FAILURE"))
        TravelFirstViewport(this, "?failed");
}

UBOOL ULevel::NotifySendingFile(UNetConnection* Connection, FGuid)
{
    if (NetDriver->ServerConnection)
    {
        if (Connection->MayLogPeerLine())
            GLog->Logf(NAME_DevNet, "Server requested file: Refused");
        return 0;
    }
    if (Connection->MayLogPeerLine())
        GLog->Logf(NAME_DevNet, "Client requested file: Allowed");
    return 1;
}

// A level never asks for a file: whoever sends one is dropped, and the level goes on.
void ULevel::NotifyReceivedFile(UNetConnection* Connection, int32_t, const char*)
{
    GLog->Logf(NAME_DevNet, "Level received unexpected file");
    Connection->State = USOCK_Closed;
}

void ULevel::WelcomePlayer(UNetConnection* Connection, const char* Optional)
{
    Connection->PackageMap->Copy(Connection->Driver->MasterMap);
    Connection->SendPackageList();
    UObject* Package = this;
    while (Package->GetOuter())
        Package = Package->GetOuter();
    const char* LevelName = Package->GetName();
    const int32_t Lone = GetLevelInfo()->bLonePlayer;
    Connection->bWelcomed = 1;
    if (Optional && *Optional)
        Reply(Connection, *FString::Printf("WELCOME LEVEL=%s LONE=%i %s", LevelName, Lone, Optional));
    else
        Reply(Connection, *FString::Printf("WELCOME LEVEL=%s LONE=%i", LevelName, Lone));
}
