// Package TestGame: the speaking actors of the dialog scene that the harness runs (map M01Talk).
// Kept apart from the package's other lists as the links' are (VoTestLinkClasses.h).
//
// Every dialog event they receive is a native that goes through the recorder, which logs it
// ("Harness event: <time> <receiver> <event>(<parameters>)", VoTestEventLog.h), so
// that a run's log shows what the dialog engine said and when:
// - TestTalkPawn (a game pawn) and TestTalkPlayer (the level's player) speak: a dialog
//   animation becomes their AnimSequence, which the state log shows; the player answers
//   GetSpeakerActor with the level's pawn carrying the speaker code (the first in the actor
//   list), None when there is none. Both have a state "Frozen" whose code does nothing.
// - TestTalkHud: the player's HUD, each subtitle logged; its letterbox is off, without a line.
// - TestTalkInput: the level's dialog-input actor; its conditions and events answer no without a
//   line, and its state "Listening" hands the dialog engine the level's DeltaTime once a tick
//   (DialogTick).
// - TestHailer: its state "Hailing" sleeps a second and starts a hail of the speaker SLK:
//   StartDialog("HAL", None, 'SLK', None).
// - TestKiller: its state "Killing" sleeps three seconds and sets Victim's Health to 0.
// - TestConversation: its state "Conversing" plays the entries 1 to 4 of section "Talk" of its
//   conversation file (PlayDialogLine), one every half second from half a second on.
#pragma once

#include "VoGameplayClasses.h"
#include "VoTestGameClasses.h"
#include "VoTestRecorderClasses.h"

VO_DECLARE_PLAIN_CLASS(ATestTalkPawn, AZETH_Pawn)
VO_DECLARE_PLAIN_CLASS(ATestTalkPlayer, AZETH_PlayerPawn)
VO_DECLARE_PLAIN_CLASS(ATestTalkHud, AHUD)
VO_DECLARE_PLAIN_CLASS(ATestTalkInput, AZETH_DialogInput)
VO_DECLARE_PLAIN_CLASS(ATestHailer, AActor)
VO_DECLARE_PLAIN_CLASS(ATestConversation, AZETH_Dialog)

#define VO_PROPERTIES_ATestKiller(V, B, BOOLS) V(Object, APawn, Victim, 1, 0, N)

class ATestKiller : public AActor
{
    DECLARE_CLASS(ATestKiller, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestKiller)
};
VO_CLASS_SCHEMA(ATestKiller)

inline constexpr const char TEST_TALK_FROZEN[] = "Frozen";
inline constexpr const char TEST_TALK_SECTION[] = "Talk";
inline constexpr int32_t TEST_TALK_ENTRIES = 3;

// The classes, as VO_TESTGAME_CLASSES lists them.
#define VO_TESTGAME_TALK_CLASSES(C)                                                                            \
    C(ATestTalkPawn, AZETH_Pawn, 0, UObject, System, Default)                                                  \
    C(ATestTalkPlayer, AZETH_PlayerPawn, 0, UObject, System, Default)                                          \
    C(ATestTalkHud, AHUD, 0, UObject, System, Default)                                                         \
    C(ATestTalkInput, AZETH_DialogInput, 0, UObject, System, Default)                                          \
    C(ATestHailer, AActor, 0, UObject, System, Default)                                                        \
    C(ATestKiller, AActor, 0, UObject, System, Default)                                                        \
    C(ATestConversation, AZETH_Dialog, 0, UObject, System, Default)

// The logged events: E(Arg, Class, Event, Parms), Arg passed through.
#define VO_TALK_SPEAKER_EVENTS(E, Arg, TClass)                                                                 \
    E(Arg, TClass, PlaySpeech, FDialogPlaySpeechParms)                                                         \
    E(Arg, TClass, PlayDialogAnim, FDialogPlayAnimParms)                                                       \
    E(Arg, TClass, IsActorAnEnemy, FDialogAskActorParms)                                                       \
    E(Arg, TClass, PlayFoleySound, FDialogFoleyParms)
#define VO_TALK_LOGGED_EVENTS(E, Arg)                                                                          \
    VO_TALK_SPEAKER_EVENTS(E, Arg, ATestTalkPawn)                                                              \
    VO_TALK_SPEAKER_EVENTS(E, Arg, ATestTalkPlayer)                                                            \
    E(Arg, ATestTalkPlayer, GetSpeakerActor, FDialogGetSpeakerParms)                                           \
    E(Arg, ATestTalkHud, HudText, FDialogHudTextParms)                                                         \
    E(Arg, ATestConversation, TimePassed, FDialogAskSecondsParms)                                              \
    E(Arg, ATestConversation, TouchingClass, FDialogAskNameParms)                                              \
    E(Arg, ATestConversation, HasAmmo, FDialogHasAmmoParms)                                                    \
    E(Arg, ATestConversation, HasItem, FDialogAskNameParms)                                                    \
    E(Arg, ATestConversation, SwitchSection, FDialogDoSpecialEventParms)                                       \
    E(Arg, ATestConversation, BeamDown, FDialogDoSpecialEventParms)                                            \
    E(Arg, ATestConversation, SetSpeaker, FDialogDoEventParms)                                                 \
    E(Arg, ATestConversation, DisplayText, FDialogDoSpecialEventParms)                                         \
    E(Arg, ATestConversation, Pause, FDialogSecondsParms)                                                      \
    E(Arg, ATestConversation, SetPauseDelay, FDialogSecondsParms)                                              \
    E(Arg, ATestConversation, SendEvent, FDialogDoEventParms)                                                  \
    E(Arg, ATestConversation, TalkSound, FDialogTalkSoundParms)                                                \
    E(Arg, ATestConversation, DialogCompleted, FNoEventParms)

// The dialog-input actor's events and the HUD's letterbox question, asked every tick: script
// functions with empty bodies, which answer no.
#define VO_TALK_INPUT_FUNCTION(F, Event, TParms) F(ATestTalkInput, Event, 0, 0, TParms)

// Their script functions, as VO_TESTGAME_FUNCTIONS lists them.
#define VO_TESTGAME_TALK_FUNCTIONS(F)                                                                          \
    VO_TALK_LOGGED_EVENTS(VO_RECORDING_FUNCTION_ENTRY, F)                                                      \
    VO_DIALOG_INPUT_EVENTS(VO_TALK_INPUT_FUNCTION, F)                                                          \
    F(ATestTalkHud, IsLetterBoxOn, 0, 0, FDialogAskParms)                                                      \
    F(ATestTalkInput, TickSeconds, 0, FUNC_Native, FTestFloatResultParms)                                      \
    F(ATestKiller, KillVictim, 0, FUNC_Native, FNoEventParms)
