// Reference archives: visiting archives (neither loading nor saving) that every object's
// Serialize hands its name, outer, class, linker and every reference and name of its values.
//
// The collector's tagger and the route tracer walk the reference graph depth first. They do
// it without recursion, so that a long chain of references cannot exhaust the stack: an
// object met while another serialises waits on a work stack for its own turn. The other
// archives look at one object's references at a time. Main thread only.
#pragma once

#include "VoObjBas.h"
#include "VoObjPrivate.h"

struct FReferenceLayout;

// Tags what the references reach: clears RF_Unreachable and walks objects that carry
// RF_GarbageTag; clears the unreferenced flag of every name passed; cuts references to
// objects with RF_PendingDelete.
//
// An object is tagged the moment a reference to it is passed, as in a recursive walk, and one
// to be walked then waits on a stack for its turn to serialise, once. Only the order in which
// objects serialise differs from a recursive walk's, and with it which referencer the null
// device's line names for an object that is reached but not walked.
//
// An object whose Serialize is UObject's own is walked without it: its header, then its values
// by their list of references (VoReferenceLayout), each reference passed to the tagger without
// a virtual call. An object of a class that overrides Serialize (native code adding references
// of its own) is walked by its Serialize.
class FArchiveTagUsed final : public FArchive
{
public:
    // Starts a collection: MarkAllUnreachable.
    FArchiveTagUsed();

    // Flags every object RF_Unreachable and RF_GarbageTag and every name unreferenced; a
    // purge after this alone (the shutdown's) destroys everything.
    static void MarkAllUnreachable();

    // Defined here, so that the walk of an object's values passes each reference without a call:
    // most lead to objects already tagged, or to none.
    FArchive& operator<<(UObject*& Object) override
    {
        Refs++;
        if (Object && (Object->GetFlags() & (RF_Unreachable | RF_PendingDelete)))
            TagUnreached(Object);
        if (!Context) // a root: the count is told as each root is done
            GGarbageRefs = Refs;
        return *this;
    }
    FArchive& operator<<(FName& Name) override
    {
        Name.ClearFlags(RF_Unreachable);
        return *this;
    }

private:
    // How far down the stack the walk asks for an object's own memory, and how far for what
    // that memory leads to: by then it has come.
    static constexpr int32_t LINES_AHEAD = 8;
    static constexpr int32_t TARGETS_AHEAD = 4;

    // Cuts a reference to an object pending delete, or tags the object it leads to.
    void TagUnreached(UObject*& Object);
    // Serialises every object on the stack into the tagger, and what they reach in turn.
    void WalkReached();
    // What UObject::Serialize passes a visiting archive, for an object whose class keeps it.
    void WalkObject(UObject* Object);
    void PrefetchWaiting() const;

    // Tagged and waiting to serialise. Each object is tagged once, so the stack never holds
    // more than all the objects: room for them from the start spares every copy.
    TArray<UObject*> Reached;
    int32_t ReachedCount = 0;
    UObject* Context = nullptr; // serialising into the tagger
    int32_t Refs = 0;           // references passed, told to GGarbageRefs
    // The list of the class last walked: objects of a class come in runs.
    UClass* LastClass = nullptr;
    const FReferenceLayout* LastLayout = nullptr;
};

// The shortest chain of references from the roots to an object.
//
// Each object's depth is the one a recursive walk meets it at, so the tracer meets objects
// in that walk's order: while an object serialises it only notes the references it passes,
// and a stack of frames of those notes meets them in turn, before the references noted
// before them.
class FArchiveTraceRoute : public FArchive
{
public:
    // The chain from a root-level object down to Object; empty when nothing reaches it.
    static TArray<UObject*> RouteTo(UObject* Object);

    FArchive& operator<<(UObject*& Object) override;

private:
    struct FRouteRecord
    {
        UObject* Object;
        int32_t Depth;        // the smallest depth at which it was met
        UObject* Referencer;  // who met it at that depth; null for a root
    };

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
        // 32 KB blocks: the largest the pooled allocator serves.
        static constexpr int32_t BLOCK_BITS = 12;
        static constexpr int32_t BLOCK_SIZE = 1 << BLOCK_BITS;

        TArray<UObject**> Blocks;
    };

    explicit FArchiveTraceRoute(TMap<UObject*, FRouteRecord>& InRoutes);

    // Records the object's depth and referencer, and serialises it into the tracer when it has
    // not been walked yet; its references are noted in a frame of its own.
    void Visit(UObject* Object, UObject* Referencer, int32_t Depth);
    // Meets the noted references, the newest frame's first.
    void Drain();

    TMap<UObject*, FRouteRecord>& Routes;
    // The frames keep their storage while they shrink (the count says how much is in use): an
    // array that gave memory back on every pop would copy itself over and over.
    TArray<FWalkFrame> Frames;
    FNotedStack Noted;
    int32_t FrameCount = 0;
    bool Serializing = false;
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
