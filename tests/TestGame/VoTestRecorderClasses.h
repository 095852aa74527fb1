// Package TestGame: actor classes whose physics and AI events record what they receive.
//
// One class below each actor class that physics treats apart (Actor, Decoration, Carcass,
// Projectile, Pawn, PlayerPawn, ZETH_Pawn, ZETH_PlayerPawn, and the route search's PathNode and
// Inventory) declares every event that physics, animation and lip sync raise, and "Touch", each as a
// native bound by name to one recording handler:
// it notes the receiver, the event, a copy of the parameters and the level's time in
// GTestEvents, writes the answer set for the event into its result, then carries out the
// reactions set for it (a new physics mode, a cleared flag or Target, the actor destroyed).
// Each class has the state "EventsOff", in which the probe events of physics (HitWall, Falling,
// Landed, Touch, EndedRotation, MayFall, SpecialHandling) are disabled.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "VoActor.h"
#include "VoClassSchema.h"
#include "VoDialogEvents.h"
#include "VoDocumentEvents.h"
#include "VoGameplayClasses.h"
#include "VoItemClasses.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"

// The recording classes: R(Arg, Class, Super), Arg passed through.
#define VO_RECORDING_CLASSES(R, Arg)                                                                           \
    R(Arg, ARecordingActor, AActor)                                                                            \
    R(Arg, ARecordingDecoration, ADecoration)                                                                  \
    R(Arg, ARecordingCarcass, ACarcass)                                                                        \
    R(Arg, ARecordingProjectile, AProjectile)                                                                  \
    R(Arg, ARecordingPawn, APawn)                                                                              \
    R(Arg, ARecordingPlayerPawn, APlayerPawn)                                                                  \
    R(Arg, ARecordingZethPawn, AZETH_Pawn)                                                                     \
    R(Arg, ARecordingZethPlayer, AZETH_PlayerPawn)                                                             \
    R(Arg, ARecordingNavPoint, APathNode)                                                                      \
    R(Arg, ARecordingInventory, AInventory)

#define VO_DECLARE_RECORDING_CLASS(Arg, TClass, TSuper) VO_DECLARE_PLAIN_CLASS(TClass, TSuper)
VO_RECORDING_CLASSES(VO_DECLARE_RECORDING_CLASS, _)
#undef VO_DECLARE_RECORDING_CLASS
// The package's class list entry of a recording class.
#define VO_RECORDING_CLASS_ENTRY(C, TClass, TSuper) C(TClass, TSuper, 0, UObject, System, Default)

// The dialog-input class of the tests: every event the dialog engine sends it is a recording
// native, answered as a test sets it.
VO_DECLARE_PLAIN_CLASS(ARecordingDialogInput, AZETH_DialogInput)
#define VO_RECORDING_DIALOG_INPUT_FUNCTION(F, Event, TParms) F(ARecordingDialogInput, Event, 0, FUNC_Native, TParms)
#define VO_RECORDING_DIALOG_INPUT_FUNCTIONS(F) VO_DIALOG_INPUT_EVENTS(VO_RECORDING_DIALOG_INPUT_FUNCTION, F)

// The conversation actor of the tests: every event a conversation entry turns into is a
// recording native.
VO_DECLARE_PLAIN_CLASS(ARecordingConversation, AZETH_Dialog)
#define VO_RECORDING_CONVERSATION_FUNCTION(F, Event, TParms) F(ARecordingConversation, Event, 0, FUNC_Native, TParms)
#define VO_RECORDING_CONVERSATION_FUNCTIONS(F) VO_DIALOG_CONVERSATION_EVENTS(VO_RECORDING_CONVERSATION_FUNCTION, F)

// The player's HUD of the tests: the dialog playback's letterbox question and subtitles.
VO_DECLARE_PLAIN_CLASS(ARecordingHUD, AHUD)
#define VO_RECORDING_HUD_FUNCTION(F, Event, TParms) F(ARecordingHUD, Event, 0, FUNC_Native, TParms)
#define VO_RECORDING_HUD_FUNCTIONS(F) VO_DIALOG_HUD_EVENTS(VO_RECORDING_HUD_FUNCTION, F)

