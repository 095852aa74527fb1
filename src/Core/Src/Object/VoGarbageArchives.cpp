// The reference archives of the collector and of the object commands.
#include "VoGarbage.h"
#include "VoObjPrivate.h"

#include <cstring>

#include "CoreGlobals.h"
#include "Reflection/VoReferenceLayout.h"
#include "VoClass.h"
#include "VoProp.h"

namespace
{
// Which objects' Serialize is UObject's own, told by the table of virtual operations each object
// starts with: a class that overrides Serialize has its own entry there. The layout is the
// Itanium C++ ABI's, which g++ and clang follow: a pointer to a virtual member holds one more
// than the entry's byte offset in the table.
class FPlainSerialize
{
public:
    FPlainSerialize()
    {
        using FSerialize = void (UObject::*)(FArchive&);
        struct FItaniumMemberPointer
        {
            uintptr_t Pointer;
            ptrdiff_t Adjustment;
        };
        static_assert(sizeof(FSerialize) == sizeof(FItaniumMemberPointer));
        const FSerialize Member = &UObject::Serialize;
        FItaniumMemberPointer Raw;
        std::memcpy(&Raw, &Member, sizeof(Raw));
        check(Raw.Pointer&1);
        Entry = (Raw.Pointer - 1) / sizeof(void*);
        // An object of class Object itself, never registered nor destroyed: its table is all
        // it is wanted for, and its constructor writes nothing else.
        alignas(UObject) unsigned char Plain[sizeof(UObject)];
        UObject::ClassConstructor(Plain);
        PlainSerialize = TableOf(Plain)[Entry];
    }

    bool Of(const UObject* Object) const { return TableOf(Object)[Entry] == PlainSerialize; }

private:
    static const void* const* TableOf(const void* Object)
    {
        const void* const* Table;
        std::memcpy(&Table, Object, sizeof(Table));
        return Table;
    }

    size_t Entry;
    const void* PlainSerialize;
};

bool SerializesAsUObject(const UObject* Object)
{
    static const FPlainSerialize Plain;
    return Plain.Of(Object);
}

// What the walk reads of an object before its values: its table of operations and state frame
// (the first line), its flags and name (side by side), and then its values' first lines.
void PrefetchObjectLines(const UObject* Object)
{
    constexpr size_t LINE = 64;
    const uint8_t* Data = reinterpret_cast<const uint8_t*>(Object);
    __builtin_prefetch(Data);
    PrefetchObjectFlags(Object);
    __builtin_prefetch(Data + sizeof(UObject));
    __builtin_prefetch(Data + sizeof(UObject) + LINE);
}

// Each object a reference leads to is read (its flags) as the reference is passed, one after
// another. Asked for together before the object serialises, the objects its reference
// properties hold arrive side by side. A class object's values are not walked (its class is
// Class), nor native properties: nothing to ask for there.
void PrefetchReferencedObjects(const UObject* Object)
{
    if (Object->GetClass() == UClass::StaticClass())
        return;
    const uint8_t* Data = reinterpret_cast<const uint8_t*>(Object);
    for (const UObjectProperty* Property = Object->GetClass()->RefLink; Property; Property = Property->NextReference)
    {
        if (Property->PropertyFlags & CPF_Native) // native code serialises these, as it likes
            continue;
        const uint8_t* Value = Data + Property->Offset;
        for (int32_t i = 0; i < Property->ArrayDim; i++, Value += Property->ElementSize)
        {
            if (const UObject* Target = *reinterpret_cast<UObject* const*>(Value))
                PrefetchObjectFlags(Target);
        }
    }
}
}

// Each object is tagged once, so the stack never holds more objects than there are: the
// table's slots less the free ones, not the slots (a freed level's million of them).
FArchiveTagUsed::FArchiveTagUsed()
{
    // The editor changes its structures' fields without linking them again.
    if (GIsEditor)
        ForgetReferenceLayouts();
    MarkAllUnreachable();
    GGarbageRefs = 0;
    Reached.Add(GObjObjects.Num() - GObjAvailable.Num());
}

