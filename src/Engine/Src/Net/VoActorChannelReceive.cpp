// The receiving side of an actor channel: the first bunch spawns (or finds) the actor, then
// each bunch holds runs of property values and remote function calls, each under its net
// field index.
//
// A bunch is the peer's and may be hostile. Every index is checked against the class's field
// caches, every array element against the property's size, and values the peer may not send
// are read into scratch memory and thrown away. What only a broken or hostile peer sends (a
// first bunch that does not open the channel, a first reference that is neither an actor nor
// an actor class, a spawn that cannot be, a call of a function the actor does not have) is
// found by reading the bunch before any of it is applied, and the bunch is dropped whole with
// a line under the peer's limit. It does not end the connection: nothing in a datagram proves
// its sender, and a stranger who knows a player's address lands one in the packet window now
// and then, on either side. A first reference to an actor must name one of the map's own
// (static or never deleted) that has no channel yet.
#include <cstring>

#include "CoreGlobals.h"
#include "Actor/Life/VoSpawnRefusal.h"
#include "Geometry/VoVectorOps.h"
#include "Net/VoReplicationList.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"

namespace
{
// The cache entry of a net field index: of the class's cache or of the super cache that
// covers it; null when none does.
FFieldCache* FieldOfIndex(FClassCache* Cache, uint32_t Index)
{
    for (; Cache; Cache = Cache->SuperCache)
    {
        const uint32_t First = static_cast<uint32_t>(Cache->FirstFieldIndex);
        if (Index >= First && Index < First + static_cast<uint32_t>(Cache->Entries.Num()))
            return &Cache->Entries(static_cast<int32_t>(Index - First));
    }
    return nullptr;
}

// Reads the next field index; null at the end of the bunch or for an index no cache covers.
FFieldCache* ReadField(FInBunch& Bunch, FClassCache* Cache, uint32_t& Index)
{
    Index = Bunch.ReadInt(static_cast<uint32_t>(Cache->GetMaxIndex()));
    return Bunch.IsError() ? nullptr : FieldOfIndex(Cache, Index);
}

bool IsServerSide(UNetConnection* Connection)
{
    return !Connection->Driver->ServerConnection;
}

// The parameters of a call as they travel: the function's leading parameters, then those of
// its super functions, up to the first field that is no parameter or is the return value.
template<class TVisit> void ForEachReceivedParameter(UFunction* Function, TVisit Visit)
{
    for (UStruct* Struct = Function; Struct; Struct = Cast<UStruct>(Struct->SuperField))
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            UProperty* Parm = Cast<UProperty>(Field);
            if (!Parm || (Parm->PropertyFlags & (CPF_Parm | CPF_ReturnParm)) != CPF_Parm)
                return;
            Visit(Parm);
        }
    }
}

// A peer's condition asked in the middle of a receive: its script meets the actor as it stood.
UBOOL PeerConditionDuringReceive(AActor* Actor, UClass* OwningClass, uint16_t Offset)
{
    BeginNetReceiveScript(Actor);
    const UBOOL Holds = EvaluatePeerCondition(Actor, OwningClass, Offset);
    EndNetReceiveScript(Actor);
    return Holds;
}

// The player's own pawn arrived: while the login is pending it becomes the local player.
void AttachArrivedPlayer(UActorChannel* Channel);

bool FitsIn(const UProperty* Property, int32_t Size)
{
    return Property->Offset >= 0 && Property->Offset + Property->ElementSize * Property->ArrayDim <= Size;
}

// Whether the actors of Class have a function for a call numbered in its cache: one of the
// class's own or its ancestors', which a subclass may override.
bool IsCallable(UClass* Class, UFunction* Declared)
{
    return Class->IsChildOf(Declared->OwningClass());
}

// Whether a cache (or a super cache it covers) numbers a call the actors of Class can't take.
// A class's own numbering never does; only then can a bunch fault after its first field.
bool NumbersUncallable(FClassCache* Cache, UClass* Class)
{
    for (; Cache; Cache = Cache->SuperCache)
    {
        for (int32_t i = 0; i < Cache->Entries.Num(); i++)
        {
            auto* Function = Cast<UFunction>(Cache->Entries(i).Field);
            if (Function && !IsCallable(Class, Function))
                return true;
        }
    }
    return false;
}

