// Bunches to an actor channel as a hostile peer sends them, in either role, over the fixture
// game's replicated class TestGame.TestReplica: its value Sent and the actor's own replicated
// values (roles, owner flag, location), its remote calls ToClient and ToServer, whose natives
// log what reached them, and a first bunch that may spawn the fixture's moving actor instead.
//
// Input: a first byte (bit 0: the level is the server, else the client; bit 1: the server's
// actor is owned by the connection's player), then bunches, each a flags byte (bit 0: it opens
// the channel), a packet number byte, a 16-bit little-endian bit count (cut to what is left)
// and the bits. On a client the first bunch must spawn the actor (a class or the level's static
// replica as the first reference); on a server the channel holds a replica already. The bunches
// go to channel 1 of one fresh connection, until the connection closes. Scripts run, so that a
// call that is let through reaches its native.
#include "FuzzSupport.h"

#include "FixtureGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NetStandInClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
char GActorBunchPackage[] = "ActorBunch";
}

// Objects travel as their place in a fixed table, so that the seeds' numbering does not move
// when the fixture packages gain exports.
class UFuzzActorMap : public UPackageMapLevel
{
    DECLARE_CLASS(UFuzzActorMap, UPackageMapLevel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    int32_t ObjectToIndex(UObject* Object) override
    {
        const auto Found = std::find(Indexed.begin(), Indexed.end(), Object);
        return Object && Found != Indexed.end() ? static_cast<int32_t>(Found - Indexed.begin()) : INDEX_NONE;
    }
    UObject* IndexToObject(int32_t Index, UBOOL) override
    {
        return Index >= 0 && Index < static_cast<int32_t>(Indexed.size()) ? Indexed[static_cast<size_t>(Index)]
                                                                         : nullptr;
    }
    int32_t GetMaxObjectIndex() override { return static_cast<int32_t>(Indexed.size()); }

    static inline std::vector<UObject*> Indexed;
};
VO_CLASS_SCHEMA_OF(UFuzzActorMap, VO_NO_PROPERTIES)
VO_IMPLEMENT_CLASS(GActorBunchPackage, UFuzzActorMap, UPackageMapLevel, 0, UObject, System, Default)

namespace
{
ULevel* GLevel = nullptr;
UStandInNetDriver* GDriver = nullptr;
APlayerPawn* GOwner = nullptr;
UClass* GReplica = nullptr;
AActor* GStatic = nullptr;

// A class of the fixture's TestGame package; the target has nothing to receive without it.
UClass* FixtureClass(const char* Name)
{
    auto* Class = Cast<UClass>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Name, 1));
    if (!Class)
    {
        std::fprintf(stderr, "The fixture class TestGame.%s did not load: the target needs the test package's "
                             "natives (a test build)\n", Name);
        std::exit(2);
    }
    return Class;
}

void AddNetFields(std::vector<UObject*>& Indexed, UClass* Class)
{
    for (int32_t i = 0; i < Class->NetFields.Num(); i++)
    {
        UField* Field = Class->NetFields(i);
        Indexed.push_back(Field);
        if (auto* Function = Cast<UFunction>(Field))
            for (UField* Parm = Function->Children; Parm; Parm = Parm->Next)
                Indexed.push_back(Parm);
    }
}

// The objects a reference may name: the actor classes, the static replica, then the actor's
// and the replica's net fields (numbered in this order) with the calls' parameters.
void IndexObjects(UClass* Mover)
{
    std::vector<UObject*>& Indexed = UFuzzActorMap::Indexed;
    Indexed = {AActor::StaticClass(), GReplica, GStatic, Mover};
    AddNetFields(Indexed, AActor::StaticClass());
    AddNetFields(Indexed, GReplica);
}

