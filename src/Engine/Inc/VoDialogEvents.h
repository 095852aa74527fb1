// The parameter records of the script events that the dialog engine sends to the level's
// dialog-input actor: the keyword conditions, each answering yes or no, and a line's events.
// The game's script class declares every event with these parameters in this order.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoSound.h"

// The answer of a condition: a bool result.
#define VO_DIALOG_BOOL_RESULT(B, BOOLS) BOOLS(B(ReturnValue, CPF_Parm | CPF_OutParm | CPF_ReturnParm))

// Conditions without arguments: "AlarmTriggered", "Poisoned", ...
struct FDialogAskParms
{
#define VO_PROPERTIES_FDialogAskParms(V, B, BOOLS) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskParms)

// Conditions on a number: "ObjectiveCompleted", "LowShield", "LowHealth", "RescuedMoreThan".
struct FDialogAskIntParms
{
#define VO_PROPERTIES_FDialogAskIntParms(V, B, BOOLS) V(Int, _, Number, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskIntParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskIntParms)

// "TimePassed": two numbers.
struct FDialogAskTwoIntsParms
{
#define VO_PROPERTIES_FDialogAskTwoIntsParms(V, B, BOOLS)                                                      \
    V(Int, _, First, 1, CPF_Parm, N) V(Int, _, Second, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskTwoIntsParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskTwoIntsParms)

// Conditions on a name: "TagExists", "HasItem", "ItemReady", "UsingItem".
struct FDialogAskNameParms
{
#define VO_PROPERTIES_FDialogAskNameParms(V, B, BOOLS) V(Name, _, Item, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskNameParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskNameParms)

// Conditions on a text: "IsPlayer", "SpecialCondition", "PlayerInPlace".
struct FDialogAskTextParms
{
#define VO_PROPERTIES_FDialogAskTextParms(V, B, BOOLS) V(Str, _, Text, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskTextParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskTextParms)

// Conditions on the actor tested: "PlayerFaceEnemy", "EnemyIsIntelligent".
struct FDialogAskActorParms
{
#define VO_PROPERTIES_FDialogAskActorParms(V, B, BOOLS) V(Object, AActor, Other, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskActorParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskActorParms)

// "EnemyIsA": the actor and a class name.
struct FDialogAskActorNameParms
{
#define VO_PROPERTIES_FDialogAskActorNameParms(V, B, BOOLS)                                                    \
    V(Object, AActor, Other, 1, CPF_Parm, N) V(Name, _, ClassName, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskActorNameParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskActorNameParms)

// "FriendClose": the actor and a distance.
struct FDialogAskActorFloatParms
{
#define VO_PROPERTIES_FDialogAskActorFloatParms(V, B, BOOLS)                                                   \
    V(Object, AActor, Other, 1, CPF_Parm, N) V(Float, _, Distance, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskActorFloatParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskActorFloatParms)

// "LowAmmo": an ammunition name (None for any) and an amount.
struct FDialogLowAmmoParms
{
#define VO_PROPERTIES_FDialogLowAmmoParms(V, B, BOOLS)                                                         \
    V(Name, _, AmmoName, 1, CPF_Parm, N) V(Float, _, Amount, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogLowAmmoParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogLowAmmoParms)

// "OpsLevel": a text (empty for any) and a phase.
struct FDialogOpsLevelParms
{
#define VO_PROPERTIES_FDialogOpsLevelParms(V, B, BOOLS)                                                        \
    V(Str, _, Text, 1, CPF_Parm, N) V(Int, _, Phase, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogOpsLevelParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogOpsLevelParms)

// A line's events: "DoEvent" with a name, "DoSpecialEvent" with a text.
struct FDialogDoEventParms
{
#define VO_PROPERTIES_FDialogDoEventParms(V, B, BOOLS) V(Name, _, EventName, 1, CPF_Parm, N)
    VO_PROPERTIES_FDialogDoEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogDoEventParms)

struct FDialogDoSpecialEventParms
{
#define VO_PROPERTIES_FDialogDoSpecialEventParms(V, B, BOOLS) V(Str, _, Text, 1, CPF_Parm, N)
    VO_PROPERTIES_FDialogDoSpecialEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogDoSpecialEventParms)

// "PawnSurrenderOrPray": whether a pawn gives up instead of fighting, which the bark tick asks
// before the barks of a pawn at peace.
struct FDialogAskPawnParms
{
#define VO_PROPERTIES_FDialogAskPawnParms(V, B, BOOLS) V(Object, APawn, Other, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskPawnParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskPawnParms)

// Every event, as E(Arg, Event, Parms), Arg passed through: what the test package declares on
// its dialog-input class, in one list with the engine's calls.
#define VO_DIALOG_INPUT_EVENTS(E, Arg)                                                                         \
    E(Arg, ObjectiveCompleted, FDialogAskIntParms)                                                             \
    E(Arg, PlayerFaceEnemy, FDialogAskActorParms)                                                              \
    E(Arg, EnemyIsA, FDialogAskActorNameParms)                                                                 \
    E(Arg, EnemyIsIntelligent, FDialogAskActorParms)                                                           \
    E(Arg, FriendClose, FDialogAskActorFloatParms)                                                             \
    E(Arg, AlarmTriggered, FDialogAskParms)                                                                    \
    E(Arg, TurretTriggered, FDialogAskParms)                                                                   \
    E(Arg, TagExists, FDialogAskNameParms)                                                                     \
    E(Arg, IsPlayer, FDialogAskTextParms)                                                                      \
    E(Arg, LowAmmo, FDialogLowAmmoParms)                                                                       \
    E(Arg, OpsLevel, FDialogOpsLevelParms)                                                                     \
    E(Arg, LowShield, FDialogAskIntParms)                                                                      \
    E(Arg, Poisoned, FDialogAskParms)                                                                          \
    E(Arg, LowHealth, FDialogAskIntParms)                                                                      \
    E(Arg, RescuedMoreThan, FDialogAskIntParms)                                                                \
    E(Arg, SpecialCondition, FDialogAskTextParms)                                                              \
    E(Arg, PlayerInPlace, FDialogAskTextParms)                                                                 \
    E(Arg, CommunicationBlocked, FDialogAskParms)                                                              \
    E(Arg, CloseToVellanSurvivor, FDialogAskParms)                                                             \
    E(Arg, HasItem, FDialogAskNameParms)                                                                       \
    E(Arg, ItemReady, FDialogAskNameParms)                                                                     \
    E(Arg, UsingItem, FDialogAskNameParms)                                                                     \
    E(Arg, InBeamDownZone, FDialogAskParms)                                                                    \
    E(Arg, TimePassed, FDialogAskTwoIntsParms)                                                                 \
    E(Arg, CanBeamDownItems, FDialogAskParms)                                                                  \
    E(Arg, PlayerHoldingWeapon, FDialogAskParms)                                                               \
    E(Arg, DoEvent, FDialogDoEventParms)                                                                       \
    E(Arg, DoSpecialEvent, FDialogDoSpecialEventParms)                                                         \
    E(Arg, PawnSurrenderOrPray, FDialogAskPawnParms)

// The playback's events. "GetSpeakerActor" of the player: the actor that speaks a line of a
// speaker code, asked with the line's tag and whether its camera shot forces the choice.
struct FDialogGetSpeakerParms
{
#define VO_PROPERTIES_FDialogGetSpeakerParms(V, B, BOOLS)                                                      \
    V(Name, _, SpeakerCode, 1, CPF_Parm, N) V(Name, _, Tag, 1, CPF_Parm, N) BOOLS(B(bCameraForced, CPF_Parm))  \
    V(Object, AActor, ReturnValue, 1, CPF_Parm | CPF_OutParm | CPF_ReturnParm, N)
    VO_PROPERTIES_FDialogGetSpeakerParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogGetSpeakerParms)

// "PlaySpeech" of the speaker: the line's sound with its loudness.
struct FDialogPlaySpeechParms
{
#define VO_PROPERTIES_FDialogPlaySpeechParms(V, B, BOOLS)                                                      \
    V(Object, USound, Sound, 1, CPF_Parm, N) V(Float, _, Loudness, 1, CPF_Parm, N)                             \
    BOOLS(B(bHudLine, CPF_Parm)) BOOLS(B(bForcedCamera, CPF_Parm))
    VO_PROPERTIES_FDialogPlaySpeechParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogPlaySpeechParms)

// "HudText" of the player's HUD: a subtitle.
struct FDialogHudTextParms
{
#define VO_PROPERTIES_FDialogHudTextParms(V, B, BOOLS)                                                         \
    V(Str, _, Text, 1, CPF_Parm, N) V(Float, _, Duration, 1, CPF_Parm, N) V(Name, _, SpeakerCode, 1, CPF_Parm, N) \
    V(Object, AActor, Speaker, 1, CPF_Parm, N)
    VO_PROPERTIES_FDialogHudTextParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogHudTextParms)

// "PlayDialogAnim" of a speaker or listener.
struct FDialogPlayAnimParms
{
#define VO_PROPERTIES_FDialogPlayAnimParms(V, B, BOOLS)                                                        \
    V(Name, _, AnimName, 1, CPF_Parm, N) V(Float, _, Rate, 1, CPF_Parm, N) V(Float, _, TweenTime, 1, CPF_Parm, N)
    VO_PROPERTIES_FDialogPlayAnimParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogPlayAnimParms)

// The events a speaking actor declares, and those of the player's HUD ("IsLetterBoxOn"
// answers with FDialogAskParms), as E(Arg, Event, Parms).
#define VO_DIALOG_SPEAKER_EVENTS(E, Arg)                                                                       \
    E(Arg, PlaySpeech, FDialogPlaySpeechParms)                                                                 \
    E(Arg, PlayDialogAnim, FDialogPlayAnimParms)
#define VO_DIALOG_HUD_EVENTS(E, Arg)                                                                           \
    E(Arg, IsLetterBoxOn, FDialogAskParms)                                                                     \
    E(Arg, HudText, FDialogHudTextParms)

// The events a barking pawn declares: "IsActorAnEnemy" with the pawn's new enemy (answered
// with FDialogAskActorParms), and "PlayFoleySound", whose first parameter is the sound's kind,
// the byte 15 for the grunt of a pawn hurt without a "PAN" line; the bark tick zeroes the rest
// of whatever parameters the game's class declares.
inline constexpr uint8_t DIALOG_PAIN_FOLEY = 15;
struct FDialogFoleyParms
{
#define VO_PROPERTIES_FDialogFoleyParms(V, B, BOOLS) V(Byte, _, Kind, 1, CPF_Parm, N)
    VO_PROPERTIES_FDialogFoleyParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogFoleyParms)

// The conversation actor's events: the tests of a "CHECKIF" entry and what an entry turns into.
struct FDialogAskSecondsParms
{
#define VO_PROPERTIES_FDialogAskSecondsParms(V, B, BOOLS) V(Float, _, Seconds, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogAskSecondsParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogAskSecondsParms)

struct FDialogHasAmmoParms
{
#define VO_PROPERTIES_FDialogHasAmmoParms(V, B, BOOLS)                                                         \
    V(Float, _, Amount, 1, CPF_Parm, N) V(Name, _, Item, 1, CPF_Parm, N) VO_DIALOG_BOOL_RESULT(B, BOOLS)
    VO_PROPERTIES_FDialogHasAmmoParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogHasAmmoParms)

struct FDialogSecondsParms
{
#define VO_PROPERTIES_FDialogSecondsParms(V, B, BOOLS) V(Float, _, Seconds, 1, CPF_Parm, N)
    VO_PROPERTIES_FDialogSecondsParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogSecondsParms)

struct FDialogTalkSoundParms
{
#define VO_PROPERTIES_FDialogTalkSoundParms(V, B, BOOLS) V(Str, _, Sound, 1, CPF_Parm, N) BOOLS(B(bDelay, CPF_Parm))
    VO_PROPERTIES_FDialogTalkSoundParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDialogTalkSoundParms)

// Texts go as FDialogDoSpecialEventParms, names as FDialogDoEventParms.
#define VO_DIALOG_CONVERSATION_EVENTS(E, Arg)                                                                  \
    E(Arg, TimePassed, FDialogAskSecondsParms)                                                                 \
    E(Arg, TouchingClass, FDialogAskNameParms)                                                                 \
    E(Arg, HasAmmo, FDialogHasAmmoParms)                                                                       \
    E(Arg, HasItem, FDialogAskNameParms)                                                                       \
    E(Arg, SwitchSection, FDialogDoSpecialEventParms)                                                          \
    E(Arg, BeamDown, FDialogDoSpecialEventParms)                                                               \
    E(Arg, SetSpeaker, FDialogDoEventParms)                                                                    \
    E(Arg, DisplayText, FDialogDoSpecialEventParms)                                                            \
    E(Arg, Pause, FDialogSecondsParms)                                                                         \
    E(Arg, SetPauseDelay, FDialogSecondsParms)                                                                 \
    E(Arg, SendEvent, FDialogDoEventParms)                                                                     \
    E(Arg, TalkSound, FDialogTalkSoundParms)                                                                   \
    E(Arg, DialogCompleted, FNoEventParms)
