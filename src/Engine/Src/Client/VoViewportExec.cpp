// The viewport's console commands: screenshots, render modes, net speed, reports and command
// files, with the input, the render device, the console's script and the player's chain
// around them.
#include "VoClientClasses.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoFactory.h"
#include "VoFile.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoText.h"
#include "VoTextBuffer.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t MAX_EXEC_FILENAME = 64;
constexpr int32_t MAX_EXEC_LINE = 256;
// A command file may run another; a file that runs itself stops at this depth.
constexpr int32_t MAX_EXEC_DEPTH = 16;
// Below this a net speed is stored but not sent.
constexpr int32_t MIN_SENT_NETSPEED = 500;
constexpr int32_t MAX_SHOTS = 256;
constexpr int32_t MIN_RENDMAP = 1;
constexpr int32_t MAX_RENDMAP = 19;
constexpr int32_t SHOW_Actors = 0x8;
constexpr int32_t SHOW_World = 0x8000;
// The build the report names.
constexpr const char* BUILD_DATE = "Nov  6 2000";
constexpr const char* BUILD_TIME = "12:45:06";

int32_t GExecDepth = 0;

// The level's link to its server, or null.
UNetConnection* ServerConnectionOf(const APlayerPawn* Actor)
{
    UNetDriver* Driver = Actor->XLevel ? Actor->XLevel->NetDriver : nullptr;
    return Driver ? Driver->ServerConnection : nullptr;
}

void SetShowFlag(APlayerPawn* Actor, int32_t Flag, bool bOn)
{
    Actor->ShowFlags = bOn ? (Actor->ShowFlags | Flag) : (Actor->ShowFlags & ~Flag);
}
}

UBOOL UViewport::Exec(const char* Cmd, FOutputDevice& Ar)
{
    check(Actor);
    if ((Input && Input->Exec(Cmd, Ar)) || (RenDev && RenDev->Exec(Cmd, Ar)))
        return 1;
    if (ExecViewportCommand(Cmd, Ar))
        return 1;
    if (Console && Console->ExecScriptCommand(Cmd, Ar, Actor))
        return 1;
    return UPlayer::Exec(Cmd, Ar);
}

UBOOL UViewport::ExecViewportCommand(const char* Cmd, FOutputDevice& Ar)
{
    if (ParseCommand(Cmd, "GETPING"))
        Ar.Log("0");
    else if (ParseCommand(Cmd, "INJECT"))
    {
        if (UNetConnection* Connection = ServerConnectionOf(Actor))
        {
            Ar.Logf("Injecting: %s", Cmd);
            Connection->Log(Cmd);
        }
    }
    else if (ParseCommand(Cmd, "NETSPEED"))
        ExecNetSpeed(appAtoi(Cmd), false);
    else if (ParseCommand(Cmd, "LANSPEED"))
        ExecNetSpeed(appAtoi(Cmd), true);
    else if (ParseCommand(Cmd, "SHOWALL"))
    {
        for (int32_t i = 0; i < Actor->XLevel->Actors.Num(); i++)
        {
            if (AActor* Other = Actor->XLevel->Actors(i))
                Other->bHidden = 0;
        }
    }
    else if (ParseCommand(Cmd, "REPORT"))
        appClipboardCopy(*Report());
    else if (ParseCommand(Cmd, "SHOT"))
        ExecShot(Ar);
    else if (ParseCommand(Cmd, "SHOWWORLD"))
        SetShowFlag(Actor, SHOW_World, true);
    else if (ParseCommand(Cmd, "HIDEWORLD"))
        SetShowFlag(Actor, SHOW_World, false);
    else if (ParseCommand(Cmd, "SHOWACTORS"))
        SetShowFlag(Actor, SHOW_Actors, true);
    else if (ParseCommand(Cmd, "HIDEACTORS"))
        SetShowFlag(Actor, SHOW_Actors, false);
    else if (ParseCommand(Cmd, "RMODE"))
    {
        const int32_t Mode = appAtoi(Cmd);
        if (Mode >= MIN_RENDMAP && Mode <= MAX_RENDMAP)
            Actor->RendMap = Mode;
    }
    else if (ParseCommand(Cmd, "EXEC"))
        ExecFile(Cmd, Ar);
    else
        return 0;
    return 1;
}

