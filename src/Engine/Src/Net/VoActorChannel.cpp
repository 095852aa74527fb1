// The sending side of an actor channel: the actor's changed replicated values, one bunch per
// replication, compared with what this channel last sent.
//
// A value goes when the class's native list names it or, for the properties compared
// generically, when it changed and its replication condition holds (each condition evaluated
// at most once per replication). The first bunch opens the channel with what the receiver
// needs to spawn the actor. What does not fit waits for the next replication.
#include "CoreGlobals.h"
#include "Net/VoReplicationList.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoNetClasses.h"
#include "VoNetworkNotify.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// Room for a native list beyond the class's slots: a list never writes a slot twice, but a
// broken package may leave its properties without slots of their own.
constexpr int32_t MAX_NATIVE_LIST = 256;

// Whether the actor belongs to the connection's player: on a server the owning player is the
// connection, on a client a local viewport; a demo recording owns everything it records on a
// server, and on a client what the local player owns.
UBOOL OwnedBy(AActor* Actor, UNetConnection* Connection)
{
    APlayerPawn* Top = TopOwnerPlayer(Actor);
    UPlayer* Player = Top ? Top->Player : nullptr;
    const bool Local = Player && Player->IsA(UViewport::StaticClass());
    if (Connection->Driver->IsA(UDemoRecDriver::StaticClass()))
        return !(Actor->Level && Actor->Level->NetMode == NM_Client) || Local;
    if (Connection->Driver->ServerConnection)
        return Local;
    return Player == Connection;
}

// The generic list: changed properties whose condition holds.
int32_t* ListComparedProperties(UActorChannel* Channel, FClassCache* Cache, const uint8_t* Recent, int32_t* Out)
{
    AActor* Actor = Channel->Actor;
    UPackageMap* Map = Channel->Connection->PackageMap;
    const uint8_t* Now = reinterpret_cast<const uint8_t*>(Actor);
    for (int32_t i = 0; i < Cache->ComparedProperties.Num(); i++)
    {
        FFieldCache* Entry = Cache->ComparedProperties(i);
        UProperty* Property = Cast<UProperty>(Entry->Field);
        if (!Property)
            appErrorf("Cast of %s to %s failed", Entry->Field ? Entry->Field->GetQualifiedName() : "NULL", "Property");
        uint8_t& Condition = Channel->ConditionResults(Entry->ConditionSlot);
        if (Condition == 2)
            continue;
        for (int32_t Element = 0; Element < Property->ArrayDim; Element++)
        {
            const int32_t At = Property->Offset + Element * Property->ElementSize;
            const uint8_t* Value = Now + At;
            UObject* Unsendable = nullptr;
            if (Property->IsA(UObjectProperty::StaticClass()))
            {
                UObject* Object = *reinterpret_cast<UObject* const*>(Value);
                if (Object && !Map->CanSerializeObject(Object))
                    Value = reinterpret_cast<const uint8_t*>(&Unsendable);
            }
            if (Property->Identical(Recent + At, Value))
                continue;
            if (!(Condition & 2))
            {
                UProperty* Owner = Property->RepOwner ? Property->RepOwner : Property;
                Condition = EvaluateRepCondition(Actor, Owner->OwningClass(), Owner->RepOffset) | 2;
            }
            if (Condition & 1)
                *Out++ = Property->RepIndex + Element;
        }
    }
    return Out;
}
}

void UActorChannel::Init(UNetConnection* InConnection, int32_t InChIndex, UBOOL InOpenedLocally)
{
    Super::Init(InConnection, InChIndex, InOpenedLocally);
    UNetDriver* Driver = InConnection->Driver;
    Level = Driver->Notify ? Driver->Notify->NotifyGetLevel() : nullptr;
    LastRelevantTime = Driver->Time;
    LastReplicationTime = Driver->Time - Driver->SpawnPrioritySeconds;
}

void UActorChannel::Destroy()
{
    SetClosing();
    if (LastSentValues.Num())
    {
        check(ActorClass);
        ActorClass->DestroyValues(LastSentValues.GetData());
        LastSentValues.Empty();
    }
    Super::Destroy();
}

void UActorChannel::SetClosing()
{
    if (Actor)
        Connection->ActorChannelMap.Remove(Actor);
    Super::SetClosing();
}

void UActorChannel::Close()
{
    Super::Close();
    Actor = nullptr;
}

void UActorChannel::SetActor(AActor* InActor)
{
    check(!Closing);
    check(Actor==NULL);
    Actor = InActor;
    ActorClass = InActor->GetClass();
    FClassCache* Cache = Connection->PackageMap->GetClassCache(ActorClass);
    Connection->ActorChannelMap.Set(Actor, this);
    ConditionResults.AddZeroed(Cache ? Cache->ConditionCount : 0);
    if (!Actor->bReplicateOnce)
    {
        LastSentValues.AddZeroed(ActorClass->Defaults.Num());
        UObject::InitPropertyValues(LastSentValues.GetData(), LastSentValues.Num(), ActorClass,
                                    ActorClass->Defaults.GetData(), ActorClass->Defaults.Num());
    }
}