// The document viewer of the tests: every layout command and found document is a recording native.
VO_DECLARE_PLAIN_CLASS(ARecordingDocument, AZETH_Document)
#define VO_RECORDING_DOCUMENT_FUNCTION(F, Event, TParms) F(ARecordingDocument, Event, 0, FUNC_Native, TParms)
#define VO_RECORDING_DOCUMENT_FUNCTIONS(F) VO_DOCUMENT_EVENTS(VO_RECORDING_DOCUMENT_FUNCTION, F)

// The game's HUD of the tests: the saved-game list's entries and load requests.
VO_DECLARE_PLAIN_CLASS(ARecordingZethHud, AZETH_Hud)
#define VO_RECORDING_SAVE_LIST_FUNCTION(F, Event, TParms) F(ARecordingZethHud, Event, 0, FUNC_Native, TParms)
#define VO_RECORDING_SAVE_LIST_FUNCTIONS(F) VO_SAVE_LIST_EVENTS(VO_RECORDING_SAVE_LIST_FUNCTION, F)

// The recorded events of one class: E(Arg, Class, Event, Parms), Arg passed through.
#define VO_RECORDED_EVENTS(E, Arg, TClass)                                                                     \
    E(Arg, TClass, Touch, FActorEventParms)                                                                    \
    E(Arg, TClass, PostTouch, FActorEventParms)                                                                \
    E(Arg, TClass, EndedRotation, FNoEventParms)                                                               \
    E(Arg, TClass, HitWall, FHitWallParms)                                                                 \
    E(Arg, TClass, Falling, FNoEventParms)                                                                     \
    E(Arg, TClass, Landed, FLandedParms)                                                                   \
    E(Arg, TClass, MayFall, FNoEventParms)                                                                     \
    E(Arg, TClass, FellOutOfWorld, FNoEventParms)                                                              \
    E(Arg, TClass, ChangePhysics, FChangePhysicsParms)                                                     \
    E(Arg, TClass, InterpolateEnd, FActorEventParms)                                                           \
    E(Arg, TClass, AlterDestination, FNoEventParms)                                                            \
    E(Arg, TClass, LongFall, FNoEventParms)                                                                    \
    E(Arg, TClass, SpecialCost, FSpecialCostParms)                                                         \
    E(Arg, TClass, SpecialHandling, FSpecialHandlingParms)                                                 \
    E(Arg, TClass, BotDesireability, FBotDesireabilityParms)                                                  \
    E(Arg, TClass, Y3DAnimEnd, FY3DAnimEndParms)                                                              \
    E(Arg, TClass, Y3DSpeechEvent, FY3DSpeechEventParms)                                                      \
    E(Arg, TClass, UpdateHeadAnimation, FNoEventParms)                                                         \
    E(Arg, TClass, PlaySpeech, FDialogPlaySpeechParms)                                                         \
    E(Arg, TClass, PlayDialogAnim, FDialogPlayAnimParms)                                                       \
    E(Arg, TClass, GetSpeakerActor, FDialogGetSpeakerParms)                                                    \
    E(Arg, TClass, IsActorAnEnemy, FDialogAskActorParms)                                                       \
    E(Arg, TClass, PlayFoleySound, FDialogFoleyParms)

// The events that only the recording player pawn records, the lines the client shows it among
// them: E(Arg, Class, Event, Parms).
#define VO_RECORDED_PLAYER_EVENTS(E, Arg) E(Arg, ARecordingPlayerPawn, ClientMessage, FClientMessageParms)

// The script functions of the recording classes, as F(Class, Name, NativeNumber, FunctionFlags, Parms).
#define VO_RECORDING_FUNCTION_ENTRY(F, TClass, Event, TParms) F(TClass, Event, 0, FUNC_Native, TParms)
#define VO_RECORDING_CLASS_FUNCTIONS(F, TClass, TSuper) VO_RECORDED_EVENTS(VO_RECORDING_FUNCTION_ENTRY, F, TClass)
#define VO_RECORDING_FUNCTIONS(F)                                                                              \
    VO_RECORDING_CLASSES(VO_RECORDING_CLASS_FUNCTIONS, F)                                                      \
    VO_RECORDED_PLAYER_EVENTS(VO_RECORDING_FUNCTION_ENTRY, F)

