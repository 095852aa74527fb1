/*
 * Binds every recorded event of the recording classes to a native that passes the call to the
 * global GTestEvents. Record copies the call's parameters, appends an entry, writes the result and
 * then runs hooks and reactions, in that order. Tests set answers, speakers, hooks and reactions
 * beforehand and read the entries back through Of, Texts or Parm. All of this state is global, so
 * it carries over from one test to the next until Reset.
 */
#include "VoTestRecorderClasses.h"

#include "VoTestLinkClasses.h"

#include <alloca.h>

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"
#include "VoScript.h"
#include "VoStack.h"

extern char GTestGamePackage[];

FTestEvents GTestEvents;

// Every (class, event) pair binds by name to a native that hands the event to the recorder.
#define VO_IMPLEMENT_RECORDING_NATIVE(Unused, TClass, Event, TParms)                                           \
    VO_IMPLEMENT_NATIVE("TestGame", TClass, Event, -1)                                                         \
    {                                                                                                          \
        GTestEvents.Record(Context, Stack, Result, FName(#Event));                                             \
    }
// VO_RECORDING_CLASSES passes a superclass with each class; this macro takes it only to match that
// shape.
#define VO_IMPLEMENT_RECORDING_CLASS_NATIVES(Unused, TClass, TSuper)                                           \
    VO_RECORDED_EVENTS(VO_IMPLEMENT_RECORDING_NATIVE, _, TClass)
// Ten classes times the 23 events of VO_RECORDED_EVENTS, so 230 natives; an event added to that
// list gets its native here for every class.
VO_RECORDING_CLASSES(VO_IMPLEMENT_RECORDING_CLASS_NATIVES, _)
VO_RECORDED_PLAYER_EVENTS(VO_IMPLEMENT_RECORDING_NATIVE, _)
VO_RECORDED_LINK_EVENTS(VO_IMPLEMENT_RECORDING_NATIVE, _)
#define VO_IMPLEMENT_DIALOG_INPUT_NATIVE(Unused, Event, TParms)                                                \
    VO_IMPLEMENT_RECORDING_NATIVE(_, ARecordingDialogInput, Event, TParms)
VO_DIALOG_INPUT_EVENTS(VO_IMPLEMENT_DIALOG_INPUT_NATIVE, _)
#define VO_IMPLEMENT_CONVERSATION_NATIVE(Unused, Event, TParms)                                               \
    VO_IMPLEMENT_RECORDING_NATIVE(_, ARecordingConversation, Event, TParms)
VO_DIALOG_CONVERSATION_EVENTS(VO_IMPLEMENT_CONVERSATION_NATIVE, _)
#define VO_IMPLEMENT_HUD_NATIVE(Unused, Event, TParms) VO_IMPLEMENT_RECORDING_NATIVE(_, ARecordingHUD, Event, TParms)
VO_DIALOG_HUD_EVENTS(VO_IMPLEMENT_HUD_NATIVE, _)
#define VO_IMPLEMENT_DOCUMENT_NATIVE(Unused, Event, TParms)                                                    \
    VO_IMPLEMENT_RECORDING_NATIVE(_, ARecordingDocument, Event, TParms)
VO_DOCUMENT_EVENTS(VO_IMPLEMENT_DOCUMENT_NATIVE, _)
#define VO_IMPLEMENT_SAVE_LIST_NATIVE(Unused, Event, TParms)                                                   \
    VO_IMPLEMENT_RECORDING_NATIVE(_, ARecordingZethHud, Event, TParms)
VO_SAVE_LIST_EVENTS(VO_IMPLEMENT_SAVE_LIST_NATIVE, _)

namespace
{
bool IsParameter(const UProperty* Property)
{
    // A return value is flagged as a parameter too, but it has no argument to read or record, so
    // it is excluded.
    return (Property->PropertyFlags & CPF_Parm) && !(Property->PropertyFlags & CPF_ReturnParm);
}

UProperty* ReturnValueOf(UFunction* Function)
{
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        auto* Property = Cast<UProperty>(Field);
        if (Property && (Property->PropertyFlags & CPF_ReturnParm))
            return Property;
    }
    return nullptr;
}
}

// Matches names without regard to case. Null for an unknown name or a record without a function,
// on which Parm returns a zero value.
const UProperty* FRecordedEvent::FindParm(const char* Name) const
{
    for (UField* Field = Function ? Function->Children : nullptr; Field; Field = Field->Next)
    {
        auto* Property = Cast<UProperty>(Field);
        if (Property && IsParameter(Property) && appStricmp(Property->GetName(), Name) == 0)
            return Property;
    }
    return nullptr;
}

std::string FRecordedEvent::Text() const
{
    std::string Result = std::string(Receiver ? Receiver->GetName() : "None") + " " + *Event;
    for (UField* Field = Function ? Function->Children : nullptr; Field; Field = Field->Next)
    {
        auto* Property = Cast<UObjectProperty>(Field);
        if (!Property || !IsParameter(Property))
            continue;
        UObject* Other = nullptr;
        // Parms is a plain byte buffer, so the pointer is copied out rather than read in place. It
        // is followed to get the name, so the actor must still exist when Text is called.
        appMemcpy(&Other, Parms.data() + Property->Offset, sizeof(Other));
        if (Other)
            return Result + " " + Other->GetName();
    }
    return Result;
}

void FTestEvents::Reset()
{
    Records.clear();
    Answers.clear();
    Reactions.clear();
    Speakers.clear();
    Hooks.clear();
}

// Keeps one answer per event, whatever the receiver. A second call replaces the whole struct:
// after Int 1, an answer with only Float set puts Int back to 0.
void FTestEvents::Answer(FName Event, const FEventAnswer& Answer)
{
    for (FNamedAnswer& Named : Answers)
    {
        if (Named.Event == Event)
        {
            Named.Answer = Answer;
            return;
        }
    }
    Answers.push_back({Event, Answer});
}

// Returns copies, which stay valid when later events grow Records.
std::vector<FRecordedEvent> FTestEvents::Of(FName Event, const AActor* Receiver) const
{
    std::vector<FRecordedEvent> Found;
    for (const FRecordedEvent& Record : Records)
    {
        if (Record.Event == Event && (!Receiver || Record.Receiver == Receiver))
            Found.push_back(Record);
    }
    return Found;
}

std::vector<std::string> FTestEvents::Texts() const
{
    std::vector<std::string> Result;
    for (const FRecordedEvent& Record : Records)
        Result.push_back(Record.Text());
    return Result;
}

void FTestEvents::Record(UObject* Context, FFrame& Stack, void* Result, FName Event)
{
    auto* Receiver = static_cast<AActor*>(Context);
    UFunction* Function = Receiver->FindFunctionOrFail(Event);
    // When the event is called directly, the frame's node is the event's own function and its
    // locals already hold the parameters.
    uint8_t* Parms = Stack.Locals;
    // A script caller's frame holds the arguments still to be read: into a block of our own.
    if (!(Stack.Node->GetFName() == Event))
    {
        // Lives on the stack until Record returns, which is why the bytes are copied into the
        // entry below. It is zeroed first so that each parameter starts out empty.
        Parms = static_cast<uint8_t*>(alloca(Function->PropertiesSize + 1));
        appMemset(Parms, 0, Function->PropertiesSize + 1);
        for (UField* Field = Function->Children; Field; Field = Field->Next)
        {
            auto* Property = Cast<UProperty>(Field);
            // Each Step evaluates one argument and advances the caller's code, so parameters must
            // be read in declared order and none skipped.
            if (Property && IsParameter(Property))
                Stack.Step(Stack.Object, Parms + Property->Offset);
        }
        P_FINISH;
    }
    FRecordedEvent Record;
    Record.Receiver = Receiver;
    Record.Event = Event;
    Record.Time = Receiver->Level ? Receiver->Level->TimeSeconds : 0.0f;
    Record.Function = Function;
    // ParmsSize stops before the function's local variables, which PropertiesSize includes.
    Record.Parms.assign(Parms, Parms + Function->ParmsSize);
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        auto* Property = Cast<UStrProperty>(Field);
        // One entry per string parameter in declared order, so Texts[1] is the second string.
        if (Property && IsParameter(Property))
            Record.Texts.emplace_back(**reinterpret_cast<FString*>(Parms + Property->Offset));
    }
    Records.push_back(std::move(Record));
    // Speaker lookups use the SpeakAs table and ignore any Answer set for this event. The entry is
    // read through back() because Record has been moved from.
    if (Event == FName("GetSpeakerActor") && Result)
        *static_cast<AActor**>(Result) = SpeakerOf(Records.back());
    else
        WriteAnswer(Function, Event, Result);
    // Last, because a reaction may destroy the receiver, and so that a hook already finds this
    // event in Records. An event raised by a reaction comes back into Record and is listed after
    // this one.
    RunReactions(Receiver, Event);
}