// One bunch of one channel, read to its end or until something ends it. A check reads it into
// scratch memory only, to find a fault before anything is applied; a bunch that passed it is
// then read into the actor.
class FActorBunchReader
{
public:
    enum class EMode
    {
        Check,
        Apply
    };

    FActorBunchReader(UActorChannel* InChannel, FInBunch& InBunch, EMode InMode)
        : Channel(InChannel), Bunch(InBunch), Map(InChannel->Connection->PackageMap), Mode(InMode)
    {
    }

    void Read();
    // What makes the bunch one to drop; empty when nothing does.
    const FString& Fault() const { return Why; }

private:
    bool Applies() const { return Mode == EMode::Apply; }
    // The first bunch: the actor the peer names, or (applying) a new one of the class it names.
    bool ReceiveSpawn();
    bool CheckNamedActor(AActor* InActor);
    bool CheckSpawnClass(UClass* Class, const FVector& Location);
    // A run of values, between the actor's snapshot and the application of what changed; the
    // field that follows the run, or null when the bunch ends.
    FFieldCache* ReceiveProperties(FFieldCache* Field);
    // Checking, the values are read into scratch memory and their run ends as when applied.
    FFieldCache* CheckProperties(FFieldCache* Field);
    // Reads one value into the actor or, when thrown away, into scratch memory.
    void ReceiveValue(UProperty* Property, int32_t Element, bool bWanted);
    void DiscardValue(UProperty* Property);
    // One remote call; the field that follows it, or null when the bunch ends.
    FFieldCache* ReceiveCall(FFieldCache* Field);
    void ReadParameters(UFunction* Function, uint8_t* Parms);
    // Whether the actor is still there to take more.
    bool Alive() const { return Channel->Actor && !Channel->Closing && Channel->Connection->State != USOCK_Closed; }
    // The peer broke the format: the bunch is dropped, and nothing more of it is read.
    void Reject(const FString& Reason) { Why = Reason; }

    UActorChannel* Channel;
    FInBunch& Bunch;
    UPackageMap* Map;
    EMode Mode;
    UClass* Class = nullptr; // the actor's, or the one a first bunch names
    FClassCache* Cache = nullptr;
    uint32_t Index = 0;
    FString Why;
};

bool FActorBunchReader::ReceiveSpawn()
{
    // A close of a channel this side never had: the peer refused an opening made in its name
    // (a stranger's, say). There is nothing to spawn, and the close ends the channel.
    if (!Bunch.bOpen && Bunch.bClose && Bunch.bReliable)
        return false;
    if (!Bunch.bOpen)
    {
        Reject(FString::Printf("New actor channel received non-open packet: %i/%i/%i", Bunch.bOpen, Bunch.bClose,
                               Bunch.bReliable));
        return false;
    }
    ULevel* Level = Channel->Level;
    if (!Level)
    {
        Reject("no level to spawn in");
        return false;
    }
    UObject* Named = nullptr;
    Bunch << Named;
    auto* InActor = Cast<AActor>(Named);
    if (InActor)
    {
        if (!CheckNamedActor(InActor))
            return false;
    }
    else
    {
        auto* SpawnClass = Cast<UClass>(Named);
        FVector Location;
        Bunch << Location.X << Location.Y << Location.Z;
        if (!CheckSpawnClass(SpawnClass, Location))
            return false;
        if (!Applies())
        {
            Class = SpawnClass;
            return true;
        }
        InActor = Level->SpawnActor(SpawnClass, NAME_None, nullptr, nullptr, Location, FRotator(), nullptr, 1, 1);
        if (!InActor)
        {
            Reject(FString::Printf("cannot spawn %s", SpawnClass->GetName()));
            return false;
        }
    }
    Class = InActor->GetClass();
    if (!Applies())
        return true;
    GNull->Logf(NAME_DevNetTraffic, "      Spawn %s:", InActor->GetName());
    Channel->SetActor(InActor);
    return true;
}

