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

// Count zeroed elements in a block of exactly their size.
template<class T> void ReserveExactly(TArray<T>& Array, int32_t Count)
{
    Array.Empty(Count);
    Array.AddZeroed(Count);
}

bool Holds(const int32_t* Begin, const int32_t* End, int32_t Slot)
{
    for (const int32_t* At = Begin; At < End; At++)
        if (*At == Slot)
            return true;
    return false;
}

// Config values count as changed on the first replication: the copy of the defaults that the
// channel compares with has them cleared.
void ClearConfigValues(UClass* Class, uint8_t* Values, int32_t Size)
{
    for (UProperty* Property = Class->ConfigLink; Property; Property = Property->ConfigLinkNext)
    {
        const int32_t Bytes = Property->ElementSize * Property->ArrayDim;
        if (Property->Offset < 0 || Property->Offset + Bytes > Size)
            continue;
        uint8_t* Value = Values + Property->Offset;
        if (Property->PropertyFlags & CPF_NeedCtorLink)
            Property->DestroyValue(Value);
        if (auto* Bool = Cast<UBoolProperty>(Property))
            *reinterpret_cast<uint32_t*>(Value) &= ~Bool->BitMask;
        else
            appMemset(Value, 0, Bytes);
    }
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
    check(Connection);
    check(Connection->Channels[ChIndex]==this);
    SetClosing();
    if (LastSentValues.Num())
    {
        check(ActorClass);
        ActorClass->DestroyValues(LastSentValues.GetData());
        LastSentValues.Empty();
    }
    if (Actor)
    {
        UNetDriver* Driver = Connection->Driver;
        if (Driver && Driver->ServerConnection)
        {
            // A received copy goes with its channel; a temporary actor outlives it. One that
            // the collector is purging (at exit) goes with the purge: its script events would
            // run in packages already unloaded.
            if (!Actor->bReplicateOnce && !Actor->bDeleteMe && Actor->XLevel && !(Actor->GetFlags() & RF_Unreachable))
                Actor->XLevel->DestroyActor(Actor, 1);
        }
        else if (!OpenAcknowledged)
        {
            // The peer may never have heard of it: it can be sent again.
            Connection->TemporaryActorsSent.RemoveItem(Actor);
        }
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

FString UActorChannel::Describe()
{
    if (Closing || !Actor)
        return FString("Actor=None ") + *Super::Describe();
    return FString::Printf("Actor=%s (Role=%i RemoteRole=%i) ", Actor->GetQualifiedName(), Actor->Role,
                           Actor->RemoteRole) +
           *Super::Describe();
}

void UActorChannel::MarkForResend(int32_t Slot)
{
    if (!Holds(ResendSlots.GetData(), ResendSlots.GetData() + ResendSlots.Num(), Slot))
        ResendSlots.AddItem(Slot);
}

void UActorChannel::ProcessNak(int32_t PacketNumber)
{
    Super::ProcessNak(PacketNumber);
    if (!ActorClass)
        return;
    for (int32_t Slot = SlotHistory.Num() - 1; Slot >= 0; Slot--)
    {
        const FSlotHistory& History = SlotHistory(Slot);
        if (History.LastOutPacket == PacketNumber && !History.SentReliably)
            MarkForResend(Slot);
    }
}

void UActorChannel::SetActor(AActor* InActor)
{
    check(!Closing);
    check(Actor==NULL);
    Actor = InActor;
    ActorClass = InActor->GetClass();
    FClassCache* Cache = Connection->PackageMap->GetClassCache(ActorClass);
    Connection->ActorChannelMap.Set(Actor, this);
    // Exactly sized: a server keeps these for every actor of every connection (each player for
    // each other), and the slack of an array grown by adding would take a third more again.
    ReserveExactly(ConditionResults, Cache ? Cache->ConditionCount : 0);
    if (!Actor->bReplicateOnce)
    {
        ReserveExactly(LastSentValues, ActorClass->Defaults.Num());
        UObject::InitPropertyValues(LastSentValues.GetData(), LastSentValues.Num(), ActorClass,
                                    ActorClass->Defaults.GetData(), ActorClass->Defaults.Num());
        ClearConfigValues(ActorClass, LastSentValues.GetData(), LastSentValues.Num());
    }
    ReserveExactly(SlotHistory, ActorClass->ClassReps.Num());
    for (int32_t Slot = 0; Slot < SlotHistory.Num(); Slot++)
        SlotHistory(Slot) = FSlotHistory();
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
    else if (!OpenAckSeen && OpenAcknowledged)
        ResendUnreliableValues();
    UPackageMap* Map = Connection->PackageMap;
    FClassCache* Cache = Map->GetClassCache(ActorClass);
    check(Cache);
    Actor->bNetOwner = IsNetOwner(Actor, Connection, true);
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
            KeepSentLocation();
        }
    }
    const uint8_t SavedRemoteRole = Actor->RemoteRole;
    const bool Demo = Connection->Driver->IsA(UDemoRecDriver::StaticClass());
    if (Actor->RemoteRole == ROLE_AutonomousProxy &&
        (Demo || (Actor->Instigator && !IsNetOwner(Actor->Instigator, Connection, true) && !Actor->bNetOwner)))
        Actor->RemoteRole = ROLE_SimulatedProxy;
    Actor->bNetPawnProxy = Actor->bPawnActor && Actor->RemoteRole == ROLE_SimulatedProxy;

    FMemoryMark Mark(GMem);
    for (int32_t i = 0; i < ConditionResults.Num(); i++)
        ConditionResults(i) = 0;
    uint8_t* Recent = LastSentValues.Num() ? LastSentValues.GetData() : ActorClass->Defaults.GetData();
    const int32_t Room = ActorClass->ClassReps.Num() + MAX_NATIVE_LIST;
    int32_t* Slots = reinterpret_cast<int32_t*>(GMem.PushBytes(Room * static_cast<int32_t>(sizeof(int32_t)), 4));
    int32_t* End = Actor->ListReplicatedProperties(Recent, nullptr, Slots, Map);
    End = ListComparedProperties(this, Cache, Recent, End);
    check(!Bunch.IsError());
    for (int32_t i = ResendSlots.Num() - 1; i >= 0; i--)
        if (!Holds(Slots, End, ResendSlots(i)) && End < Slots + Room)
            *End++ = ResendSlots(i);

    // The peer's view of the roles is this side's swapped.
    UProperty* const RoleProperty = Connection->Driver->RoleProperty;
    UProperty* const RemoteRoleProperty = Connection->Driver->RemoteRoleProperty;
    check(RoleProperty && RemoteRoleProperty);
    bool Overflowed = false;
    int32_t* Slot = Slots;
    for (; Slot < End; Slot++)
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
        const int32_t PacketNumber = SendBunch(&Bunch, 1);
        NoteSentSlots(Slots, Slot, PacketNumber, Bunch.bReliable);
        if (Actor->bReplicateOnce)
            Connection->TemporaryActorsSent.AddItem(Actor);
    }
    if (!Overflowed)
        LastReplicationTime = Connection->Driver->Time;
    Actor->bNetOwner = 0;
    Actor->RemoteRole = SavedRemoteRole;
    Mark.Pop();
}

