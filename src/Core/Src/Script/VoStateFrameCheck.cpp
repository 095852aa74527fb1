// The check of a loaded state frame (see VoStateFrameCheck.h).
#include "VoStateFrameCheck.h"

#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoBytecodeVerify.h"
#include "VoNativeSignature.h"

namespace
{
// A state belongs to the object's class chain: the class itself (the object is in no state),
// or a state of the class or of a class it derives from.
bool IsStateOfChain(UState* State, UClass* Class)
{
    if (Cast<UClass>(State))
        return State == Class;
    auto* Owner = Cast<UClass>(State->GetOuter());
    return Owner && Class->IsChildOf(Owner);
}

// The code node is the state or a state it extends: a label found in a super state moves the
// code there.
bool IsStateOrItsBase(UStruct* Node, UState* State)
{
    for (UState* Step = State; Step; Step = Cast<UState>(Step->SuperField))
    {
        if (Step == Node)
            return true;
    }
    return false;
}

// A latent action's number is a poll that only the engine runs, of a class the object is of:
// a poll casts its object to its class and takes the tick's delta time as its result.
FString LatentActionRefusal(int32_t Action, UClass* Class)
{
    const FNativeSignature* Entry = FindNativeSignature(Action);
    if (!Entry || Entry->Value[0] != '!')
        return FString::Printf("its latent action %i is no latent action's poll", Action);
    for (UClass* Level = Class; Level; Level = Cast<UClass>(Level->SuperField))
    {
        if (appStricmp(Level->GetName(), Entry->Class) == 0)
            return FString();
    }
    return FString::Printf("its latent action %i polls for %s, which %s does not derive from", Action, Entry->Class,
                           Class->GetName());
}

// Every probe the mask enables in a state is one the state takes: entering it enables those
// of its class and of its own that it does not ignore, and Enable and Disable stay within them.
// EndState and BeginState are sent to the function the state finds by that name, which must
// exist.
FString ProbeMaskRefusal(UObject* Object, const FStateFrame& Frame)
{
    if (Frame.StateNode == Object->GetClass())
        return FString(); // no state sends no state events; entering one sets its own mask
    const uint64_t Taken = (Object->GetClass()->ProbeMask | Frame.StateNode->ProbeMask) & Frame.StateNode->IgnoreMask;
    for (int32_t Bit = 0; Bit <= PROBE_NAME_LAST - PROBE_NAME_FIRST; Bit++)
    {
        const auto Probe = static_cast<EName>(PROBE_NAME_FIRST + Bit);
        const bool SentByName = Probe == NAME_EndState || Probe == NAME_BeginState;
        if (((Frame.ProbeMask >> Bit) & 1) && (!((Taken >> Bit) & 1) || (SentByName && !Object->FindFunction(Probe))))
            return FString::Printf("its probe mask enables %s, which state %s does not take", *FName(Probe),
                                   Frame.StateNode->GetName());
    }
    return FString();
}

// Why Object's frame must not be restored, or an empty text. A frame in no state (a state of
// None) stands in the class, where a fresh frame stands.
FString StateFrameRefusal(UObject* Object, FStateFrame& Frame)
{
    UClass* Class = Object->GetClass();
    if (!Frame.StateNode)
    {
        if (Frame.Code)
            return "it is in no state but has code to run";
        Frame.StateNode = Class;
        Frame.Node = Class;
    }
    if (!IsStateOfChain(Frame.StateNode, Class))
        return FString::Printf("its state %s is no state of %s", Frame.StateNode->GetPathText(), Class->GetName());
    if (!Frame.Node)
        Frame.Node = Frame.StateNode;
    if (!IsStateOrItsBase(Frame.Node, Frame.StateNode))
        return FString::Printf("its code node %s is not its state %s or one it extends", Frame.Node->GetPathText(),
                               Frame.StateNode->GetName());
    if (Frame.Code)
    {
        const auto Offset = static_cast<int32_t>(Frame.Code - Frame.Node->Script.GetData());
        if (!StartsVerifiedStatement(Frame.Node, Offset))
            return FString::Printf("its code position %i starts no statement of %s", Offset, Frame.Node->GetName());
    }
    if (Frame.LatentAction)
    {
        const FString Latent = LatentActionRefusal(Frame.LatentAction, Class);
        if (Latent.Len())
            return Latent;
    }
    return ProbeMaskRefusal(Object, Frame);
}
}

void DropStateFrame(UObject* Object, const char* Reason)
{
    GLog->Logf(NAME_Warning, "%s: its saved state frame is dropped: %s", Object->GetPathText(), Reason);
    FStateFrame* Frame = Object->GetStateFrame();
    Frame->Node = Object->GetClass();
    Frame->StateNode = Object->GetClass();
    Frame->Code = nullptr;
    Frame->ProbeMask = ~uint64_t(0);
    Frame->LatentAction = 0;
}

void CheckLoadedStateFrames(const TArray<UObject*>& Loaded)
{
    for (int32_t i = 0; i < Loaded.Num(); i++)
    {
        UObject* Object = Loaded(i);
        FStateFrame* Frame = Object->GetStateFrame();
        if (!Frame || !(Object->GetFlags() & RF_HasStateFrame))
            continue;
        const FString Reason = StateFrameRefusal(Object, *Frame);
        if (Reason.Len())
            DropStateFrame(Object, *Reason);
    }
}
