// The reference archives of the collector and of the object commands.
#include "VoGarbage.h"
#include "VoObjPrivate.h"

#include "VoClass.h"
#include "VoProp.h"

namespace
{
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

FArchiveReferenceWalk::FNotedStack::~FNotedStack()
{
    for (int32_t i = 0; i < Blocks.Num(); i++)
        delete[] Blocks(i);
}

void FArchiveReferenceWalk::FNotedStack::Push(UObject* Object)
{
    if (Count >> BLOCK_BITS == Blocks.Num())
        Blocks.AddItem(new UObject*[BLOCK_SIZE]);
    Blocks(Count >> BLOCK_BITS)[Count & (BLOCK_SIZE - 1)] = Object;
    Count++;
}

// Each object is walked once, so the frames never outnumber the objects: room for them all
// from the start spares every copy as the walk deepens.
FArchiveReferenceWalk::FArchiveReferenceWalk()
{
    Frames.Empty(GObjObjects.Num());
}

FArchive& FArchiveReferenceWalk::operator<<(UObject*& Object)
{
    if (!Pass(Object) || !Object)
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

// A met object to be walked serialises into the walk at once; what it passes is noted in a
// frame of its own and met later, in order, before the references noted before it.
void FArchiveReferenceWalk::Visit(UObject* Object, UObject* Referencer, int32_t Depth)
{
    if (!Meet(Object, Referencer, Depth))
        return;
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
    Walked(Object);
}

void FArchiveReferenceWalk::Drain()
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
        // Met long after it was noted, an object is mostly out of the caches again: the ones
        // this frame meets next are asked for ahead.
        if (Top.Next + MEET_AHEAD < Top.End)
            PrefetchObjectFlags(Noted(Top.Next + MEET_AHEAD));
        UObject* Referenced = Noted(Top.Next++);
        Visit(Referenced, Top.Object, Top.Depth); // may grow Frames: Top is not used after
    }
}

FArchiveTagUsed::FArchiveTagUsed()
{
    MarkAllUnreachable();
    GGarbageRefs = 0;
}

void FArchiveTagUsed::MarkAllUnreachable()
{
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        PrefetchFlagsOfSlotAhead(i);
        if (GObjObjects(i))
            GObjObjects(i)->SetFlags(RF_Unreachable | RF_GarbageTag);
    }
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
    {
        if (FNameEntry* Entry = FName::GetEntry(i))
            Entry->Flags |= RF_Unreachable;
    }
}

FArchive& FArchiveTagUsed::operator<<(FName& Name)
{
    Name.ClearFlags(RF_Unreachable);
    return *this;
}

// An object already reached stays reached, so meeting it again would do nothing.
bool FArchiveTagUsed::Pass(UObject*& Object)
{
    GGarbageRefs++;
    if (Object && (Object->GetFlags() & RF_PendingDelete))
        Object = nullptr;
    return Object && (Object->GetFlags() & RF_Unreachable);
}

bool FArchiveTagUsed::Meet(UObject* Object, UObject* Referencer, int32_t)
{
    if (!(Object->GetFlags() & RF_Unreachable))
        return false;
    Object->ClearFlags(RF_Unreachable | RF_SerializeReached);
    if (Object->GetFlags() & RF_GarbageTag)
    {
        PrefetchReferencedObjects(Object);
        return true;
    }
    GNull->Logf("%s is referenced by %s", Object->GetQualifiedName(), UObject::QualifiedNameOf(Referencer));
    return false;
}

void FArchiveTagUsed::Walked(UObject* Object)
{
    if (!(Object->GetFlags() & RF_SerializeReached))
        appErrorf("%s failed to route Serialize", Object->GetQualifiedName());
}

FArchiveTraceRoute::FArchiveTraceRoute(TMap<UObject*, FRouteRecord>& InRoutes) : Routes(InRoutes)
{
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        if (GObjObjects(i))
            GObjObjects(i)->SetFlags(RF_SaveExport);
    }
    UObject::SerializeRoots(*this, RF_Native, 0);
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        if (GObjObjects(i))
            GObjObjects(i)->ClearFlags(RF_SaveExport);
    }
}

bool FArchiveTraceRoute::Meet(UObject* Object, UObject* Referencer, int32_t Depth)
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
        return false;
    Object->ClearFlags(RF_SaveExport);
    return true;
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