// The state of every recording class that disables the physics probe events.
inline constexpr const char RECORDING_EVENTS_OFF[] = "EventsOff";
// A state of every recording class that does nothing, for the dialog's "Frozen" speakers.
inline constexpr const char RECORDING_FROZEN[] = "Frozen";
// The probe events that state disables.
inline constexpr EName RECORDING_PROBES[] = {NAME_HitWall, NAME_Falling, NAME_Landed, NAME_Touch,
                                             NAME_EndedRotation, NAME_MayFall, NAME_SpecialHandling};

// One event as a recording class received it.
struct FRecordedEvent
{
    AActor* Receiver = nullptr;
    FName Event;
    float Time = 0.0f;             // the level's TimeSeconds
    UFunction* Function = nullptr; // whose parameters Parms holds
    std::vector<uint8_t> Parms;    // the parameters as the event received them
    std::vector<std::string> Texts; // the string parameters' texts, which Parms cannot keep

    // A parameter by name, of the C++ type of its property.
    template<class T> T Parm(const char* Name) const
    {
        T Value{};
        if (const UProperty* Property = FindParm(Name))
            appMemcpy(&Value, Parms.data() + Property->Offset, sizeof(T));
        return Value;
    }
    // "Receiver Event", with " Other" for the first actor parameter that is set.
    std::string Text() const;

private:
    const UProperty* FindParm(const char* Name) const;
};

// What a recorded event does after it is noted: each field that is set applies. Receiver None
// reacts for every receiver.
struct FEventReaction
{
    FName Event;
    AActor* Receiver = nullptr;
    int32_t NewPhysics = -1;   // SetPhysics with this mode
    FName ClearFlag;           // a bool property of the receiver cleared (e.g. bCollideWorld)
    bool bClearTarget = false;
    bool bDestroy = false;     // the level destroys the receiver
};

// The answer an event writes into its result: the member its result's kind reads (ints and
// bools Int, floats Float, actors Actor). Events without an answer leave their result zero.
struct FEventAnswer
{
    int32_t Int = 0;
    float Float = 0.0f;
    AActor* Actor = nullptr;
};

class FTestEvents
{
public:
    std::vector<FRecordedEvent> Records;

    // Forgets records, answers and reactions.
    void Reset();
    void Answer(FName Event, const FEventAnswer& Answer);
    void React(const FEventReaction& Reaction) { Reactions.push_back(Reaction); }
    // Runs anything else a test needs done when Receiver receives the event.
    void Hook(FName Event, AActor* Receiver, std::function<void()> Run) { Hooks.push_back({Event, Receiver, Run}); }
    // "GetSpeakerActor" answers the actor set for the speaker code, none for another code.
    void SpeakAs(FName SpeakerCode, AActor* Actor) { Speakers.push_back({SpeakerCode, Actor}); }

    // The records of one event (of one receiver when given).
    std::vector<FRecordedEvent> Of(FName Event, const AActor* Receiver = nullptr) const;
    // Every record's Text, in order.
    std::vector<std::string> Texts() const;

    // Notes the event that Context received (the recording natives' common handler).
    void Record(UObject* Context, FFrame& Stack, void* Result, FName Event);

private:
    struct FNamedAnswer
    {
        FName Event;
        FEventAnswer Answer;
    };
    std::vector<FNamedAnswer> Answers;
    std::vector<FEventReaction> Reactions;
    struct FSpeaker
    {
        FName Code;
        AActor* Actor;
    };
    std::vector<FSpeaker> Speakers;
    struct FHook
    {
        FName Event;
        AActor* Receiver;
        std::function<void()> Run;
    };
    std::vector<FHook> Hooks;

    void WriteAnswer(UFunction* Function, FName Event, void* Result) const;
    AActor* SpeakerOf(const FRecordedEvent& Record) const;
    void RunReactions(AActor* Receiver, FName Event) const;
};

extern FTestEvents GTestEvents;

// Sends the actor into "EventsOff" and enables again every probe event but those given; with
// none given, all seven physics probes stay disabled.
void DisableRecordedEvents(AActor* Actor, std::initializer_list<EName> Events = {});