void UViewport::ExecNetSpeed(int32_t Speed, bool bLan)
{
    (bLan ? LanSpeed : InternetSpeed) = Speed;
    SaveConfig();
    UNetConnection* Connection = ServerConnectionOf(Actor);
    if (Speed < MIN_SENT_NETSPEED || !Connection)
        return;
    // The kind of server is the one this connection reached, whatever map the level shows.
    if (!Connection->URL.HasOption("LAN") != !bLan)
        return;
    const int32_t Allowed = std::min(Speed, Connection->Driver->MaxClientRate);
    Connection->CurrentNetSpeed = Allowed;
    CurrentNetSpeed = Allowed;
    Connection->Logf("NETSPEED %i", Speed);
}

FString UViewport::Report() const
{
    FString Text = "Report:\r\n";
    Text += *FString::Printf("   Version: %s %s\r\n", BUILD_DATE, BUILD_TIME);
    Text += *FString::Printf("   Player class: %s\r\n", Actor->GetClass()->GetName());
    Text += *FString::Printf("   URL: %s\r\n", *Actor->XLevel->URL.ToString());
    const FVector& At = Actor->Location;
    Text += *FString::Printf("   Location: %i %i %i\r\n", appTrunc(At.X), appTrunc(At.Y), appTrunc(At.Z));
    if (const AGameInfo* Game = Actor->Level->Game)
    {
        Text += *FString::Printf("   Game class: %s\r\n", Game->GetClass()->GetName());
        Text += *FString::Printf("   Difficulty: %i\r\n", Game->Difficulty);
    }
    else
        Text += "   Network client\r\n";
    return Text;
}

// The log and the terminal say where the shot went (the folder the program runs in), its path as
// it is; the one who asked is told the file's name, as the console's capitals cannot misspell a
// path on a case-sensitive file system. A shot that could not be written says nothing.
void UViewport::ExecShot(FOutputDevice& Ar)
{
    for (int32_t i = 0; i < MAX_SHOTS; i++)
    {
        const FString Name = FString::Printf("Shot%04i.bmp", i);
        if (GFileManager->FileSize(*Name) >= 0)
            continue;
        static_cast<UClient*>(GetOuter())->Engine->Draw(this, 1);
        if (!SaveScreenShot(*Name, 32))
            return;
        GLog->Logf("Screenshot saved as %s/%s", *GFileManager->GetDefaultDirectory(), *Name);
        if (&Ar != GLog)
            Ar.Logf("Screenshot saved as %s", *Name);
        return;
    }
}

void UViewport::ExecFile(const char* Stream, FOutputDevice& Ar)
{
    char Filename[MAX_EXEC_FILENAME];
    if (!ParseToken(Stream, Filename, MAX_EXEC_FILENAME, 0))
        Filename[0] = 0;
    if (GExecDepth >= MAX_EXEC_DEPTH)
    {
        Ar.Logf(NAME_ExecWarning, "Exec nested deeper than %i: %s not run", MAX_EXEC_DEPTH, Filename);
        return;
    }
    // A file that is not there is said to be missing, before the importer would speak of its
    // factories.
    auto* Buffer = GFileManager->FileSize(Filename) < 0
                       ? nullptr
                       : static_cast<UTextBuffer*>(UFactory::ImportObjectFromFile(UTextBuffer::StaticClass(),
                                                                                  GetTransientPackage(), NAME_None, 0,
                                                                                  Filename, nullptr, nullptr, nullptr,
                                                                                  GWarn));
    if (!Buffer)
    {
        Ar.Logf(NAME_ExecWarning, LocalizeError("FileNotFound", "Core"), Filename);
        return;
    }
    AddRootObject(Buffer);
    GLog->Logf("Execing %s", Filename);
    GExecDepth++;
    const char* Text = *Buffer->Text;
    char Line[MAX_EXEC_LINE];
    while (ParseLine(Text, Line, MAX_EXEC_LINE, 0))
        Exec(Line, Ar);
    GExecDepth--;
    RemoveRootObject(Buffer);
    delete Buffer;
}
