// The server level the network benchmarks share: a box room of wandering actors, replicated by
// a stand-in driver to stand-in clients whose pawns stand among them, objects travelling under
// the slot package map. Each benchmark is one program, so one of its files includes this (it
// registers the package map's class).
#pragma once

#include <vector>

#include "BspBuilder.h"
#include "FixtureEngineBench.h"
#include "SlotPackageMap.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t ACTORS = 2000;
constexpr float FRAME_SECONDS = 1.f / 30.f;
constexpr float UPDATES_PER_SECOND = 10.f;
constexpr float ROOM_HALF = 240.f; // inside the box room's walls

template<class T> T* Make(UClass* Class = T::StaticClass(), UObject* Outer = GTransientPackage)
{
    auto* Made = static_cast<T*>(UObject::ConstructObject(Class, Outer, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

// The same scattering on every run.
float Scatter(uint32_t& Seed)
{
    Seed = Seed * 1664525u + 1013904223u;
    return (static_cast<float>(Seed >> 8) / static_cast<float>(1u << 24) * 2.f - 1.f) * ROOM_HALF;
}

struct FBenchServer
{
    const bool bLevelMap; // each client keeps its own level package map; else the slot map above
    ULevel* Level = Make<ULevel>();
    ALevelInfo* Info = Make<ALevelInfo>();
    UStandInNetDriver* Driver = Make<UStandInNetDriver>();
    std::vector<AActor*> Actors;
    std::vector<UStandInConnection*> Clients;
    uint32_t Seed = 1;

    FBenchServer(bool bInLevelMap, int32_t ClientCount, int32_t ActorCount = ACTORS) : bLevelMap(bInLevelMap)
    {
        UModel* Model = Make<UModel>();
        BuildRoomModel(*Model, BoxRoom());
        Level->Model = Model;
        Info->Level = Info;
        Info->XLevel = Level;
        Info->TimeDilation = 1.f;
        Level->Actors.AddItem(Info);
        Level->FirstTickedIndex = 1;
        Level->NetDriver = Driver;
        Driver->Notify = Level;
        Driver->RelevantTimeout = 5.f;
        // The clients send nothing back: their links stay open for the whole run.
        Driver->ConnectionTimeout = 1e9f;
        Driver->InitialConnectTimeout = 1e9f;
        if (bLevelMap)
        {
            // The Engine package numbered as a server numbers its packages for its clients.
            Driver->MasterMap = Make<UPackageMap>();
            check(AActor::StaticClass()->GetLinker());
            Driver->MasterMap->AddLinker(AActor::StaticClass()->GetLinker());
            Driver->MasterMap->Compute();
        }
        for (int32_t i = 0; i < ActorCount; i++)
            Actors.push_back(Place(Make<AActor>()));
        for (int32_t i = 0; i < ClientCount; i++)
            Clients.push_back(Connect());
    }

    AActor* Place(AActor* Actor)
    {
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Location = FVector(Scatter(Seed), Scatter(Seed), 0.f);
        Actor->Role = ROLE_Authority;
        Actor->RemoteRole = ROLE_SimulatedProxy;
        Actor->NetPriority = 1.f;
        Actor->NetUpdateFrequency = UPDATES_PER_SECOND;
        Level->Actors.AddItem(Actor);
        return Actor;
    }

    UStandInConnection* Connect()
    {
        auto* Connection = Make<UStandInConnection>();
        Connection->InitConnection(Driver, 512, USOCK_Open);
        if (bLevelMap)
            Connection->PackageMap->Copy(Driver->MasterMap);
        else
            Connection->PackageMap = Make<UBenchPackageMap>(UBenchPackageMap::StaticClass(), Connection);
        Connection->CreateChannel(CHTYPE_Control, 1, 0);
        Connection->CurrentNetSpeed = Driver->MaxClientRate;
        auto* Pawn = static_cast<APlayerPawn*>(Place(Make<APlayerPawn>()));
        Pawn->RemoteRole = ROLE_AutonomousProxy;
        Pawn->Player = Connection;
        Connection->Actor = Pawn;
        Driver->ClientConnections.AddItem(Connection);
        return Connection;
    }

    // Every actor takes a small step, as a level's physics would move it between frames.
    void Wander()
    {
        for (AActor* Actor : Actors)
        {
            Actor->Location.X = Actor->Location.X > ROOM_HALF ? -ROOM_HALF : Actor->Location.X + 1.f;
            Actor->Velocity = FVector(30.f, 0.f, 0.f);
        }
    }

    // The network side of one server frame; each connection's tick grants its allowance.
    void Frame()
    {
        FMemoryMark Mark(GMem);
        Level->TimeSeconds += FRAME_SECONDS;
        Driver->TickReceive(FRAME_SECONDS);
        Level->TickNetServer(FRAME_SECONDS);
        Driver->TickConnections();
    }
};
} // namespace

// What a network benchmark starts with: the fixture engine and the stand-in package.
inline void StartNetServerBench()
{
    StartFixtureEngine();
    UObject::FindOrCreatePackage(nullptr, GNetStandInPackage);
}