// Only an actor both sides load with the map is named; one with a channel already would have
// two, and the first to close would leave the other holding a deleted actor.
bool FActorBunchReader::CheckNamedActor(AActor* InActor)
{
    if (InActor->XLevel != Channel->Level || InActor->bDeleteMe || !(InActor->bStatic || InActor->bNoDelete) ||
        Channel->Connection->ActorChannelMap.Find(InActor))
    {
        Reject(FString::Printf("%s is no actor of the map's own", InActor->GetName()));
        return false;
    }
    return true;
}

// What the level's spawn would refuse is found before it: a check leaves nothing spawned.
bool FActorBunchReader::CheckSpawnClass(UClass* SpawnClass, const FVector& Location)
{
    if (!SpawnClass || !SpawnClass->IsChildOf(AActor::StaticClass()))
        Reject("the first reference is neither an actor nor an actor class");
    else if (Bunch.IsError())
        Reject("the spawn location is cut off");
    else if (!IsFinitePlace(Location))
        Reject("the spawn location is not a number");
    else if (const char* Refusal = SpawnRefusalOf(SpawnClass))
        Reject(FString::Printf(Refusal, SpawnClass->GetName()));
    return Why.Len() == 0;
}

void FActorBunchReader::Read()
{
    if (Channel->Actor)
    {
        Class = Channel->ActorClass;
        if (Applies())
            GNull->Logf(NAME_DevNetTraffic, "      Actor %s:", Channel->Actor->GetName());
    }
    else if (!ReceiveSpawn())
        return;
    Cache = Map->GetClassCache(Class);
    if (!Cache)
    {
        Reject(FString::Printf("no field numbering for %s", Class->GetName()));
        return;
    }
    if (!Applies())
    {
        // Only a call can fault past here, and only one the actor's own numbering never holds.
        if (!NumbersUncallable(Cache, Class))
            return;
        FFieldCache* Field = ReadField(Bunch, Cache, Index);
        while (Field && !Why.Len())
            Field = Cast<UProperty>(Field->Field) ? CheckProperties(Field) : ReceiveCall(Field);
        return;
    }
    AActor* Actor = Channel->Actor;
    Actor->bNetOwner = IsNetOwner(Actor, Channel->Connection, false);
    FFieldCache* Field = ReadField(Bunch, Cache, Index);
    while (Field && Alive())
        Field = Cast<UProperty>(Field->Field) ? ReceiveProperties(Field) : ReceiveCall(Field);
}

FFieldCache* FActorBunchReader::CheckProperties(FFieldCache* Field)
{
    while (Field)
    {
        auto* Property = Cast<UProperty>(Field->Field);
        if (!Property)
            return Field;
        uint8_t Element = 0;
        if (Property->ArrayDim != 1)
            Bunch << Element;
        if (Bunch.IsError() || Element >= Property->ArrayDim ||
            Property->RepIndex + Element >= Class->ClassReps.Num())
            return nullptr; // the run ends there, applied as well
        DiscardValue(Property);
        Field = ReadField(Bunch, Cache, Index);
    }
    return nullptr;
}

