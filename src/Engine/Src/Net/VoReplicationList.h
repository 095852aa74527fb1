// The native replication lists' shared parts: the net roles and modes native code compares,
// a property of a list found by name once, and the cursor that writes the changed ones.
//
// A native list compares each listed property of the actor with the recent block (the copy of
// the actor last sent on the channel, laid out exactly like the actor) and writes, for every
// changed element, the property's net field index plus the element's index. Main thread only;
// the properties are looked up on first use into function-local statics.
#pragma once

#include <initializer_list>

#include "VoActor.h"
#include "VoProp.h"

class APlayerPawn;

class UPackageMap;

// One property of a native list, compared the way its type replicates.
class FListedProperty
{
public:
    FListedProperty() = default;
    // A property the class declares (or inherits) by that name; a missing one is fatal.
    FListedProperty(UClass* Class, const char* Name);

    // Whether element Index of the actor's value differs from the recent block's.
    bool Changed(const uint8_t* Actor, const uint8_t* Recent, UPackageMap* Map, int32_t Index) const;

    UProperty* Property = nullptr;

private:
    enum class EKind : uint8_t
    {
        Byte,     // raw 8 bits
        Word,     // raw 32 bits: integers, names, floats (-0.0 and 0.0 differ)
        Bool,     // the property's bit
        Object,   // an unsendable current reference counts as none
        String,   // ignoring ASCII case
        Floats,   // vectors and planes: float components
        RawBytes, // rotators, colours and other structures
    };
    EKind Kind = EKind::RawBytes;
};

// The properties listed under one condition, in order.
class FListedGroup
{
public:
    FListedGroup(UClass* Class, std::initializer_list<const char*> Names);

    TArray<FListedProperty> Properties;
};

// Writes the net field indices of changed elements at the output cursor.
class FReplicationLister
{
public:
    FReplicationLister(AActor* InActor, uint8_t* InRecent, int32_t* InOut, UPackageMap* InMap)
        : Actor(reinterpret_cast<const uint8_t*>(InActor)), Recent(InRecent), Out(InOut), Map(InMap)
    {
    }

    void Add(const FListedGroup& Group);
    int32_t* End() const { return Out; }

private:
    const uint8_t* Actor;
    const uint8_t* Recent;
    int32_t* Out;
    UPackageMap* Map;
};

// Whether the list that Declaring declares runs for the actor: the class must list natively,
// and (with bAuthorityOnly) the actor must have authority.
bool ListsNatively(UClass* Declaring, const AActor* Actor, bool bAuthorityOnly = true);

// Runs a replication condition: the one expression at Offset of the owning class's script,
// with the actor as the object. An offset outside the script (a broken package) is false.
UBOOL EvaluateRepCondition(AActor* Actor, UClass* OwningClass, uint16_t Offset);

// The first declaration of a function, whose net index and condition every override shares.
UFunction* TopmostSuperFunction(UFunction* Function);

// The player pawn at the top of the actor's owner chain, or null. The walk is bounded: a
// chain that loops (from a package) has no top and gives null.
APlayerPawn* TopOwnerPlayer(AActor* Actor);

class UNetConnection;

// Whether the actor belongs to the connection's player: on a server the owning player is the
// connection, on a client a local viewport. With bDemo, a demo recording owns everything it
// records on a server, and on a client what the local player owns.
UBOOL IsNetOwner(AActor* Actor, UNetConnection* Connection, bool bDemo);

// Runs the condition with the actor's roles swapped, as the peer that sent a value sees them.
UBOOL EvaluatePeerCondition(AActor* Actor, UClass* OwningClass, uint16_t Offset);

// Script that runs on an actor between its SnapshotForNetReceive and ApplyNetReceive (a peer's
// replication condition) meets it as it stood before the receive, in the collision hash, so
// that a move or a collision change of the script's hashes it once: BeginNetReceiveScript puts
// it back so, EndNetReceiveScript takes it out again. Received placement values win over the
// script's; what was not received keeps what the script made of it.
void BeginNetReceiveScript(AActor* Actor);
void EndNetReceiveScript(AActor* Actor);
