// A demo's pending level: the driver replays the recorded login, and the welcome names the map,
// which loads once every package of the demo is here.
//
// The demo is outside input: its package and map names must be plain names, as a server's are.
// A demo that lacks a package or ends before its welcome fails the travel (the engine reports it
// and drops the pending level), instead of leaving it waiting for ever.
#include "CoreGlobals.h"
#include "Net/VoLevelDrivers.h"
#include "Net/VoNetPrivate.h"
#include "VoEngine.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"

UDemoPlayPendingLevel* UDemoPlayPendingLevel::Create(UEngine* InEngine, const FTravelURL& InURL)
{
    auto* Pending = static_cast<UDemoPlayPendingLevel*>(
        ConstructObject(StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Pending->InitPending(InEngine, InURL);
    Pending->DemoRecDriver = NewConfiguredDriver("ini:Engine.Engine.DemoRecordingDevice");
    if (!Pending->DemoRecDriver->InitClient(Pending, Pending->URL, Pending->FailureText))
    {
        delete Pending->DemoRecDriver;
        Pending->DemoRecDriver = nullptr;
    }
    return Pending;
}

void UDemoPlayPendingLevel::Tick(float DeltaSeconds)
{
    check(DemoRecDriver);
    check(DemoRecDriver->ServerConnection);
    if (DemoRecDriver->ServerConnection->State == USOCK_Closed)
    {
        if (!FailureText.Len())
            FailureText = LocalizeError("ConnectionFailed", "Engine");
        return;
    }
    DemoRecDriver->TickReceive(DeltaSeconds);
    DemoRecDriver->TickConnections();
}

void UDemoPlayPendingLevel::NotifyReceivedText(UNetConnection* Connection, const char* Text)
{
    GLog->Logf(NAME_DevNet, "DemoPlayPendingLevel received: %s", Text);
    if (ParseCommand(Text, "USES"))
    {
        if (const FString Error = AddUsedPackage(Connection, Text); Error.Len())
            FailPlayback(Connection, Error);
    }
    else if (ParseCommand(Text, "WELCOME"))
        ReceiveWelcome(Connection, Text);
}

void UDemoPlayPendingLevel::ReceiveWelcome(UNetConnection* Connection, const char* Text)
{
    if (LoginSucceeded || FailureText.Len())
        return;
    if (const FString Error = ReadWelcomeLevel(Text, URL.Map); Error.Len())
    {
        FailPlayback(Connection, Error);
        return;
    }
    TArray<FPackageInfo>& List = Connection->PackageMap->List;
    for (int32_t i = 0; i < List.Num(); i++)
    {
        if (!HasPackage(List(i)))
        {
            const FString Missing = FString::Printf("Don't have package for demo: %s", List(i).Parent->GetName());
            GLog->Log(*Missing);
            FailPlayback(Connection, Missing);
            return;
        }
    }
    if (appStrfind(Text, "SERVERDEMO"))
    {
        auto* Demo = Cast<UDemoRecDriver>(DemoRecDriver);
        if (!Demo)
            appErrorf("Cast of %s to %s failed", DemoRecDriver->GetQualifiedName(), "DemoRecDriver");
        Demo->ThirdPerson = 1;
    }
    DemoRecDriver->Time = 0.0;
    LoginSucceeded = 1;
}

void UDemoPlayPendingLevel::FailPlayback(UNetConnection* Connection, const FString& Text)
{
    if (!FailureText.Len())
        FailureText = Text;
    Connection->State = USOCK_Closed;
}
