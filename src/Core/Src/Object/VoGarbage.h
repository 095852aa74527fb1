// Reference archives: visiting archives (neither loading nor saving) that every object's
// Serialize hands its name, outer, class, linker and every reference and name of its values.
//
// The collector's tagger and the route tracer walk the reference graph depth first. They do
// it without recursion, so that a long chain of references cannot exhaust the stack: while
// an object serialises into them they only note the references it passes, and a work stack
// of those notes gives the same visiting order as a recursive walk would. A reference is
// still seen (and may be cleared) at the moment its object passes it. The other archives
// look at one object's references at a time. Main thread only.
#pragma once

#include "VoObjBas.h"

// The depth-first walk shared by the tagger and the route tracer.
class FArchiveReferenceWalk : public FArchive
{
public:
    FArchiveReferenceWalk();
    FArchive& operator<<(UObject*& Object) override;

protected:
    // Every reference, when its object passes it: may clear it (null ends there). False when
    // meeting the object could change nothing, so that the walk need not note it.
    virtual bool Pass(UObject*& Object) = 0;
    // Every non-null reference in walking order, with the object that passed it (null for a
    // reference passed from outside any walk) and that object's depth plus one (0 from
    // outside). True when the object's own references are to be walked.
    virtual bool Meet(UObject* Object, UObject* Referencer, int32_t Depth) = 0;
    // After the object has serialised into the walk.
    virtual void Walked(UObject* /*Object*/) {}

private:
    struct FWalkFrame
    {
        UObject* Object;
        int32_t Depth; // of the references the object passed
        int32_t First; // its references in Noted: First up to End
        int32_t Next;
        int32_t End;
    };

    // The references noted and not yet met, in blocks that never move: a walk down a long
    // chain notes over ten times as many references as it has frames, and one array would
    // copy them all each time it grew. The blocks stay until the archive goes.
    class FNotedStack
    {
    public:
        FNotedStack() = default;
        FNotedStack(const FNotedStack&) = delete;
        FNotedStack& operator=(const FNotedStack&) = delete;
        ~FNotedStack();

        void Push(UObject* Object);
        UObject* operator()(int32_t Index) const { return Blocks(Index >> BLOCK_BITS)[Index & (BLOCK_SIZE - 1)]; }

        int32_t Count = 0; // in use; a frame that ends drops its own by lowering it

    private:
        // 32 KB blocks: the largest the pooled allocator serves, so that a collection maps
        // and unmaps no memory of its own.
        static constexpr int32_t BLOCK_BITS = 12;
        static constexpr int32_t BLOCK_SIZE = 1 << BLOCK_BITS;

        TArray<UObject**> Blocks;
    };

    // How many notes ahead of the one met next a frame asks the memory for their objects.
    static constexpr int32_t MEET_AHEAD = 8;

    void Visit(UObject* Object, UObject* Referencer, int32_t Depth);
    void Drain();

    // The frames keep their storage while they shrink (the count says how much is in use): an
    // array that gave memory back on every pop would copy itself over and over.
    TArray<FWalkFrame> Frames;
    FNotedStack Noted;
    int32_t FrameCount = 0;
    bool Serializing = false;
};

// Tags what the references reach: clears RF_Unreachable and walks objects that carry
// RF_GarbageTag; clears the unreferenced flag of every name passed; cuts references to
// objects with RF_PendingDelete.
class FArchiveTagUsed : public FArchiveReferenceWalk
{
public:
    // Starts a collection: MarkAllUnreachable.
    FArchiveTagUsed();

    // Flags every object RF_Unreachable and RF_GarbageTag and every name unreferenced; a
    // purge after this alone (the shutdown's) destroys everything.
    static void MarkAllUnreachable();

    FArchive& operator<<(FName& Name) override;

protected:
    bool Pass(UObject*& Object) override;
    bool Meet(UObject* Object, UObject* Referencer, int32_t Depth) override;
    void Walked(UObject* Object) override;
};

// The shortest chain of references from the roots to an object.
class FArchiveTraceRoute : public FArchiveReferenceWalk
{
public:
    // The chain from a root-level object down to Object; empty when nothing reaches it.
    static TArray<UObject*> RouteTo(UObject* Object);

    struct FRouteRecord
    {
        UObject* Object;
        int32_t Depth;        // the smallest depth at which it was met
        UObject* Referencer;  // who met it at that depth; null for a root
    };

protected:
    bool Pass(UObject*& /*Object*/) override { return true; }
    bool Meet(UObject* Object, UObject* Referencer, int32_t Depth) override;

private:
    explicit FArchiveTraceRoute(TMap<UObject*, FRouteRecord>& InRoutes);

    TMap<UObject*, FRouteRecord>& Routes;
};

// Counts the references to one object.
class FArchiveFindCulprit : public FArchive
{
public:
    explicit FArchiveFindCulprit(UObject* InFind) : Find(InFind) {}

    FArchive& operator<<(UObject*& Object) override;

    UObject* Find;
    int32_t Count = 0;
};

// Prints the references of one object that leave its package and the excluded packages.
class FArchiveShowReferences : public FArchive
{
public:
    FArchiveShowReferences(FOutputDevice& InAr, UObject* InParent, UObject* InObject,
                           const TArray<UObject*>& InExclude);

    FArchive& operator<<(UObject*& Object) override;

private:
    UBOOL DidHeader = 0;
    FOutputDevice& Ar;
    UObject* Parent;
    UObject* Referencer;
    const TArray<UObject*>& Exclude;
};

// Sums the memory that an object and its containers report.
class FArchiveCountMem : public FArchive
{
public:
    explicit FArchiveCountMem(UObject* Object);

    void CountBytes(uint64_t InNum, uint64_t InMax) override;

    uint64_t Num = 0;
    uint64_t Max = 0;
};