void FArchiveTagUsed::MarkAllUnreachable()
{
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        PrefetchFlagsOfSlotAhead(i);
        GObjObjects(i)->SetFlags(RF_Unreachable | RF_GarbageTag);
    }
    for (int32_t i = FName::NextEntryFrom(0); i < FName::GetMaxNames(); i = FName::NextEntryFrom(i + 1))
        FName::GetEntry(i)->Flags |= RF_Unreachable;
}

void FArchiveTagUsed::TagUnreached(UObject*& Object)
{
    const uint32_t Flags = Object->GetFlags();
    if (Flags & RF_PendingDelete)
    {
        Object = nullptr;
        return;
    }
    Object->ClearFlags(RF_Unreachable | RF_SerializeReached);
    if (!(Flags & RF_GarbageTag))
    {
        GNull->Logf("%s is referenced by %s", Object->GetQualifiedName(), UObject::QualifiedNameOf(Context));
        return;
    }
    if (ReachedCount == Reached.Num()) // made while the walk runs
        Reached.Add(1);
    Reached.GetData()[ReachedCount++] = Object;
    if (!Context)
        WalkReached();
}

// The newest object on the stack goes first: its memory was read as it was tagged, and is
// likely still in the caches.
void FArchiveTagUsed::WalkReached()
{
    while (ReachedCount)
    {
        UObject* Object = Reached.GetData()[--ReachedCount];
        PrefetchWaiting();
        PrefetchReferencedObjects(Object);
        Context = Object;
        if (SerializesAsUObject(Object))
        {
            WalkObject(Object);
            continue;
        }
        Object->Serialize(*this);
        if (!(Object->GetFlags() & RF_SerializeReached))
            appErrorf("%s failed to route Serialize", Object->GetQualifiedName());
    }
    Context = nullptr;
}

void FArchiveTagUsed::WalkObject(UObject* Object)
{
    Object->SetFlags(RF_SerializeReached);
    *this << Object->Name;
    *this << Object->Outer;
    *this << Object->Class;
    UObject* LinkerObject = reinterpret_cast<UObject*>(Object->_Linker);
    *this << LinkerObject;
    Object->_Linker = reinterpret_cast<ULinkerLoad*>(LinkerObject);
    if (Object->StateFrame || (Object->ObjectFlags & RF_HasStateFrame))
        Object->SerializeStateFrame(*this);
    // Never a class object, whose values UObject::Serialize leaves: its class keeps its own.
    UClass* Class = Object->Class;
    if (Class != LastClass)
    {
        LastClass = Class;
        LastLayout = &ReferenceLayoutOf(Class);
    }
    SerializeReferences(*this, *LastLayout, reinterpret_cast<uint8_t*>(Object));
}

// An object long on the stack has left the caches, and what the walk reads of it comes in
// two steps: its flags, name and first values, then the name's entry and the objects its
// references lead to. Each is asked for a few objects down the stack, where the walk will
// soon be once objects stop reaching new ones.
void FArchiveTagUsed::PrefetchWaiting() const
{
    const UObject* const* Waiting = Reached.GetData();
    if (ReachedCount >= LINES_AHEAD)
        PrefetchObjectLines(Waiting[ReachedCount - LINES_AHEAD]);
    if (ReachedCount >= TARGETS_AHEAD)
    {
        const UObject* Object = Waiting[ReachedCount - TARGETS_AHEAD];
        __builtin_prefetch(FName::GetEntry(Object->GetFName().GetIndex()));
        PrefetchReferencedObjects(Object);
    }
}

FArchiveTraceRoute::FNotedStack::~FNotedStack()
{
    for (int32_t i = 0; i < Blocks.Num(); i++)
        delete[] Blocks(i);
}

void FArchiveTraceRoute::FNotedStack::Push(UObject* Object)
{
    if (Count >> BLOCK_BITS == Blocks.Num())
        Blocks.AddItem(new UObject*[BLOCK_SIZE]);
    Blocks(Count >> BLOCK_BITS)[Count & (BLOCK_SIZE - 1)] = Object;
    Count++;
}

