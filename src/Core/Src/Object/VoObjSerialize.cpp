// State frames and the serialisation of the object header, the state frame and the values.
#include "Script/VoStateFrameCheck.h"
#include "VoClass.h"
#include "VoStack.h"

namespace
{
FStateFrame* NewStateFrame(UObject* Object)
{
    return ::new (appMalloc(sizeof(FStateFrame), "ObjectStateFrame")) FStateFrame(Object);
}
}

void UObject::CreateStateFrame()
{
    check(GetClass()!=NULL);
    FreeStateFrame();
    StateFrame = NewStateFrame(this);
    SetFlags(RF_HasStateFrame);
}

void UObject::FreeStateFrame()
{
    if (!StateFrame)
        return;
    StateFrame->~FStateFrame();
    appFree(StateFrame);
    StateFrame = nullptr;
}

void UObject::Serialize(FArchive& Ar)
{
    SetFlags(RF_SerializeReached);
    const bool IsClassObject = Class == UClass::StaticClass();
    if (!IsClassObject)
        Ar.Preload(Class);
    const bool Visiting = !Ar.IsLoading() && !Ar.IsSaving();
    if (Visiting || Ar.SkipBulkData)
        Ar << Name << Outer << Class;
    if (Visiting)
    {
        // A linker is a UObject at offset 0 of its record.
        UObject* LinkerObject = reinterpret_cast<UObject*>(_Linker);
        Ar << LinkerObject;
        _Linker = reinterpret_cast<ULinkerLoad*>(LinkerObject);
    }
    // Most objects have no state frame, and then there is nothing to read or free: that is
    // tested here, where the call to learn it would cost more than the test.
    if (!Ar.SkipBulkData && (StateFrame || (ObjectFlags & RF_HasStateFrame)))
        SerializeStateFrame(Ar);
    if (!IsClassObject)
    {
        if (Visiting || Ar.SkipBulkData)
            Class->SerializeValuesUntagged(Ar, reinterpret_cast<uint8_t*>(this));
        else
            Class->SerializeTaggedValues(Ar, reinterpret_cast<uint8_t*>(this), Class);
    }
    // Asked once: a virtual call for every object read or counted.
    const int32_t PropertiesSize = Class->GetPropertiesSize();
    Ar.CountBytes(PropertiesSize, PropertiesSize);
}

void UObject::SerializeStateFrame(FArchive& Ar)
{
    if (!(ObjectFlags & RF_HasStateFrame))
    {
        FreeStateFrame();
        return;
    }
    if (!StateFrame)
        StateFrame = NewStateFrame(this);
    Ar << StateFrame->Node << StateFrame->StateNode << StateFrame->ProbeMask << StateFrame->LatentAction;
    UStruct* Node = StateFrame->Node;
    if (!Node)
    {
        StateFrame->Code = nullptr;
        return;
    }
    Ar.Preload(Node);
    const uint8_t* Script = Node->Script.GetData();
    int32_t Offset = INDEX_NONE;
    if (StateFrame->Code)
    {
        if (Ar.IsSaving())
            check(StateFrame->Code >= StateFrame->Node->Script.GetData()
                  && StateFrame->Code < StateFrame->Node->Script.GetData() + StateFrame->Node->Script.Num());
        Offset = static_cast<int32_t>(StateFrame->Code - Script);
    }
    Ar.SerializePackedIndex(Offset);
    if (Offset == INDEX_NONE)
        StateFrame->Code = nullptr;
    else if (Offset < 0 || Offset >= Node->Script.Num())
    {
        // A saved game's or map's frame is outside input: the object goes back to its class's
        // default state and the load goes on. The rest of a loaded frame is checked once the
        // load's code is verified (CheckLoadedStateFrames).
        if (!Ar.IsLoading())
            appErrorf("%s: Offset mismatch: %i %i", GetQualifiedName(), Offset, Node->Script.Num());
        DropStateFrame(this, *FString::Printf("its code position %i lies outside the %i bytes of code of %s", Offset,
                                              Node->Script.Num(), Node->GetName()));
    }
    else
        StateFrame->Code = Node->Script.GetData() + Offset;
}
