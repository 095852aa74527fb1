// The animation groups of an actor's skeletal mesh state over one tick: every group past the
// full-body one (which the actor's own animation drives) advances, and the notifies of its
// sequence that it passed run, across a loop's wrap too.
#include "VoActorTickPrivate.h"

#include "VoMesh.h"
#include "VoResourceClasses.h"

namespace
{
// The group's time as a fraction of its sequence; false when the actor's mesh has no such
// sequence or the sequence has no frames.
bool SequenceFraction(const FMeshSequence& Sequence, float Time, float& Fraction)
{
    if (Sequence.SeqFrameCount == 0)
        return false;
    Fraction = Time * Sequence.Rate / Sequence.SeqFrameCount;
    return true;
}

bool Passed(float Notify, float Old, float New)
{
    if (New >= Old)
        return Notify > Old && Notify <= New;
    return Notify <= New || Notify > Old;
}

void RunPassedNotifies(AActor* Actor, const FMeshSequence& Sequence, float OldTime, float NewTime)
{
    float Old = 0.0f, New = 0.0f;
    if (!SequenceFraction(Sequence, OldTime, Old) || !SequenceFraction(Sequence, NewTime, New))
        return;
    for (int32_t i = 0; i < Sequence.Notifies.Num() && !Actor->bDeleteMe; i++)
    {
        const FMeshNotify& Notify = Sequence.Notifies(i);
        if (!Passed(Notify.Time, Old, New))
            continue;
        if (UFunction* Function = Actor->FindFunction(Notify.Function))
            Actor->CallEvent(Function, nullptr);
    }
}

const FMeshSequence* GroupSequence(const AActor* Actor, const Y3DANIMGROUPSTATE& Group)
{
    const FName Name(Group.AnimName.Text, FNAME_Find);
    return Name == FName(NAME_None) ? nullptr : Actor->Mesh->FindAnimSeq(Name);
}
} // namespace

void TickMeshStateGroups(AActor* Actor, float DeltaSeconds)
{
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    if (!State || !State->Mesh)
        return;
    for (int32_t Group = 1; Group < State->GroupStates.Count; Group++)
    {
        const Y3DANIMGROUPSTATE& G = State->GroupStates[Group];
        const bool bPlays = G.PlayMode == Y3DPLAY_Once || G.PlayMode == Y3DPLAY_Loop;
        const FMeshSequence* Sequence = bPlays && Actor->Mesh ? GroupSequence(Actor, G) : nullptr;
        const float OldTime = G.Time;
        State->TickGroup(Group, DeltaSeconds);
        // An anim-end event's script may have destroyed the actor, and the state with it.
        if (Actor->bDeleteMe || Actor->Y3DOurMeshState != State)
            return;
        if (Sequence)
            RunPassedNotifies(Actor, *Sequence, OldTime, State->GroupStates[Group].Time);
        if (Actor->bDeleteMe || Actor->Y3DOurMeshState != State)
            return;
    }
}