FFieldCache* FActorBunchReader::ReceiveProperties(FFieldCache* Field)
{
    AActor* Actor = Channel->Actor;
    Actor->SnapshotForNetReceive();
    while (Field)
    {
        auto* Property = Cast<UProperty>(Field->Field);
        if (!Property)
            break;
        uint8_t Element = 0;
        if (Property->ArrayDim != 1)
            Bunch << Element;
        const int32_t Slot = Property->RepIndex + Element;
        if (Bunch.IsError() || Element >= Property->ArrayDim || Slot >= Channel->SlotHistory.Num())
            break; // past the property's elements: the bunch ends as at an unknown index
        bool bWanted = true;
        if (IsServerSide(Channel->Connection))
        {
            UProperty* Owner = Property->RepOwner ? Property->RepOwner : Property;
            if (!PeerConditionDuringReceive(Actor, Owner->OwningClass(), Owner->RepOffset) || !Actor->bNetOwner)
            {
                GNull->Logf(NAME_DevNet, "Received unwanted property value %s in %s", Property->GetName(),
                            Actor->GetQualifiedName());
                bWanted = false;
            }
        }
        UActorChannel::FSlotHistory& History = Channel->SlotHistory(Slot);
        if (Bunch.PacketNumber < History.LastInPacket)
        {
            GNull->Logf(NAME_DevNet, "Received out-of-date %s", Property->GetName());
            bWanted = false;
        }
        else
            History.LastInPacket = Bunch.PacketNumber;
        ReceiveValue(Property, Element, bWanted);
        GNull->Logf(NAME_DevNetTraffic, "         %s", Property->GetName());
        Field = ReadField(Bunch, Cache, Index);
    }
    Actor->ApplyNetReceive();
    return Field && Cast<UProperty>(Field->Field) ? nullptr : Field;
}

void FActorBunchReader::ReceiveValue(UProperty* Property, int32_t Element, bool bWanted)
{
    const int32_t At = Property->Offset + Element * Property->ElementSize;
    if (bWanted)
    {
        uint8_t* Value = reinterpret_cast<uint8_t*>(Channel->Actor) + At;
        Property->NetSerializeItem(Bunch, Map, Value);
        if (Channel->LastSentValues.Num() && At + Property->ElementSize <= Channel->LastSentValues.Num())
            Property->CopySingleValue(Channel->LastSentValues.GetData() + At, Value);
        return;
    }
    DiscardValue(Property);
}

void FActorBunchReader::DiscardValue(UProperty* Property)
{
    // The whole property's room, so that destroying it reads only zeroed memory past element 0.
    FMemoryMark Mark(GMem);
    const int32_t Size = Property->ElementSize * Property->ArrayDim;
    uint8_t* Scratch = GMem.PushBytes(Size, 8);
    appMemset(Scratch, 0, Size);
    Property->NetSerializeItem(Bunch, Map, Scratch);
    if (Property->PropertyFlags & CPF_NeedCtorLink)
        Property->DestroyValue(Scratch);
    Mark.Pop();
}

FFieldCache* FActorBunchReader::ReceiveCall(FFieldCache* Field)
{
    AActor* Actor = Channel->Actor;
    auto* Declared = Cast<UFunction>(Field->Field);
    if (!Declared)
    {
        if (Applies())
            GNull->Logf(NAME_DevNet, "Invalid replicated field %i in %s", Index, Actor->GetQualifiedName());
        return nullptr;
    }
    UFunction* Function = IsCallable(Class, Declared) ? (Applies() ? Actor->FindFunction(Declared->GetFName())
                                                                   : Declared)
                                                      : nullptr;
    if (!Function)
    {
        Reject(FString::Printf("%s has no function %s", Class->GetName(), Declared->GetName()));
        return nullptr;
    }
    bool bRefused = !Applies();
    if (Applies() && IsServerSide(Channel->Connection))
    {
        UFunction* First = TopmostSuperFunction(Function);
        if (!EvaluatePeerCondition(Actor, First->OwningClass(), First->RepOffset) || !Actor->bNetOwner)
        {
            if (Channel->Connection->MayLogPeerLine())
                GLog->Logf(NAME_DevNet, "Received unwanted function %s in %s", Function->GetName(),
                           Actor->GetQualifiedName());
            bRefused = true;
        }
    }
    // A reliable call travels reliably (a merge keeps its bunch reliable): in an unreliable bunch,
    // which needs no sequence, it is a stranger's.
    if (Applies() && !bRefused && !Bunch.bReliable && (Function->FunctionFlags & FUNC_NetReliable))
    {
        Channel->Connection->Driver->MalformedBunches++;
        if (Channel->Connection->MayLogPeerLine())
            GLog->Logf(NAME_DevNet, "Received reliable function %s in an unreliable bunch in %s", Function->GetName(),
                       Actor->GetQualifiedName());
        bRefused = true;
    }
    if (Applies())
        GNull->Logf(NAME_DevNetTraffic, "      Received RPC: %s", Function->GetName());
    FMemoryMark Mark(GMem);
    const int32_t Size = Function->ParmsSize > 0 ? Function->ParmsSize : 0;
    uint8_t* Parms = GMem.PushBytes(Size > 0 ? Size : 1, 8);
    appMemset(Parms, 0, Size);
    ReadParameters(Function, Parms);
    // A call cut off by the end of the bunch is not made: its parameters never all arrived.
    if (!bRefused && !Bunch.IsError())
    {
        // A call the server made in the tick of the player's join shares the pawn's opening
        // bunch, and is meant for the player: the pawn becomes the player's before it runs.
        AttachArrivedPlayer(Channel);
        Actor->bNetCallReceived = 1;
        Actor->CallEvent(Function, Parms);
    }
    for (UProperty* Property = Function->ConstructorLink; Property; Property = Property->ConstructorLinkNext)
        if (FitsIn(Property, Size))
            Property->DestroyValue(Parms + Property->Offset);
    Mark.Pop();
    if (Applies() && !Alive())
        return nullptr;
    return ReadField(Bunch, Cache, Index);
}

