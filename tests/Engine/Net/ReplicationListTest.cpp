// The native replication lists: which changed properties each class lists under which
// conditions, read back by name from the indices they write.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "NetTestSupport.h"
#include "VoInfoClasses.h"
#include "VoPawnClasses.h"
#include "VoTexture.h"

namespace
{
// Gives every property of the classes a distinct net field index (one per element) and
// remembers its name, so that a list's output reads as names.
class FListReader
{
public:
    FListReader()
    {
        RegisterNetTestClasses();
        Map = KeepForTest(static_cast<UTestPackageMap*>(UObject::ConstructObject(
            UTestPackageMap::StaticClass(), UObject::GetTransientPackage(), FName("ListMap"), 0, nullptr, GError)));
        for (UClass* Class : {AActor::StaticClass(), APawn::StaticClass(), APlayerPawn::StaticClass(),
                              AGameReplicationInfo::StaticClass(), APlayerReplicationInfo::StaticClass()})
        {
            Class->ClassFlags |= CLASS_ReplicationList;
            for (UField* Field = Class->Children; Field; Field = Field->Next)
                if (UProperty* Property = Cast<UProperty>(Field))
                    Number(Property);
        }
    }

    std::vector<std::string> List(AActor* Actor, AActor* Recent)
    {
        int32_t Out[512];
        int32_t* End = Actor->ListReplicatedProperties(reinterpret_cast<uint8_t*>(Recent), nullptr, Out, Map);
        std::vector<std::string> Names;
        for (int32_t* Index = Out; Index < End; Index++)
            Names.push_back(NameOf[*Index]);
        return Names;
    }

    UTestPackageMap* Map;

private:
    void Number(UProperty* Property)
    {
        Property->PropertyFlags |= CPF_Net;
        Property->RepIndex = static_cast<uint16_t>(Next);
        for (int32_t i = 0; i < Property->ArrayDim; i++)
            NameOf[Next++] = Property->ArrayDim == 1 ? std::string(Property->GetName())
                                                      : std::string(Property->GetName()) + "[" + std::to_string(i) + "]";
    }

    int32_t Next = 0;
    std::map<int32_t, std::string> NameOf;
};

using FNames = std::vector<std::string>;

// An actor and its recent block (a second actor of the class, as last sent) with authority.
template<class T> std::pair<T*, T*> MakePair(const char* Name)
{
    T* Actor = MakeFixtureObject<T>(Name);
    T* Recent = MakeFixtureObject<T>((std::string(Name) + "Recent").c_str());
    for (T* Each : {Actor, Recent})
    {
        Each->Role = ROLE_Authority;
        Each->RemoteRole = ROLE_SimulatedProxy;
    }
    return {Actor, Recent};
}
}

FRESH_ENGINE_TEST(ReplicationList, ActorListFollowsItsConditions)
{
    FListReader Reader;
    auto [Actor, Recent] = MakePair<AActor>("Subject");
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{});

    // Only an authority lists anything.
    Actor->Owner = Recent;
    Actor->Role = ROLE_SimulatedProxy;
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{});
    Actor->Role = ROLE_Authority;
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{"Owner"});

    // An owner the connection cannot send counts as none.
    Reader.Map->Unsendable = Recent;
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{});
    Reader.Map->Unsendable = nullptr;
    Actor->Owner = nullptr;

    // A sprite sends its location on the first update, never its rotation.
    Actor->DrawType = Recent->DrawType = 1;
    Actor->bNetFirstUpdate = 1;
    Actor->Location = FVector(1, 2, 3);
    Actor->Rotation = FRotator(0, 100, 0);
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{"Location"});
    Actor->DrawType = Recent->DrawType = 2;
    EXPECT_EQ(Reader.List(Actor, Recent), (FNames{"Location", "Rotation"}));
    Actor->Location = Recent->Location;
    Actor->Rotation = Recent->Rotation;

    // Mesh looks: each skin element under its own index, only for meshes.
    Actor->MultiSkins[5] = MakeFixtureObject<UTexture>("Skin");
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{"MultiSkins[5]"});
    Actor->DrawType = Recent->DrawType = 1;
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{});
    Actor->MultiSkins[5] = nullptr;

    // -0.0 and 0.0 differ as raw floats; a vector compares its components as floats.
    Recent->DrawScale = 0.0f;
    Actor->DrawScale = -0.0f;
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{"DrawScale"});
    Actor->DrawScale = 0.0f;
    Actor->PrePivot = FVector(-0.0f, 0.0f, 0.0f);
    Recent->PrePivot = FVector(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{});

    // A listed property that the class's package does not replicate has no slot to send.
    Actor->Owner = Recent;
    AActor::StaticClass()->FindPropertyByName("Owner")->PropertyFlags &= ~CPF_Net;
    EXPECT_EQ(Reader.List(Actor, Recent), FNames{});
}