// An event without an answer writes the zeros of a default FEventAnswer. Bools are normalised, so
// Int 5 writes 1.
void FTestEvents::WriteAnswer(UFunction* Function, FName Event, void* Result) const
{
    UProperty* Return = ReturnValueOf(Function);
    if (!Return || !Result)
        return;
    FEventAnswer Given;
    for (const FNamedAnswer& Named : Answers)
    {
        if (Named.Event == Event)
            Given = Named.Answer;
    }
    if (Return->IsA(UFloatProperty::StaticClass()))
        *static_cast<float*>(Result) = Given.Float;
    else if (Return->IsA(UObjectProperty::StaticClass()))
        *static_cast<AActor**>(Result) = Given.Actor;
    else if (Return->IsA(UBoolProperty::StaticClass()))
        *static_cast<UBOOL*>(Result) = Given.Int != 0;
    else
        *static_cast<int32_t*>(Result) = Given.Int;
}

// The first entry for a code wins, so calling SpeakAs again for the same code changes nothing
// until Reset.
AActor* FTestEvents::SpeakerOf(const FRecordedEvent& Record) const
{
    const FName Code = Record.Parm<FName>("SpeakerCode");
    for (const FSpeaker& Speaker : Speakers)
    {
        if (Speaker.Code == Code)
            return Speaker.Actor;
    }
    return nullptr;
}

