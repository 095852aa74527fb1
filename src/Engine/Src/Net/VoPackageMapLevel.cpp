// The level package map: object references on one connection. An object of the map's packages
// travels as its network index below the map's object total (after a 0 bit); an actor that the
// level spawned travels as the index of its actor channel below MAX_CHANNELS (after a 1 bit),
// 0 standing for null and for anything that has neither. What the peer sends is checked: an
// index out of range or of no actor channel reads as null, and an object not of the class the
// reader expects is logged as forged and read as null.
#include "CoreGlobals.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"

namespace
{
// Static and never-deleted actors are package objects on both sides; any other actor exists
// on the peer only through its channel.
bool IsSpawnedActor(UObject* Object)
{
    auto* Actor = Cast<AActor>(Object);
    return Actor && !Actor->bStatic && !Actor->bNoDelete;
}

void WriteChannelIndex(FArchive& Ar, uint32_t Index)
{
    uint8_t ByChannel = 1;
    Ar.SerializeBits(&ByChannel, 1);
    Ar.SerializeInt(Index, MAX_CHANNELS);
}
} // namespace

UBOOL UPackageMapLevel::CanSerializeObject(UObject* Object)
{
    if (!IsSpawnedActor(Object))
        return 1;
    return Connection->ActorChannelMap.Find(static_cast<AActor*>(Object)) != nullptr;
}

UBOOL UPackageMapLevel::SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object)
{
    UBOOL Result = 1;
    if (!Ar.IsLoading())
    {
        WriteObject(Ar, Object, Result);
        return Result;
    }
    Object = ReadObject(Ar);
    if (Object && !Object->IsA(Class))
    {
        char Got[NAME_SIZE * 4];
        if (Connection->MayLogPeerLine())
            GLog->Logf("Forged object: got %s, expecting %s", Object->GetQualifiedName(Got, sizeof(Got)),
                       Class->GetQualifiedName());
        Object = nullptr;
    }
    return Result;
}

void UPackageMapLevel::WriteObject(FArchive& Ar, UObject* Object, UBOOL& Result)
{
    if (IsSpawnedActor(Object))
    {
        UActorChannel** Channel = Connection->ActorChannelMap.Find(static_cast<AActor*>(Object));
        WriteChannelIndex(Ar, Channel ? static_cast<uint32_t>((*Channel)->ChIndex) : 0);
        Result = Channel ? (*Channel)->OpenAcknowledged : 0;
        return;
    }
    const int32_t Index = Object ? ObjectToIndex(Object) : INDEX_NONE;
    if (Index == INDEX_NONE)
    {
        WriteChannelIndex(Ar, 0);
        return;
    }
    uint8_t ByChannel = 0;
    Ar.SerializeBits(&ByChannel, 1);
    uint32_t NetIndex = static_cast<uint32_t>(Index);
    Ar.SerializeInt(NetIndex, static_cast<uint32_t>(GetMaxObjectIndex()));
}

UObject* UPackageMapLevel::ReadObject(FArchive& Ar)
{
    uint8_t ByChannel = 0;
    Ar.SerializeBits(&ByChannel, 1);
    uint32_t Index = 0;
    if (ByChannel)
    {
        Ar.SerializeInt(Index, MAX_CHANNELS);
        if (!Index || Ar.IsError() || Index >= MAX_CHANNELS)
            return nullptr;
        UChannel* Channel = Connection->Channels[Index];
        if (!Channel || Channel->ChType != CHTYPE_Actor || Channel->Closing)
            return nullptr;
        return static_cast<UActorChannel*>(Channel)->Actor;
    }
    Ar.SerializeInt(Index, static_cast<uint32_t>(GetMaxObjectIndex()));
    return Ar.IsError() ? nullptr : IndexToObject(static_cast<int32_t>(Index), 1);
}
