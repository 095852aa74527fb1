// The client's side of the login: the net pending level reads the server's lines on the control
// channel (UPGRADE, FAILURE, USES, USERFLAG, CHALLENGE, WELCOME) and answers them.
//
// The server is a peer like any other: the names it sends become file names (a package's, its
// ".dll", the map to load), so each must be a plain name; its package list is bounded; and only
// the first welcome counts, since a second would request the same packages again.
#include "CoreGlobals.h"
#include "Level/GameEngine/VoGameEnginePrivate.h"
#include "VoEngine.h"
#include "VoFile.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoNetPrivate.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"

namespace
{
constexpr float UPGRADE_MENU_SECONDS = -1.0f; // the engine raises the upgrade menu for this time
constexpr float OUTDATED_SECONDS = 6.0f;
constexpr float REJECTED_SECONDS = 10.0f;
constexpr int32_t MAX_PACKAGE_NAME = 64;
constexpr int32_t MAX_LEVEL_NAME = 256;

FString BadNameText(const char* What, const char* Name)
{
    return FString::Printf("Bad %s name from server: %s", What, Name);
}
}

bool HasPackage(const FPackageInfo& Info)
{
    char Found[PACKAGE_PATH_SIZE];
    const char* Name = Info.Parent->GetName();
    if (appFindPackageFile(Name, &Info.Guid, Found, sizeof(Found)))
        return true;
    const auto* Package = Cast<UPackage>(Info.Parent);
    return (Package && Package->BoundRecord) || GFileManager->FileSize(*FString::Printf("%s.dll", Name)) > 0;
}

FString AddUsedPackage(UNetConnection* Connection, const char* Text)
{
    TArray<FPackageInfo>& List = Connection->PackageMap->List;
    if (List.Num() >= UNetPendingLevel::MAX_PACKAGES)
        return FString::Printf("Server uses more than %i packages", UNetPendingLevel::MAX_PACKAGES);
    char Name[MAX_PACKAGE_NAME] = "";
    Parse(Text, "PKG=", Name, sizeof(Name));
    if (!IsPlainFileName(Name))
        return BadNameText("package", Name);
    FPackageInfo& Info = *new (List) FPackageInfo;
    Parse(Text, "GUID=", Info.Guid);
    Parse(Text, "GEN=", Info.RemoteGeneration);
    Parse(Text, "SIZE=", Info.FileSize);
    Parse(Text, "FLAGS=", Info.PackageFlags);
    // Which packages are still needed is this side's own bookkeeping.
    Info.PackageFlags &= ~PKG_Need;
    Info.Parent = UObject::FindOrCreatePackage(nullptr, Name);
    return FString();
}

FString ReadWelcomeLevel(const char* Text, FString& Map)
{
    char Level[MAX_LEVEL_NAME] = "";
    if (!Parse(Text, "LEVEL=", Level, sizeof(Level)))
        return FString();
    if (!IsPlainFileName(Level))
        return BadNameText("map", Level);
    Map = Level;
    return FString();
}

void UNetPendingLevel::NotifyReceivedText(UNetConnection* Connection, const char* Text)
{
    check(Connection==NetDriver->ServerConnection);
    GLog->Logf(NAME_DevNet, "PendingLevel received: %s", Text);
    if (ParseCommand(Text, "UPGRADE"))
        ReceiveUpgrade(Text);
    else if (ParseCommand(Text, "FAILURE"))
        Engine->SetProgress("Rejected By Server", Text, REJECTED_SECONDS);
    else if (ParseCommand(Text, "USES"))
        ReceiveUses(Connection, Text);
    else if (ParseCommand(Text, "USERFLAG"))
        Connection->UserFlag = appAtoi(Text);
    else if (ParseCommand(Text, "CHALLENGE"))
        ReceiveChallenge(Connection, Text);
    else if (ParseCommand(Text, "WELCOME"))
        ReceiveWelcome(Connection, Text);
}

void UNetPendingLevel::ReceiveUpgrade(const char* Text)
{
    int32_t MinVersion = 0;
    int32_t Version = 0;
    Parse(Text, "MINVER=", MinVersion);
    Parse(Text, "VER=", Version);
    if (MinVersion <= NET_PROTOCOL_VERSION)
    {
        const FString Failed = LocalizeError("ConnectionFailed", "Engine");
        const FString Outdated = LocalizeError("ServerOutdated", "Engine");
        Engine->SetProgress(*Failed, *Outdated, OUTDATED_SECONDS);
    }
    else
        Engine->SetProgress("", "", UPGRADE_MENU_SECONDS);
}

void UNetPendingLevel::ReceiveUses(UNetConnection* Connection, const char* Text)
{
    const FString Error = AddUsedPackage(Connection, Text);
    if (Error.Len())
        FailLogin(Connection, Error);
}

void UNetPendingLevel::ReceiveChallenge(UNetConnection* Connection, const char* Text)
{
    Parse(Text, "VER=", Connection->PeerVersion);
    Parse(Text, "CHALLENGE=", Connection->ChallengeNumber);
    // The server sees the URL as its own: without the host, and so without the host's port
    // (a port alone would make the text a host part the server cannot read as a map).
    FTravelURL LoginURL = URL;
    LoginURL.Host = FString();
    LoginURL.Port = FTravelURL::DefaultPort;
    for (int32_t i = URL.Options.Num() - 1; i >= 0; i--)
    {
        if (appStrnicmp(*URL.Options(i), "game=", 5) == 0)
            URL.Options.Remove(i);
    }
    Connection->Logf("NETSPEED %i", Connection->CurrentNetSpeed);
    const FString Login =
        FString::Printf("LOGIN RESPONSE=%i URL=", Engine->ChallengeResponse(Connection->ChallengeNumber)) +
        LoginURL.ToString();
    // A request that can't go would leave the client waiting for an answer until it times out.
    if (!Connection->SendLine(*Login))
    {
        FailLogin(Connection, FString::Printf("The login request (%i characters) is too long to send", Login.Len()));
        return;
    }
    Connection->FlushPacket();
}

void UNetPendingLevel::ReceiveWelcome(UNetConnection* Connection, const char* Text)
{
    if (LoginSucceeded || FailureText.Len())
    {
        GLog->Logf(NAME_DevNet, "Second welcome ignored");
        return;
    }
    GLog->Logf(NAME_DevNet, "Welcomed by server: %s", Text);
    Connection->bWelcomed = 1;
    if (const FString Error = ReadWelcomeLevel(Text, URL.Map); Error.Len())
    {
        FailLogin(Connection, Error);
        return;
    }
    ParseUBOOL(Text, "LONE=", LonePlayer);
    Parse(Text, "CHALLENGE=", Connection->ChallengeNumber);
    TArray<FPackageInfo>& List = Connection->PackageMap->List;
    for (int32_t i = 0; i < List.Num(); i++)
    {
        FPackageInfo& Info = List(i);
        if (HasPackage(Info))
            continue;
        PackagesMissing++;
        Info.PackageFlags |= PKG_Need;
        if (!NetDriver->AllowDownloads || !(Info.PackageFlags & PKG_Downloadable))
        {
            FailLogin(Connection, FString::Printf("Downloading '%s' not allowed", Info.Parent->GetName()));
            return;
        }
    }
    RequestNextPackage(Connection);
    LoginSucceeded = 1;
}

void UNetPendingLevel::FailLogin(UNetConnection* Connection, const FString& Text)
{
    if (!FailureText.Len())
        FailureText = Text;
    Connection->State = USOCK_Closed;
}