// Hooks run before reactions and need an exact receiver, where a reaction without one applies to
// all. A hook must not add hooks or call Reset, since that would change the list being walked.
void FTestEvents::RunReactions(AActor* Receiver, FName Event) const
{
    for (const FHook& Hook : Hooks)
    {
        if (Hook.Event == Event && Hook.Receiver == Receiver)
            Hook.Run();
    }
    for (const FEventReaction& Reaction : Reactions)
    {
        // Tested again for each reaction, so once one destroys the receiver the remaining ones are
        // skipped.
        if (!(Reaction.Event == Event) || (Reaction.Receiver && Reaction.Receiver != Receiver) ||
            Receiver->bDeleteMe)
            continue;
        // Zero is a mode that can be set; only a negative value leaves physics alone.
        if (Reaction.NewPhysics >= 0)
            Receiver->SetPhysics(static_cast<uint8_t>(Reaction.NewPhysics));
        if (!(Reaction.ClearFlag == NAME_None))
        {
            // Bool properties share a 32-bit word, so only the flag's own bit is cleared: mask 4
            // turns 7 into 3. A name that is no bool property of the receiver stops at the check.
            auto* Flag = Cast<UBoolProperty>(Receiver->GetClass()->FindPropertyByName(*Reaction.ClearFlag));
            check(Flag!=NULL);
            *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(Receiver) + Flag->Offset) &= ~Flag->BitMask;
        }
        if (Reaction.bClearTarget)
            Receiver->Target = nullptr;
        if (Reaction.bDestroy)
            Receiver->XLevel->DestroyActor(Receiver);
    }
}

void DisableRecordedEvents(AActor* Actor, std::initializer_list<EName> Events)
{
    // The state must be entered first, as the loop edits the probe mask of the frame in that
    // state.
    Actor->GotoState(FName(RECORDING_EVENTS_OFF));
    check(Actor->GetStateFrame()!=NULL);
    for (const EName Probe : RECORDING_PROBES)
    {
        // An empty list counts every probe as chosen, so no bit is set. With only NAME_Touch
        // given, the other six are switched on again.
        bool Chosen = Events.size() == 0;
        for (const EName Event : Events)
            Chosen = Chosen || Event == Probe;
        if (!Chosen)
            Actor->GetStateFrame()->ProbeMask |= uint64_t(1) << (Probe - PROBE_NAME_FIRST);
    }
}
