// A script class that holds actors in each way script values can: a plain reference, an element
// of a fixed array, a member of a structure, an element of a dynamic array. Its default object
// and any object made of it (as script's "new" makes one) are holders outside a level that must
// never keep an actor the level deleted; made below an actor class, its actors are holders in it.
#pragma once

#include "ScriptAssembler.h"
#include "VoActor.h"
#include "VoClass.h"
#include "VoProp.h"

enum class EActorHold
{
    Plain,
    FixedElement,
    StructMember,
    ListElement
};

inline constexpr EActorHold ALL_ACTOR_HOLDS[] = {EActorHold::Plain, EActorHold::FixedElement,
                                                 EActorHold::StructMember, EActorHold::ListElement};

inline const char* ActorHoldName(EActorHold Hold)
{
    switch (Hold)
    {
    case EActorHold::Plain: return "a reference";
    case EActorHold::FixedElement: return "a fixed array's element";
    case EActorHold::StructMember: return "a structure's member";
    case EActorHold::ListElement: return "a dynamic array's element";
    }
    return "?";
}

struct FActorHolderClass
{
    // Below Super when given (an actor class holds actors the same ways).
    explicit FActorHolderClass(FScriptBuilder& Builder, const char* Name = "Holder", UClass* Super = nullptr)
    {
        Class = Builder.Class(Name, Super);
        if (Super)
            Class->ClassConstructor = Super->ClassConstructor;
        Plain = ActorProperty(Builder, Class, "Plain");
        Fixed = ActorProperty(Builder, Class, "Fixed", 3);
        UStruct* Pair = Builder.Structure(Class, "Pair");
        Builder.Property<UIntProperty>(Pair, "Count");
        Member = ActorProperty(Builder, Pair, "Member");
        FArchive Linking;
        Pair->Link(Linking, 1);
        Nest = Builder.Property<UStructProperty>(Class, "Nest");
        Nest->Struct = Pair;
        List = Builder.Property<UArrayProperty>(Class, "List");
        auto* Inner = static_cast<UObjectProperty*>(
            UObject::ConstructObject(UObjectProperty::StaticClass(), List, NAME_None, 0, nullptr, GError));
        Inner->ArrayDim = 1;
        Inner->PropertyClass = AActor::StaticClass();
        List->Inner = Inner;
        Builder.LinkClass(Class);
    }

    uint8_t* Defaults() const { return Class->Defaults.GetData(); }

    // Where the hold keeps its actor in a value block of the class; the dynamic array's is its
    // last element, one added when it is empty.
    UObject*& Slot(EActorHold Hold, void* Values) const
    {
        auto* Data = static_cast<uint8_t*>(Values);
        switch (Hold)
        {
        case EActorHold::Plain: return At(Data + Plain->Offset);
        case EActorHold::FixedElement: return At(Data + Fixed->Offset + 2 * Fixed->ElementSize);
        case EActorHold::StructMember: return At(Data + Nest->Offset + Member->Offset);
        case EActorHold::ListElement: break;
        }
        auto& Elements = *reinterpret_cast<TArray<UObject*>*>(Data + List->Offset);
        if (!Elements.Num())
            Elements.AddItem(nullptr);
        return Elements(Elements.Num() - 1);
    }
    // The fixed array's first element, which the tests keep for a live actor.
    UObject*& LiveSlot(void* Values) const { return At(static_cast<uint8_t*>(Values) + Fixed->Offset); }

    UClass* Class = nullptr;
    UObjectProperty* Plain = nullptr;
    UObjectProperty* Fixed = nullptr;
    UObjectProperty* Member = nullptr;
    UStructProperty* Nest = nullptr;
    UArrayProperty* List = nullptr;

private:
    static UObjectProperty* ActorProperty(FScriptBuilder& Builder, UStruct* Outer, const char* Name,
                                          int32_t ArrayDim = 1)
    {
        auto* Property = Builder.Property<UObjectProperty>(Outer, Name, 0, ArrayDim);
        Property->PropertyClass = AActor::StaticClass();
        return Property;
    }
    static UObject*& At(uint8_t* Address) { return *reinterpret_cast<UObject**>(Address); }
};