void UActorChannel::ResendUnreliableValues()
{
    OpenAckSeen = 1;
    for (int32_t Slot = SlotHistory.Num() - 1; Slot >= 0; Slot--)
    {
        const FSlotHistory& History = SlotHistory(Slot);
        if (History.LastOutPacket != INDEX_NONE && !History.SentReliably)
            MarkForResend(Slot);
    }
}

void UActorChannel::KeepSentLocation()
{
    const int32_t At = static_cast<int32_t>(reinterpret_cast<uint8_t*>(&Actor->Location) - reinterpret_cast<uint8_t*>(Actor));
    if (At + static_cast<int32_t>(sizeof(FVector)) <= LastSentValues.Num())
        appMemcpy(LastSentValues.GetData() + At, &Actor->Location, sizeof(FVector));
}

void UActorChannel::NoteSentSlots(const int32_t* Begin, const int32_t* End, int32_t PacketNumber, UBOOL bReliable)
{
    for (const int32_t* Slot = Begin; Slot < End; Slot++)
    {
        if (*Slot < 0 || *Slot >= SlotHistory.Num())
            continue;
        ResendSlots.RemoveItem(*Slot);
        SlotHistory(*Slot).LastOutPacket = PacketNumber;
        SlotHistory(*Slot).SentReliably = bReliable ? 1 : 0;
    }
}