FRESH_ENGINE_TEST(ReplicationList, SimulatedPawnProxyGetsPlacementAndVelocityOnly)
{
    FListReader Reader;
    auto [Pawn, Recent] = MakePair<APawn>("Runner");
    Pawn->bNetPawnProxy = Recent->bNetPawnProxy = 1;
    Pawn->Location = FVector(10, 0, 0);
    Pawn->Velocity = FVector(5, 0, 0);
    Pawn->Physics = PHYS_Falling;
    Pawn->Acceleration = FVector(1, 1, 1);
    EXPECT_EQ(Reader.List(Pawn, Recent), (FNames{"Location", "Velocity"}));
    // The first update of a non-proxy simulated actor sends its movement too.
    Pawn->bNetPawnProxy = Recent->bNetPawnProxy = 0;
    Pawn->bNetFirstUpdate = 1;
    EXPECT_EQ(Reader.List(Pawn, Recent), (FNames{"Location", "Physics", "Acceleration", "Velocity"}));
}

FRESH_ENGINE_TEST(ReplicationList, SubclassListsFollowTheirBase)
{
    FListReader Reader;
    auto [Info, RecentInfo] = MakePair<APlayerReplicationInfo>("Info");
    RecentInfo->PlayerName = "Player";
    Info->PlayerName = "PLAYER";
    EXPECT_EQ(Reader.List(Info, RecentInfo), FNames{}) << "a change of case alone is not sent";
    Info->PlayerName = "Playa";
    EXPECT_EQ(Reader.List(Info, RecentInfo), FNames{"PlayerName"});

    auto [Game, RecentGame] = MakePair<AGameReplicationInfo>("Game");
    Game->RemainingTime = 30;
    EXPECT_EQ(Reader.List(Game, RecentGame), FNames{});
    Game->bNetFirstUpdate = 1;
    EXPECT_EQ(Reader.List(Game, RecentGame), FNames{"RemainingTime"});

    // A client's own pawn sends only what the player types in.
    auto [Player, RecentPlayer] = MakePair<APlayerPawn>("Player");
    Player->Role = RecentPlayer->Role = ROLE_AutonomousProxy;
    Player->Password = "secret";
    Player->Health = 5;
    Player->ViewRotation = FRotator(1, 2, 3);
    EXPECT_EQ(Reader.List(Player, RecentPlayer), FNames{"Password"});
    Player->bDemoRecording = 1;
    EXPECT_EQ(Reader.List(Player, RecentPlayer), (FNames{"ViewRotation", "Password"}));

    // The gate is the declaring class's flag.
    APawn::StaticClass()->ClassFlags &= ~CLASS_ReplicationList;
    Player->bDemoRecording = 0;
    EXPECT_EQ(Reader.List(Player, RecentPlayer), FNames{"Password"});
}

FRESH_ENGINE_TEST(ReplicationList, NetPriorityIsTimeTimesPriority)
{
    AActor* Actor = MakeFixtureObject<AActor>("Prioritised");
    Actor->NetPriority = 3.0f;
    EXPECT_FLOAT_EQ(Actor->ComputeNetPriority(nullptr, 2.0f, 0.5f), 6.0f);
}
