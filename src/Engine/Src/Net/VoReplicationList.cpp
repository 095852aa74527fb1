// The parts every native replication list shares: finding a listed property once, comparing
// its value with the recent block by type, and writing the changed elements' indices.
#include "Net/VoReplicationList.h"

#include <cstring>

#include "VoPackageMap.h"
#include "VoText.h"

namespace
{
// Compared as numbers, not as bits: a change from 0.0 to -0.0 does not count, while a NaN differs
// even from itself and so counts every time.
bool FloatsDiffer(const uint8_t* A, const uint8_t* B, int32_t Size)
{
    for (int32_t i = 0; i + 4 <= Size; i += 4)
    {
        float X, Y;
        std::memcpy(&X, A + i, 4);
        std::memcpy(&Y, B + i, 4);
        if (X != Y)
            return true;
    }
    return false;
}

// Decided by the structure's name alone: floats in a structure of another name are compared as raw
// bytes.
bool IsFloatStruct(const UStructProperty* Property)
{
    const FName Name = Property->Struct->GetFName();
    return Name == FName("Vector") || Name == FName("Plane");
}
}

FListedProperty::FListedProperty(UClass* Class, const char* Name)
    : Property(static_cast<UProperty*>(UObject::FindObjectOrFail(UProperty::StaticClass(), Class, Name)))
{
    // The kind is settled once here, so Changed only has to switch on it. What matches none of the
    // tests is compared as one 32-bit word.
    if (Property->IsA(UBoolProperty::StaticClass()))
        Kind = EKind::Bool;
    else if (Property->IsA(UObjectProperty::StaticClass()))
        Kind = EKind::Object;
    else if (Property->IsA(UStrProperty::StaticClass()))
        Kind = EKind::String;
    else if (Property->IsA(UByteProperty::StaticClass()))
        Kind = EKind::Byte;
    else if (auto* Struct = Cast<UStructProperty>(Property))
        Kind = IsFloatStruct(Struct) ? EKind::Floats : EKind::RawBytes;
    else
        Kind = EKind::Word;
}

bool FListedProperty::Changed(const uint8_t* Actor, const uint8_t* Recent, UPackageMap* Map, int32_t Index) const
{
    // Index is not checked here; Add keeps it below ArrayDim. With Offset 100 and ElementSize 4,
    // element 2 lies at 108 in both blocks.
    const int32_t At = Property->Offset + Index * Property->ElementSize;
    const uint8_t* Now = Actor + At;
    const uint8_t* Then = Recent + At;
    switch (Kind)
    {
    case EKind::Byte:
        return *Now != *Then;
    case EKind::Word:
        return std::memcmp(Now, Then, 4) != 0;
    case EKind::Bool:
    {
        const uint32_t Mask = static_cast<UBoolProperty*>(Property)->BitMask;
        uint32_t A, B;
        std::memcpy(&A, Now, 4);
        std::memcpy(&B, Then, 4);
        // Other flags may share the word, so only the masked bit counts: with A 5 and B 1, mask 4
        // gives a change and mask 1 gives none.
        return ((A ^ B) & Mask) != 0;
    }
    case EKind::Object:
    {
        UObject* Current = *reinterpret_cast<UObject* const*>(Now);
        // While the recent block holds none, an unsendable reference is not listed; once the map
        // accepts it, it differs and is. If the block still holds an object, the change to none is
        // listed.
        if (Current && !Map->CanSerializeObject(Current))
            Current = nullptr;
        return Current != *reinterpret_cast<UObject* const*>(Then);
    }
    case EKind::String:
        return appStricmp(**reinterpret_cast<const FString*>(Now), **reinterpret_cast<const FString*>(Then)) != 0;
    case EKind::Floats:
        return FloatsDiffer(Now, Then, Property->ElementSize);
    case EKind::RawBytes:
        return std::memcmp(Now, Then, Property->ElementSize) != 0;
    }
    return false;
}

FListedGroup::FListedGroup(UClass* Class, std::initializer_list<const char*> Names)
{
    Properties.Empty(static_cast<int32_t>(Names.size()));
    for (const char* Name : Names)
        Properties.AddItem(FListedProperty(Class, Name));
}

// Nothing bounds the output: the buffer behind Out needs room for each element that may be listed.
void FReplicationLister::Add(const FListedGroup& Group)
{
    for (int32_t i = 0; i < Group.Properties.Num(); i++)
    {
        const FListedProperty& Listed = Group.Properties(i);
        // A property that its package does not replicate has no slot of its own: its RepIndex
        // would name another property's.
        if (!(Listed.Property->PropertyFlags & CPF_Net))
            continue;
        for (int32_t Element = 0; Element < Listed.Property->ArrayDim; Element++)
        {
            // With RepIndex 40 and ArrayDim 4, changes in elements 1 and 3 write 41 and 43.
            if (Listed.Changed(Actor, Recent, Map, Element))
                *Out++ = Listed.Property->RepIndex + Element;
        }
    }
}

bool ListsNatively(UClass* Declaring, const AActor* Actor, bool bAuthorityOnly)
{
    return (Declaring->ClassFlags & CLASS_ReplicationList) && (!bAuthorityOnly || Actor->Role == ROLE_Authority);
}
