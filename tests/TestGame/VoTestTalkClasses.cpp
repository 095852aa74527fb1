#include "VoTestTalkClasses.h"

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoLevel.h"
#include "VoScript.h"
#include "VoStack.h"
#include "VoTestEventLog.h"
#include "VoZoneClasses.h"

#define VO_IMPLEMENT_TESTGAME_TALK_CLASS(...) VO_IMPLEMENT_CLASS(GTestGamePackage, __VA_ARGS__)
VO_TESTGAME_TALK_CLASSES(VO_IMPLEMENT_TESTGAME_TALK_CLASS)

namespace
{
// The level's pawn that carries the speaker code, None when no pawn does.
APawn* PawnSpeaking(ULevel* Level, FName SpeakerCode)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        auto* Pawn = Cast<APawn>(Level->Actors(i));
        if (Pawn && !Pawn->bDeleteMe && appStricmp(*Pawn->Speaker_Tag, *SpeakerCode) == 0)
            return Pawn;
    }
    return nullptr;
}

// The event in the log, and the reaction of the scene's actors: a dialog animation becomes the
// speaker's AnimSequence, and the player names the speaker of a code.
void LogTalkEvent(UObject* Context, FFrame& Stack, void* Result, FName Event)
{
    const FRecordedEvent Record = RecordAndLog(Context, Stack, Result, Event);
    auto* Receiver = static_cast<AActor*>(Context);
    if (Event == FName("PlayDialogAnim"))
        Receiver->AnimSequence = Record.Parm<FName>("AnimName");
    else if (Event == FName("GetSpeakerActor") && Result && Receiver->XLevel)
        *static_cast<APawn**>(Result) = PawnSpeaking(Receiver->XLevel, Record.Parm<FName>("SpeakerCode"));
}
}

#define VO_IMPLEMENT_TALK_NATIVE(Unused, TClass, Event, TParms)                                                \
    VO_IMPLEMENT_NATIVE("TestGame", TClass, Event, -1)                                                         \
    {                                                                                                          \
        LogTalkEvent(Context, Stack, Result, FName(#Event));                                                   \
    }
VO_TALK_LOGGED_EVENTS(VO_IMPLEMENT_TALK_NATIVE, _)

VO_IMPLEMENT_NATIVE("TestGame", ATestTalkInput, TickSeconds, -1)
{
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<AActor*>(Context)->Level->DeltaTime;
}

VO_IMPLEMENT_NATIVE("TestGame", ATestKiller, KillVictim, -1)
{
    P_FINISH;
    if (APawn* Victim = static_cast<ATestKiller*>(Context)->Victim)
        Victim->Health = 0;
}
