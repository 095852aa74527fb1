// What the sample game's class builders share: finding the fields their script names and
// setting their classes' defaults.
#pragma once

#include <cstdint>
#include <utility>

#include "CoreGlobals.h"
#include "VoFixtureScript.h"
#include "VoNativeTable.h"
#include "VoActor.h"

// A property declared in Outer (a class, structure or function); a missing one is fatal.
inline UProperty* PropertyNamed(UStruct* Outer, const char* Name)
{
    auto* Found = static_cast<UProperty*>(UObject::FindObject(UProperty::StaticClass(), Outer, Name));
    if (!Found)
        GError->Logf("%s has no property %s", Outer->GetName(), Name);
    return Found;
}

// One of the Core's script structures (Vector, Rotator, ...).
inline UStruct* StructNamed(const char* Struct)
{
    auto* Found = static_cast<UStruct*>(UObject::FindObject(UStruct::StaticClass(), UObject::StaticClass(), Struct));
    if (!Found)
        GError->Logf("the Core has no structure %s", Struct);
    return Found;
}

inline UProperty* StructMemberNamed(const char* Struct, const char* Member)
{
    return PropertyNamed(StructNamed(Struct), Member);
}

// The class's default of a property it declares or inherits.
template<class T> void SetDefault(UClass* Class, const char* Name, T Value)
{
    UProperty* Property = Class->FindPropertyByName(Name);
    if (!Property)
        GError->Logf("%s has no property %s", Class->GetName(), Name);
    *reinterpret_cast<T*>(Class->Defaults.GetData() + Property->Offset) = Value;
}

inline void SetDefaultBool(UClass* Class, const char* Name)
{
    auto* Property = Cast<UBoolProperty>(Class->FindPropertyByName(Name));
    if (!Property)
        GError->Logf("%s has no bool %s", Class->GetName(), Name);
    *reinterpret_cast<uint32_t*>(Class->Defaults.GetData() + Property->Offset) |= Property->BitMask;
}

// A scene's actor: it neither sleeps when nobody looks nor stands outside the collision it is
// given.
inline void GiveSceneDefaults(UClass* Class, float Radius, float Height)
{
    SetDefaultBool(Class, "bNeverDormant");
    SetDefaultBool(Class, "bCollideActors");
    SetDefault<float>(Class, "CollisionRadius", Radius);
    SetDefault<float>(Class, "CollisionHeight", Height);
}

// A scene's AI pawn that walks at Speed, blocking actors and players and blocked by them and
// the walls, with full health.
inline void GiveWalkerDefaults(UClass* Pawn, float Radius, float Height, float Speed)
{
    GiveSceneDefaults(Pawn, Radius, Height);
    SetDefault<uint8_t>(Pawn, "Physics", PHYS_Walking);
    for (const auto& [Setting, Value] : {std::pair{"GroundSpeed", Speed}, std::pair{"AccelRate", 1024.0f},
                                         std::pair{"AirSpeed", Speed}, std::pair{"Mass", 100.0f},
                                         std::pair{"MaxDesiredSpeed", 1.0f}})
        SetDefault<float>(Pawn, Setting, Value);
    SetDefault<int32_t>(Pawn, "Health", 100);
    for (const char* Setting : {"bMovable", "bCollideWorld", "bBlockActors", "bBlockPlayers", "bPawnActor", "bCanWalk"})
        SetDefaultBool(Pawn, Setting);
}
