// The light watch: the per-round compare of a model's light slots and the surfaces' quiet proofs.
#include "Light/VoLightWatch.h"

#include <algorithm>

#include "VoActor.h"
#include "VoModel.h"

FLightWatch GLightWatch;

namespace
{
enum ESlotFlags : uint8_t
{
    SLOT_GHOST = 0x01,
    SLOT_STATIC = 0x02,
    SLOT_DIRTY = 0x04,
    SLOT_MOVING = 0x08,
    SLOT_NO_DELETE = 0x10,
};
}

FLightWatch::FSlot FLightWatch::SlotOf(AActor* Light)
{
    FSlot Slot;
    Slot.Actor = Light;
    if (!Light)
        return Slot;
    Slot.Class = Light->GetClass();
    Slot.LastRenderTime = Light->LastRenderTime;
    Slot.LightType = Light->LightType;
    Slot.LightBrightness = Light->LightBrightness;
    Slot.LightEffect = Light->LightEffect;
    Slot.Flags = static_cast<uint8_t>((Light->bIsGhost ? SLOT_GHOST : 0) | (Light->bStatic ? SLOT_STATIC : 0) |
                                      (Light->bLightingDirty ? SLOT_DIRTY : 0) |
                                      (Light->bMovingLight ? SLOT_MOVING : 0) |
                                      (Light->bNoDelete ? SLOT_NO_DELETE : 0));
    return Slot;
}

void FLightWatch::NoteWritten(const AActor& Actor)
{
    if (Watched.count(&Actor))
        NewRound();
}

FLightWatch::FModelWatch& FLightWatch::FindAndCompare(const UModel& Model)
{
    auto Found = std::find_if(Models.begin(), Models.end(), [&](const FModelWatch& W) { return W.Model == &Model; });
    if (Found == Models.end())
    {
        if (Models.size() >= MAX_MODELS)
            Clear();
        Models.emplace_back();
        Models.back().Model = &Model;
        // A watch made anew (a model at a dropped one's address too) is a change of its own.
        Models.back().LastChange = ++Revision;
        Found = Models.end() - 1;
    }
    Last = &*Found;
    if (Last->ComparedRound != Round)
        Compare(*Last);
    return *Last;
}

// Gives every slot that differs from the last round's copy (or is new) a new revision, then
// carries each run's newest revision back to the run's every slot.
void FLightWatch::Compare(FModelWatch& Watch)
{
    const TArray<AActor*>& Lights = Watch.Model->Lights;
    const size_t Num = static_cast<size_t>(Lights.Num());
    const uint32_t Changed = ++Revision;
    Watch.Slots.resize(Num);
    Watch.RunRevision.resize(Num, Changed);
    std::vector<uint32_t>& Runs = Watch.RunRevision;
    for (size_t i = 0; i < Num; i++)
    {
        const FSlot Now = SlotOf(Lights(static_cast<int32_t>(i)));
        if (Now == Watch.Slots[i])
            continue;
        if (Now.Actor != Watch.Slots[i].Actor && Now.Actor)
            Watched.insert(Now.Actor);
        Watch.Slots[i] = Now;
        Runs[i] = Changed;
        Watch.LastChange = Changed;
    }
    // Runs[i] is now at least the slot's own revision (an unchanged slot keeps what its run
    // carried last round, never less); from the end, a slot before a light takes the newer of
    // its own and that light's. A value too new only costs a surface one full check.
    for (size_t i = Num; i-- > 1;)
    {
        if (Watch.Slots[i].Actor)
            Runs[i - 1] = std::max(Runs[i - 1], Runs[i]);
    }
    Watch.ComparedRound = Round;
}

void FLightWatch::NoteQuiet(const UModel& Model, int32_t Index, int32_t FirstLight, float Stamp)
{
    FModelWatch& Watch = ComparedWatchOf(Model);
    if (static_cast<size_t>(Index) >= Watch.Proofs.size())
        Watch.Proofs.resize(static_cast<size_t>(Index) + 1);
    Watch.Proofs[static_cast<size_t>(Index)] = FProof{Revision, FirstLight, Stamp};
}

void FLightWatch::Clear()
{
    Models.clear();
    Last = nullptr;
    Watched.clear();
}
