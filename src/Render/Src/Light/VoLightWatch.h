// Which lights of a model's light runs changed since a surface was last proved quiet under them.
//
// Scripts write a light's fields directly, so nothing announces a change. Instead, the first
// time a model's surfaces are lit in a compare round, every slot of its Lights array is compared
// with the copy the round before took, and a slot whose light (or the fields the quiet rule
// reads) differs gets a new revision. A round starts with every master frame and whenever the
// renderer itself writes such a field of a listed light in the middle of one (drawing it), so
// script writes made before a frame's first surface count in that frame, and those made while
// its surfaces are lit (a scripted texture's event) from the next. A surface proved quiet at
// some revision stays quiet while no slot of its run has a newer one and its own stamp has not
// gone back: the rule's only other input.
//
// The watch only caches the rule's verdict, which depends on nothing but the run's lights
// (compared every round) and the surface's stamp: a dropped watch, or another model made at a
// freed one's address, costs full checks, never a wrong answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class AActor;
class UClass;
class UModel;

class FLightWatch
{
public:
    // Starts a new compare round: a new master frame, or a field a quiet run reads written by
    // the renderer within one.
    void NewRound() { Round++; }
    // A native writer changed a field of Actor that the quiet rule reads: when the actor is a
    // light of a watched run, the next surface compares its runs again.
    void NoteWritten(const AActor& Actor);

    // Whether the surface of light-map record Index of Model, whose run starts at FirstLight,
    // was proved quiet under its run since every light of the run last changed, with a stamp no
    // later than Stamp. Inline: it is asked for every lit surface of a frame.
    bool IsProvedQuiet(const UModel& Model, int32_t Index, int32_t FirstLight, float Stamp)
    {
        const FModelWatch& Watch = ComparedWatchOf(Model);
        if (static_cast<size_t>(Index) >= Watch.Proofs.size())
            return false;
        const FProof& Proof = Watch.Proofs[static_cast<size_t>(Index)];
        return Proof.Revision && Proof.FirstLight == FirstLight &&
               RunRevisionAt(Watch, FirstLight) <= Proof.Revision && Stamp >= Proof.Stamp;
    }
    // Records that the surface was just found quiet under its run at stamp Stamp.
    void NoteQuiet(const UModel& Model, int32_t Index, int32_t FirstLight, float Stamp);

    // The revision of the model's newest change (a slot that differed from the round before,
    // or the watch made anew), compared in this round: while it stays the same, no light of
    // any run of the model changed. Inline: asked for every lit surface of a frame.
    uint32_t ModelRevision(const UModel& Model) { return ComparedWatchOf(Model).LastChange; }

    // Forgets every model.
    void Clear();

private:
    // The fields of one Lights slot that the quiet rule reads.
    struct FSlot
    {
        AActor* Actor = nullptr;
        UClass* Class = nullptr;
        float LastRenderTime = 0.0f;
        uint8_t LightType = 0;
        uint8_t LightBrightness = 0;
        uint8_t LightEffect = 0;
        uint8_t Flags = 0;
        bool operator==(const FSlot&) const = default;
    };
    // A surface's proof: the revision it was proved quiet at (0: none), its run and stamp.
    struct FProof
    {
        uint32_t Revision = 0;
        int32_t FirstLight = -1;
        float Stamp = 0.0f;
    };
    struct FModelWatch
    {
        const UModel* Model = nullptr;
        uint32_t ComparedRound = 0;
        uint32_t LastChange = 0;
        std::vector<FSlot> Slots;
        // Per slot, the newest revision of the slot and of those after it in its run.
        std::vector<uint32_t> RunRevision;
        std::vector<FProof> Proofs; // by light-map index
    };
    // More models than a level and its movers have: dropped all at once past it.
    static constexpr size_t MAX_MODELS = 64;

    static FSlot SlotOf(AActor* Light);
    // The model's watch, compared in this round.
    FModelWatch& ComparedWatchOf(const UModel& Model)
    {
        if (Last && Last->Model == &Model && Last->ComparedRound == Round)
            return *Last;
        return FindAndCompare(Model);
    }
    FModelWatch& FindAndCompare(const UModel& Model);
    void Compare(FModelWatch& Watch);
    static uint32_t RunRevisionAt(const FModelWatch& Watch, int32_t FirstLight)
    {
        if (static_cast<size_t>(FirstLight) >= Watch.RunRevision.size()) // also below 0
            return 0;
        return Watch.RunRevision[static_cast<size_t>(FirstLight)];
    }

    uint32_t Round = 1;
    uint32_t Revision = 1;
    std::vector<FModelWatch> Models;
    FModelWatch* Last = nullptr;
    std::unordered_set<const AActor*> Watched; // every light a compare has seen in a slot
};
extern FLightWatch GLightWatch;