// Each object is walked once, so the frames never outnumber the objects: room for them all
// from the start spares every copy as the walk deepens.
FArchiveTraceRoute::FArchiveTraceRoute(TMap<UObject*, FRouteRecord>& InRoutes) : Routes(InRoutes)
{
    Frames.Empty(GObjObjects.Num());
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
        GObjObjects(i)->SetFlags(RF_SaveExport);
    UObject::SerializeRoots(*this, RF_Native, 0);
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
        GObjObjects(i)->ClearFlags(RF_SaveExport);
}

FArchive& FArchiveTraceRoute::operator<<(UObject*& Object)
{
    if (!Object)
        return *this;
    if (Serializing)
        Noted.Push(Object);
    else
    {
        Visit(Object, nullptr, 0);
        Drain();
    }
    return *this;
}

void FArchiveTraceRoute::Visit(UObject* Object, UObject* Referencer, int32_t Depth)
{
    FRouteRecord* Record = Routes.Find(Object);
    if (!Record)
        Routes.Add(Object, {Object, Depth, Referencer});
    else if (Record->Depth > Depth)
    {
        Record->Depth = Depth;
        Record->Referencer = Referencer;
    }
    if (!(Object->GetFlags() & RF_SaveExport))
        return;
    Object->ClearFlags(RF_SaveExport);
    const int32_t First = Noted.Count;
    Serializing = true;
    Object->Serialize(*this);
    Serializing = false;
    const FWalkFrame Frame{Object, Depth + 1, First, First, Noted.Count};
    if (FrameCount < Frames.Num())
        Frames(FrameCount) = Frame;
    else
        Frames.AddItem(Frame);
    FrameCount++;
}

void FArchiveTraceRoute::Drain()
{
    while (FrameCount)
    {
        FWalkFrame& Top = Frames(FrameCount - 1);
        if (Top.Next == Top.End)
        {
            Noted.Count = Top.First;
            FrameCount--;
            continue;
        }
        UObject* Referenced = Noted(Top.Next++);
        Visit(Referenced, Top.Object, Top.Depth); // may grow Frames: Top is not used after
    }
}

TArray<UObject*> FArchiveTraceRoute::RouteTo(UObject* Object)
{
    TMap<UObject*, FRouteRecord> Routes;
    FArchiveTraceRoute Tracer(Routes);
    // Gathered from the object back to the root, then turned round.
    TArray<UObject*> Backwards;
    for (const FRouteRecord* Record = Routes.Find(Object); Record; )
    {
        Backwards.AddItem(Record->Object);
        Record = Record->Depth > 0 ? Routes.Find(Record->Referencer) : nullptr;
    }
    TArray<UObject*> Route;
    for (int32_t i = Backwards.Num() - 1; i >= 0; i--)
        Route.AddItem(Backwards(i));
    return Route;
}

FArchive& FArchiveFindCulprit::operator<<(UObject*& Object)
{
    if (Object == Find)
        Count++;
    return *this;
}

FArchiveShowReferences::FArchiveShowReferences(FOutputDevice& InAr, UObject* InParent, UObject* InObject,
                                               const TArray<UObject*>& InExclude)
    : Ar(InAr), Parent(InParent), Referencer(InObject), Exclude(InExclude)
{
    Referencer->Serialize(*this);
}

FArchive& FArchiveShowReferences::operator<<(UObject*& Object)
{
    if (!Object || Object->GetOuter() == Parent)
        return *this;
    for (int32_t i = 0; i < Exclude.Num(); i++)
    {
        if (Object->GetOuter() == Exclude(i))
            return *this;
    }
    if (!DidHeader)
    {
        Ar.Logf("   %s references:", Referencer->GetQualifiedName());
        DidHeader = 1;
    }
    Ar.Logf("      %s", Object->GetQualifiedName());
    return *this;
}

FArchiveCountMem::FArchiveCountMem(UObject* Object)
{
    Object->Serialize(*this);
}

void FArchiveCountMem::CountBytes(uint64_t InNum, uint64_t InMax)
{
    Num += InNum;
    Max += InMax;
}
