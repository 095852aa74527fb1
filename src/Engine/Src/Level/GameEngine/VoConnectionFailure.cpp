// A connection that failed or was lost stays explained: the failure, its reason and the
// commands that join again stay on the player's screen until the player acts (a key that the
// game takes, a line run on the console). Lines that timed out left the player in a room
// without a word of what had happened or how to go on.
#include "VoGameEnginePending.h"

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLocalizedText.h"
#include "VoPawnClasses.h"

namespace
{
// Level time that the lines stay when nothing replaces them: longer than any wait for a player.
constexpr float UNTIL_ACTED_SECONDS = 1.0e9f;
// The progress line after the failure and its reason: the commands that join again.
constexpr int32_t REJOIN_LINE = 2;
// Whether the progress lines are a failure's that waits for the player; any new lines end it.
bool GFailureHeld = false;
}

FString HostAndPort(const FTravelURL& URL)
{
    return FString::Printf("%s:%i", *URL.Host, URL.Port);
}

void ShowConnectionFailure(UGameEngine* Engine, const FString& Reason, const char* RejoinKey, const FTravelURL& URL)
{
    Engine->SetProgress(LocalizeError("ConnectionFailed", "Engine"), *Reason, UNTIL_ACTED_SECONDS);
    UClient* Client = Engine->Client;
    if (!Client || !Client->Viewports.Num() || !Client->Viewports(0)->Actor)
        return;
    Client->Viewports(0)->Actor->ProgressMessage[REJOIN_LINE] =
        FString::Printf(LocalizeProgress(RejoinKey, "Engine"), *HostAndPort(URL));
    GFailureHeld = true;
}

void ForgetHeldFailure()
{
    GFailureHeld = false;
}

void UGameEngine::PlayerActed()
{
    if (GFailureHeld)
        SetProgress("", "", 0.0f);
}