void FActorBunchReader::ReadParameters(UFunction* Function, uint8_t* Parms)
{
    const int32_t Size = Function->ParmsSize;
    ForEachReceivedParameter(Function, [&](UProperty* Parm) {
        if (!FitsIn(Parm, Size) || Map->ObjectToIndex(Parm) == INDEX_NONE)
            return;
        uint8_t* Value = Parms + Parm->Offset;
        if (Parm->IsA(UBoolProperty::StaticClass()) || Bunch.ReadBit())
            Parm->NetSerializeItem(Bunch, Map, Value);
    });
}

void AttachArrivedPlayer(UActorChannel* Channel)
{
    UNetConnection* Connection = Channel->Connection;
    AActor* Actor = Channel->Actor;
    if (!Actor || Connection != Connection->Driver->ServerConnection || Connection->State != USOCK_Pending ||
        !Actor->bNetOwner)
        return;
    if (auto* Pawn = Cast<APlayerPawn>(Actor))
        Connection->AttachLocalPlayer(Pawn);
}

// Said of a dropped bunch under the peer's line limit, and counted for the transport's report.
void NoteDroppedBunch(UActorChannel* Channel, const FString& Why)
{
    UNetConnection* Connection = Channel->Connection;
    Connection->Driver->MalformedBunches++;
    if (Connection->MayLogPeerLine())
        GLog->Logf(NAME_DevNet, "Actor channel %i: %s; the bunch from %s is dropped", Channel->ChIndex, *Why,
                   *Connection->GetRemoteAddressText());
}
}

UBOOL UActorChannel::IsWellFormed(FInBunch& Bunch)
{
    // With its actor the channel can fault only on a call of its numbering the actor lacks: the
    // bunch's copy for a check is made only when there can be one.
    if (Actor)
    {
        FClassCache* Cache = Connection->PackageMap->GetClassCache(ActorClass);
        if (Cache && !NumbersUncallable(Cache, ActorClass))
            return 1;
    }
    FInBunch Copy(Bunch);
    FActorBunchReader Reader(this, Copy, FActorBunchReader::EMode::Check);
    Reader.Read();
    if (!Reader.Fault().Len())
        return 1;
    NoteDroppedBunch(this, Reader.Fault());
    return 0;
}

UBOOL UActorChannel::HasTakenNothing()
{
    return !Actor;
}

void UActorChannel::ProcessBunch(FInBunch& Bunch)
{
    check(!Closing);
    if (Connection->State == USOCK_Closed)
        return; // an earlier bunch closed the connection: the rest is not read
    FActorBunchReader Reader(this, Bunch, FActorBunchReader::EMode::Apply);
    Reader.Read();
    if (Reader.Fault().Len())
        NoteDroppedBunch(this, Reader.Fault());
    if (Connection->State != USOCK_Closed)
        AttachArrivedPlayer(this);
}
