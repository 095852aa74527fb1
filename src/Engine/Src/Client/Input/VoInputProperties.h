// The input properties of an actor's class: script variables flagged CPF_Input that key
// bindings drive, a byte being a button and a float an axis; the class's own first, then each
// base's, each in the order of its property chain.
//
// The list is built on a class's first use and kept in the resource cache (GCache) under the
// id (class index x 256) + 31, as a count followed by the properties; it is locked while it is
// read, and any later cache flush makes it again.
#pragma once

#include "VoCache.h"
#include "VoProp.h"

inline constexpr uint32_t CPF_Input = 0x00000004;

class FInputPropertyList
{
public:
    explicit FInputPropertyList(UClass* Class);
    ~FInputPropertyList() { Item->Unlock(); }
    FInputPropertyList(const FInputPropertyList&) = delete;
    FInputPropertyList& operator=(const FInputPropertyList&) = delete;

    int32_t Num() const { return *Count; }
    UProperty* operator()(int32_t i) const { return Properties[i]; }

    // The cache id of a class's list.
    static uint64_t CacheId(const UClass* Class);

private:
    FResourceItem* Item = nullptr;
    int32_t* Count = nullptr;
    UProperty** Properties = nullptr;
};

// Visit(Property) for every button and axis property of Actor's class and its bases.
template<class TVisit> void ForEachInputProperty(UObject* Actor, TVisit&& Visit)
{
    const FInputPropertyList List(Actor->GetClass());
    for (int32_t i = 0; i < List.Num(); i++)
        Visit(List(i));
}
