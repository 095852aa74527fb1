// The receiving side of an actor channel: the first bunch spawns (or finds) the actor, then
// each bunch holds runs of property values and remote function calls, each under its net
// field index.
//
// A bunch is the peer's and may be hostile. Every index is checked against the class's field
// caches, every array element against the property's size, and values the peer may not send
// are read into scratch memory and thrown away. What only a broken or hostile peer sends (a
// first bunch that does not open the channel, a first reference that is neither an actor nor
// an actor class, a spawn that fails, a call of a function the actor does not have) closes
// that connection with a line in the log: a server drops the client and serves the others, a
// client travels to "?failed". A first reference to an actor must name one of the map's own
// (static or never deleted) that has no channel yet.
#include <cstring>

#include "CoreGlobals.h"
#include "Net/VoNetClientTravel.h"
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

// One bunch of one channel, read to its end or until something ends it.
class FActorBunchReader
{
public:
    FActorBunchReader(UActorChannel* InChannel, FInBunch& InBunch)
        : Channel(InChannel), Bunch(InBunch), Map(InChannel->Connection->PackageMap)
    {
    }

    void Read();

private:
    // The first bunch: the actor the peer names, or a new one of the class it names.
    bool ReceiveSpawn();
    // A run of values, between the actor's snapshot and the application of what changed; the
    // field that follows the run, or null when the bunch ends.
    FFieldCache* ReceiveProperties(FFieldCache* Field);
    // Reads one value into the actor or, when thrown away, into scratch memory.
    void ReceiveValue(UProperty* Property, int32_t Element, bool bWanted);
    // One remote call; the field that follows it, or null when the bunch ends.
    FFieldCache* ReceiveCall(FFieldCache* Field);
    void ReadParameters(UFunction* Function, uint8_t* Parms);
    // Whether the actor is still there to take more.
    bool Alive() const { return Channel->Actor && !Channel->Closing && Channel->Connection->State != USOCK_Closed; }
    // The peer broke the format: the connection closes.
    void Reject(const char* Why);

    UActorChannel* Channel;
    FInBunch& Bunch;
    UPackageMap* Map;
    FClassCache* Cache = nullptr;
    uint32_t Index = 0;
};

void FActorBunchReader::Reject(const char* Why)
{
    UNetConnection* Connection = Channel->Connection;
    GLog->Logf(NAME_DevNet, "Actor channel %i: %s; closing the connection %s", Channel->ChIndex, Why,
               *Connection->GetRemoteAddressText());
    Connection->State = USOCK_Closed;
    ULevel* Level = Channel->Level;
    if (!IsServerSide(Connection) && Level && Level->Engine && Level->Engine->Client &&
        Level->Engine->Client->Viewports.Num())
        TravelFirstViewport(Level, "?failed");
}

bool FActorBunchReader::ReceiveSpawn()
{
    if (!Bunch.bOpen)
    {
        Reject(*FString::Printf("New actor channel received non-open packet: %i/%i/%i", Bunch.bOpen, Bunch.bClose,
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
    if (!InActor)
    {
        auto* Class = Cast<UClass>(Named);
        if (!Class || !Class->IsChildOf(AActor::StaticClass()))
        {
            Reject("the first reference is neither an actor nor an actor class");
            return false;
        }
        FVector Location;
        Bunch << Location.X << Location.Y << Location.Z;
        if (Bunch.IsError())
        {
            Reject("the spawn location is cut off");
            return false;
        }
        InActor = Level->SpawnActor(Class, NAME_None, nullptr, nullptr, Location, FRotator(), nullptr, 1, 1);
        if (!InActor)
        {
            Reject(*FString::Printf("cannot spawn %s", Class->GetName()));
            return false;
        }
    }
    else if (InActor->XLevel != Level || InActor->bDeleteMe || !(InActor->bStatic || InActor->bNoDelete) ||
             Channel->Connection->ActorChannelMap.Find(InActor))
    {
        // Only an actor both sides load with the map is named; one with a channel already
        // would have two, and the first to close would leave the other holding a deleted actor.
        Reject(*FString::Printf("%s is no actor of the map's own", InActor->GetName()));
        return false;
    }
    GNull->Logf(NAME_DevNetTraffic, "      Spawn %s:", InActor->GetName());
    Channel->SetActor(InActor);
    return true;
}

void FActorBunchReader::Read()
{
    if (Channel->Actor)
        GNull->Logf(NAME_DevNetTraffic, "      Actor %s:", Channel->Actor->GetName());
    else if (!ReceiveSpawn())
        return;
    Cache = Map->GetClassCache(Channel->ActorClass);
    if (!Cache)
    {
        Reject(*FString::Printf("no field numbering for %s", Channel->ActorClass->GetName()));
        return;
    }
    AActor* Actor = Channel->Actor;
    Actor->bNetOwner = IsNetOwner(Actor, Channel->Connection, false);
    FFieldCache* Field = ReadField(Bunch, Cache, Index);
    while (Field && Alive())
        Field = Cast<UProperty>(Field->Field) ? ReceiveProperties(Field) : ReceiveCall(Field);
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
        GNull->Logf(NAME_DevNet, "Invalid replicated field %i in %s", Index, Actor->GetQualifiedName());
        return nullptr;
    }
    UFunction* Function = Actor->FindFunction(Declared->GetFName());
    if (!Function)
    {
        Reject(*FString::Printf("%s has no function %s", Actor->GetName(), Declared->GetName()));
        return nullptr;
    }
    bool bRefused = false;
    if (IsServerSide(Channel->Connection))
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
    if (!Alive())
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
}

void UActorChannel::ProcessBunch(FInBunch& Bunch)
{
    check(!Closing);
    if (Connection->State == USOCK_Closed)
        return; // an earlier bunch closed the connection: the rest is not read
    FActorBunchReader(this, Bunch).Read();
    if (Connection->State != USOCK_Closed)
        AttachArrivedPlayer(this);
}