UActorChannel* OpenChannel(UNetConnection* Connection, bool Server, bool Owned)
{
    if (!Server)
        return static_cast<UActorChannel*>(Connection->CreateChannel(CHTYPE_Actor, 0, 1));
    auto* Channel = static_cast<UActorChannel*>(Connection->CreateChannel(CHTYPE_Actor, 1, 1));
    AActor* Actor = GLevel->SpawnActor(GReplica, NAME_None, Owned ? GOwner : nullptr, nullptr, FVector(),
                                       FRotator(), nullptr, 1);
    Actor->RemoteRole = ROLE_AutonomousProxy;
    Channel->SetActor(Actor);
    return Channel;
}

void MakeLevel()
{
    GLevel = MakeRooted<ULevel>("FuzzLevel");
    auto* Info = MakeRooted<ALevelInfo>("FuzzInfo");
    Info->Level = Info;
    Info->XLevel = GLevel;
    Info->bPlayBegun = 1; // or an actor drops every event, the calls among them
    GLevel->Actors.AddItem(Info);
    GLevel->Model = MakeRooted<UModel>("FuzzModel");
    GDriver = NewFuzzDriver("FuzzDriver", GLevel);
    GLevel->NetDriver = GDriver;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzNetwork();
    FName(NAME_Warning).SetFlags(RF_Suppress);
    StartFixtureGame();
    // A received call runs as an event: its native logs what arrived.
    GIsScriptable = 1;
    GReplica = FixtureClass("TestReplica");
    MakeLevel();
    GOwner = MakeRooted<APlayerPawn>("FuzzOwner");
    GStatic = GLevel->SpawnActor(GReplica, NAME_None, nullptr, nullptr, FVector(), FRotator(), nullptr, 1);
    UObject::AddRootObject(GStatic);
    GStatic->bStatic = 1;
    IndexObjects(FixtureClass("TestMover"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const bool Server = Data[0] & 1;
    const bool Owned = Data[0] & 2;
    GLevel->GetLevelInfo()->NetMode = Server ? NM_DedicatedServer : NM_Client;
    auto* Connection = static_cast<UStandInConnection*>(
        ConstructForInput(UStandInConnection::StaticClass(), UObject::GetTransientPackage()));
    RestartGeneratedNames(UFuzzActorMap::StaticClass());
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    delete Connection->PackageMap;
    auto* Map = static_cast<UFuzzActorMap*>(
        UObject::ConstructObject(UFuzzActorMap::StaticClass(), Connection, NAME_None, 0, nullptr, GError));
    KeepName(Map);
    Map->Connection = Connection;
    Connection->PackageMap = Map;
    if (Server)
        GDriver->ClientConnections.AddItem(Connection);
    else
        GDriver->ServerConnection = Connection;
    GOwner->Player = Connection;
    RestartGeneratedNames(UActorChannel::StaticClass());
    UActorChannel* Channel = OpenChannel(Connection, Server, Owned);
    KeepName(Channel);

    for (size_t At = 1; At + 4 <= Size && Connection->State != USOCK_Closed && !Channel->Closing;)
    {
        const uint8_t Flags = Data[At];
        const int32_t Room = static_cast<int32_t>(Size - At - 4) * 8;
        const int32_t Bits = std::min<int32_t>(Data[At + 2] | Data[At + 3] << 8, Room);
        FBitReader Source(Data + At + 4, Bits);
        FInBunch Bunch(Connection);
        Bunch.SetData(Source, Bits);
        Bunch.PacketNumber = Data[At + 1];
        Bunch.bOpen = Flags & 1;
        Bunch.bReliable = 1;
        Channel->ProcessBunch(Bunch);
        At += 4 + static_cast<size_t>((Bits + 7) / 8);
    }
    GOwner->Player = nullptr;
    delete Connection; // it leaves the driver
    for (int32_t i = GLevel->Actors.Num() - 1; i >= 1; i--)
    {
        AActor* Actor = GLevel->Actors(i);
        if (Actor && Actor != GStatic && !Actor->bDeleteMe)
            GLevel->DestroyActor(Actor, 1);
    }
    GLevel->CleanupDestroyed(1);
    CollectGarbageInTurn(Data, Size); // the destroyed actors
    return 0;
}
