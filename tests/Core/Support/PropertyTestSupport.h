// Structures and properties built in memory for the property, text and link tests.
#pragma once

#include "ObjectTestSupport.h"
#include "VoProp.h"

class FPropertyTest : public FObjectTest
{
protected:
    UStruct* MakeStruct(const char* Name, UStruct* Super = nullptr)
    {
        auto* Struct = static_cast<UStruct*>(Make(UStruct::StaticClass(), Name));
        Struct->SuperField = Super;
        return Struct;
    }

    // A property appended to the outer's fields, in declaration order.
    template<class T> T* Add(UStruct* Outer, const char* Name, int32_t ArrayDim = 1, uint32_t Flags = 0)
    {
        auto* Property = static_cast<T*>(Make(T::StaticClass(), Name, Outer));
        Property->ArrayDim = ArrayDim;
        Property->PropertyFlags = Flags;
        UField** Tail = &Outer->Children;
        while (*Tail)
            Tail = &(*Tail)->Next;
        *Tail = Property;
        return Property;
    }

    // A property that is only an element of another (an array's inner), outside any field list.
    template<class T> T* MakeInner(UObject* Outer)
    {
        auto* Property = static_cast<T*>(Make(T::StaticClass(), nullptr, Outer));
        Property->ArrayDim = 1;
        return Property;
    }

    void Link(UStruct* Struct)
    {
        FArchive Plain;
        Struct->Link(Plain, 1);
    }
};
