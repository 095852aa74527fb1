// The input properties of an actor: script variables flagged CPF_Input that key bindings
// drive, a byte being a button and a float an axis; the class's own first, then each base's.
#pragma once

#include "VoProp.h"

inline constexpr uint32_t CPF_Input = 0x00000004;

// Visit(Property) for every button and axis property of Actor's class and its bases.
template<class TVisit> void ForEachInputProperty(UObject* Actor, TVisit&& Visit)
{
    FPropertyIterator It{Actor->GetClass(), Actor->GetClass()->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
    {
        auto* Property = static_cast<UProperty*>(It.Field);
        const bool Driven = Cast<UByteProperty>(Property) || Cast<UFloatProperty>(Property);
        if (Driven && (Property->PropertyFlags & CPF_Input))
            Visit(Property);
    }
}