void UActorChannel::ReplicateActor()
{
    check(Actor);
    check(!Closing);
    FOutBunch Bunch(this, false);
    if (Bunch.IsError())
        return;
    const bool First = OpenPacketNumber == INDEX_NONE;
    Actor->bNetFirstUpdate = First;
    if (First)
    {
        Bunch.bClose = Actor->bReplicateOnce;
        Bunch.bReliable = !Actor->bReplicateOnce;
    }
    UPackageMap* Map = Connection->PackageMap;
    FClassCache* Cache = Map->GetClassCache(ActorClass);
    check(Cache);
    Actor->bNetOwner = OwnedBy(Actor, Connection);
    if (First && OpenedLocally)
    {
        if (Actor->bStatic || Actor->bNoDelete)
        {
            UObject* Self = Actor;
            Bunch << Self;
        }
        else
        {
            UObject* Class = ActorClass;
            Bunch << Class;
            Bunch << Actor->Location.X << Actor->Location.Y << Actor->Location.Z;
        }
    }
    const uint8_t SavedRemoteRole = Actor->RemoteRole;
    const bool Demo = Connection->Driver->IsA(UDemoRecDriver::StaticClass());
    if (Actor->RemoteRole == ROLE_AutonomousProxy &&
        (Demo || (Actor->Instigator && !OwnedBy(Actor->Instigator, Connection) && !Actor->bNetOwner)))
        Actor->RemoteRole = ROLE_SimulatedProxy;

    FMemoryMark Mark(GMem);
    for (int32_t i = 0; i < ConditionResults.Num(); i++)
        ConditionResults(i) = 0;
    uint8_t* Recent = LastSentValues.Num() ? LastSentValues.GetData() : ActorClass->Defaults.GetData();
    const int32_t Room = ActorClass->ClassReps.Num() + MAX_NATIVE_LIST;
    int32_t* Slots = reinterpret_cast<int32_t*>(GMem.PushBytes(Room * static_cast<int32_t>(sizeof(int32_t)), 4));
    int32_t* End = Actor->ListReplicatedProperties(Recent, nullptr, Slots, Map);
    End = ListComparedProperties(this, Cache, Recent, End);

    // The peer's view of the roles is this side's swapped.
    UProperty* const RoleProperty = Connection->Driver->RoleProperty;
    UProperty* const RemoteRoleProperty = Connection->Driver->RemoteRoleProperty;
    check(RoleProperty && RemoteRoleProperty);
    bool Overflowed = false;
    for (int32_t* Slot = Slots; Slot < End; Slot++)
    {
        if (*Slot < 0 || *Slot >= ActorClass->ClassReps.Num())
            continue; // a listed property without its record: the class's package is broken
        const FRepRecord& Rep = ActorClass->ClassReps(*Slot);
        UProperty* Sent = Rep.Property == RoleProperty         ? RemoteRoleProperty
                          : Rep.Property == RemoteRoleProperty ? RoleProperty
                                                               : Rep.Property;
        FFieldCache* Field = Cache->FindField(Sent);
        check(Field);
        const FBitWriterPosition Before(Bunch);
        Bunch.WriteInt(Field->NetIndex, Cache->GetMaxIndex());
        if (Rep.Property->ArrayDim != 1)
        {
            uint8_t Element = static_cast<uint8_t>(Rep.Index);
            Bunch << Element;
        }
        uint8_t* Value = reinterpret_cast<uint8_t*>(Actor) + Rep.Property->Offset + Rep.Index * Rep.Property->ElementSize;
        const UBOOL Mapped = Rep.Property->NetSerializeItem(Bunch, Map, Value);
        if (Bunch.IsError())
        {
            Before.Restore(Bunch);
            Overflowed = true;
            break;
        }
        if (LastSentValues.Num())
        {
            uint8_t* Kept = LastSentValues.GetData() + (Value - reinterpret_cast<uint8_t*>(Actor));
            if (Mapped)
                Rep.Property->CopySingleValue(Kept, Value);
            else
                appMemset(Kept, 0, Rep.Property->ElementSize);
        }
        if (Level)
            Level->Stats.NumReps++;
    }
    if (Bunch.GetNumBits())
    {
        SendBunch(&Bunch, 1);
        if (Actor->bReplicateOnce)
            Connection->TemporaryActorsSent.AddItem(Actor);
    }
    if (!Overflowed)
        LastReplicationTime = Connection->Driver->Time;
    Actor->bNetOwner = 0;
    Actor->RemoteRole = SavedRemoteRole;
    Mark.Pop();
}

void UActorChannel::ProcessBunch(FInBunch&)
{
    check(!Closing);
}
