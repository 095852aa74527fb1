// The test game's replicated class between two levels, a server's and a client's, over the
// memory pair with the packages numbered as both ends load them: every bunch the actor channel
// carries each way is read back by the independent decoder tests/tools/replication.py from the
// class's field layout alone, to the last bit, and says what the server set and called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoPrimitive.h"
#include "VoTestNetClasses.h"
#include "VoZoneClasses.h"

namespace
{
// A level over the builder's room, playing in Mode, served by Driver.
ULevel* RoomLevel(const std::string& Name, UGameEngine* Engine, ENetMode Mode, UNetDriver* Driver)
{
    auto* Level = MakeFixtureObject<ULevel>(Name.c_str());
    auto* Model = MakeFixtureObject<UModel>((Name + "Model").c_str());
    BuildRoomModel(*Model, BoxRoom());
    Level->Model = Model;
    Level->Engine = Engine;
    auto* Info = MakeFixtureObject<ALevelInfo>((Name + "Info").c_str());
    Info->Level = Info;
    Info->XLevel = Level;
    Info->bPlayBegun = 1;
    Info->bFullDetail = 1;
    Info->NetMode = Mode;
    Level->Actors.AddItem(Info);
    Level->SetActorCollision(1);
    Level->NetDriver = Driver;
    Driver->Notify = Level;
    return Level;
}

// The decoder's name for a property's network form, "" for one it does not read.
std::string WireType(UProperty* Property)
{
    if (auto* Struct = Cast<UStructProperty>(Property))
    {
        for (const char* Known : {"Vector", "Rotator", "Plane"})
            if (!appStricmp(Struct->Struct->GetName(), Known))
                return std::string(1, static_cast<char>(Known[0] + 'a' - 'A')) + (Known + 1);
        return "";
    }
    const std::pair<UClass*, const char*> Types[] = {
        {UByteProperty::StaticClass(), "byte"},   {UIntProperty::StaticClass(), "int"},
        {UFloatProperty::StaticClass(), "float"}, {UBoolProperty::StaticClass(), "bool"},
        {UStrProperty::StaticClass(), "str"},     {UNameProperty::StaticClass(), "name"},
        {UObjectProperty::StaticClass(), "object"}};
    for (const auto& [Class, Name] : Types)
        if (Property->IsA(Class))
            return Name;
    return "";
}

// One field of the class as the decoder's layout describes it.
std::string FieldLayout(UField* Field, UPackageMap* Map)
{
    const std::string Name = std::string("\"name\": \"") + Field->GetName() + "\"";
    if (auto* Function = Cast<UFunction>(Field))
    {
        std::string Parms;
        for (UField* Child = Function->Children; Child; Child = Child->Next)
        {
            auto* Parm = Cast<UProperty>(Child);
            if (!Parm || (Parm->PropertyFlags & (CPF_Parm | CPF_ReturnParm)) != CPF_Parm)
                break;
            if (Map->ObjectToIndex(Parm) != INDEX_NONE)
                Parms += (Parms.empty() ? "\"" : ", \"") + WireType(Parm) + "\"";
        }
        return "{" + Name + ", \"function\": true, \"parms\": [" + Parms + "]}";
    }
    auto* Property = static_cast<UProperty*>(Field);
    auto* Byte = Cast<UByteProperty>(Property);
    const int32_t Names = Byte && Byte->Enum ? Byte->Enum->Names.Num() : 0;
    return "{" + Name + ", \"type\": \"" + WireType(Property) + "\", \"dim\": " + std::to_string(Property->ArrayDim) +
           ", \"enum\": " + std::to_string(Names) + "}";
}

// The server's replica, its channel, and the client's level that receives it.
struct FWireScene
{
    bool Registered = (RegisterNetTestClasses(), RegisterEngineEventNames(), true);
    bool Loaded = UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail) != nullptr;
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    FConnectionPair Pair{FPairOptions{.bLevelMap = true, .bInFixtureGame = true}};
    UGameEngine* Engine = MakeFixtureObject<UGameEngine>("Engine");
    ULevel* ServerLevel = RoomLevel("ServerLevel", Engine, NM_DedicatedServer, Pair.ServerDriver);
    ULevel* ClientLevel = RoomLevel("ClientLevel", Engine, NM_Client, Pair.ClientDriver);
    APlayerPawn* OwnerPawn = MakeFixtureObject<APlayerPawn>("OwnerPawn");
    UClass* Replica = ATestReplica::StaticClass();

    FWireScene()
    {
        GLog = &Log;
        Engine->DefaultPrimitive = MakeFixtureObject<UPrimitive>("Cylinder");
        OwnerPawn->Player = Pair.Server;
        // Both ends number the packages the replica's own package brings, as a server's
        // announcement and a client's loading of it would.
        for (UNetConnection* Connection : {Pair.Client, Pair.Server})
        {
            Connection->PackageMap->AddLinker(Replica->GetLinker());
            Connection->PackageMap->Compute();
        }
        // Ample net-speed credit: the budget is not under test here.
        Pair.Server->QueuedByteCount = Pair.Client->QueuedByteCount = -1000000;
        Pair.Open(Pair.Client, 0);
        Pair.Open(Pair.Server, 0);
    }
    ~FWireScene()
    {
        GLog = SavedLog;
        ServerLevel->SetActorCollision(0);
        ClientLevel->SetActorCollision(0);
    }

    // The layout of the replica's class on the server's map, for the decoder reading Channel.
    std::string Layout(int32_t Channel) const
    {
        UPackageMap* Map = Pair.Server->PackageMap;
        FClassCache* Cache = Map->GetClassCache(Replica);
        std::string Fields;
        for (FClassCache* Level = Cache; Level; Level = Level->SuperCache)
            for (int32_t i = 0; i < Level->Entries.Num(); i++)
                Fields += (Fields.empty() ? "\"" : ", \"") + std::to_string(Level->Entries(i).NetIndex) +
                          "\": " + FieldLayout(Level->Entries(i).Field, Map);
        return "{\"maxpacket\": 512, \"channel\": " + std::to_string(Channel) +
               ", \"fieldmax\": " + std::to_string(Cache->GetMaxIndex()) +
               ", \"objectmax\": " + std::to_string(Map->GetMaxObjectIndex()) +
               ", \"namemax\": " + std::to_string(Map->MaxNameIndex) + ", \"objects\": {\"" +
               std::to_string(Map->ObjectToIndex(Replica)) + "\": {\"name\": \"" + Replica->GetPathText() +
               "\", \"class\": true}}, \"fields\": {" + Fields + "}}";
    }

    // A call of the replica's remote function, made as script makes it.
    static void Call(AActor* Actor, const char* Name, int32_t Count)
    {
        FTestReplicaCallParms Parms{Count};
        Actor->CallEvent(Actor->FindFunctionOrFail(FName(Name)), &Parms);
    }

    void ServerToClient()
    {
        Pair.Server->FlushPacket();
        Pair.Deliver(Pair.Server);
    }

    bool Logged(const std::string& Text) const
    {
        for (const std::string& Line : Log.Texts)
            if (Line == Text)
                return true;
        return false;
    }
};

// A decoded bunch without its packet number, which the run decides.
std::string WithoutPacket(const std::string& Line)
{
    const size_t Comma = Line.find(", ");
    return Line.starts_with("{\"packet\": ") && Comma != std::string::npos ? "{" + Line.substr(Comma + 2) : Line;
}
} // namespace

FRESH_ENGINE_TEST(ReplicationWire, TwoLevelsReplicateTheTestClassAsTheDecoderReadsIt)
{
    FWireScene Scene;
    ASSERT_TRUE(Scene.Loaded);
    auto* Source = static_cast<ATestReplica*>(Scene.ServerLevel->SpawnActor(
        Scene.Replica, NAME_None, nullptr, nullptr, FVector(100.25f, -50.75f, 12.5f), FRotator(), nullptr, 1));
    ASSERT_NE(Source, nullptr);
    Source->Owner = Scene.OwnerPawn;
    Source->Role = ROLE_Authority;
    Source->RemoteRole = ROLE_SimulatedProxy;
    Source->Sent = 41;
    auto* Channel = static_cast<UActorChannel*>(Scene.Pair.Server->CreateChannel(CHTYPE_Actor, 1));
    ASSERT_NE(Channel, nullptr);
    Channel->SetActor(Source);
    Channel->ReplicateActor();
    Scene.ServerToClient();
    Scene.Pair.Exchange();
    Scene.Pair.Exchange();
    ASSERT_EQ(Channel->OpenAcknowledged, 1);
    Source->Sent = 42;
    Channel->ReplicateActor();
    Scene.ServerToClient();
    Scene.Call(Source, "ToClient", 30);
    Scene.ServerToClient();
    Scene.Call(Source, "ToClient", 0);
    Scene.ServerToClient();

    auto* Copy = static_cast<UActorChannel*>(Scene.Pair.Client->Channels[Channel->ChIndex]);
    ASSERT_NE(Copy, nullptr);
    auto* Received = static_cast<ATestReplica*>(Copy->Actor);
    ASSERT_NE(Received, nullptr);
    EXPECT_EQ(Received->XLevel, Scene.ClientLevel);
    Scene.Call(Received, "ToServer", 60);
    Scene.Pair.Client->FlushPacket();
    Scene.Pair.Deliver(Scene.Pair.Client);

    const std::string Layout = Scene.Layout(Channel->ChIndex);
    const std::vector<std::string> Sent = DecodeReplication(Scene.Pair.Server->Carried, Layout);
    const std::vector<std::string> Expected = {
        "{\"open\": 1, \"close\": 0, \"reliable\": 1, \"spawn\": {\"object\": \"TestGame.TestReplica\", "
        "\"location\": [100.25, -50.75, 12.5]}, \"items\": [[\"value\", \"Role\", 0, 2], "
        "[\"value\", \"bNetOwner\", 0, 1], [\"value\", \"Sent\", 0, 41]], \"fault\": null, \"left\": 0}",
        "{\"open\": 0, \"close\": 0, \"reliable\": 0, \"spawn\": null, \"items\": [[\"value\", \"Sent\", 0, 42]], "
        "\"fault\": null, \"left\": 0}",
        "{\"open\": 0, \"close\": 0, \"reliable\": 1, \"spawn\": null, \"items\": [[\"call\", \"ToClient\", [30]]], "
        "\"fault\": null, \"left\": 0}",
        "{\"open\": 0, \"close\": 0, \"reliable\": 1, \"spawn\": null, \"items\": [[\"call\", \"ToClient\", [null]]], "
        "\"fault\": null, \"left\": 0}",
    };
    ASSERT_EQ(Sent.size(), Expected.size()) << Layout << "\n" << (Sent.empty() ? "" : Sent[0]);
    for (size_t i = 0; i < Sent.size(); i++)
        EXPECT_EQ(WithoutPacket(Sent[i]), Expected[i]) << "bunch " << i;

    const std::vector<std::string> Answered = DecodeReplication(Scene.Pair.Client->Carried, Layout);
    ASSERT_EQ(Answered.size(), 1u);
    EXPECT_EQ(WithoutPacket(Answered[0]), "{\"open\": 0, \"close\": 0, \"reliable\": 1, \"spawn\": null, \"items\": "
                                          "[[\"call\", \"ToServer\", [60]]], \"fault\": null, \"left\": 0}");

    // What the decoder read is what the client's copy holds and what the natives logged.
    EXPECT_EQ(Received->GetClass(), Scene.Replica);
    EXPECT_EQ(Received->Location.X, 100.25f);
    EXPECT_EQ(Received->Location.Y, -50.75f);
    EXPECT_EQ(Received->Location.Z, 12.5f);
    EXPECT_EQ(Received->Sent, 42);
    EXPECT_EQ(Received->Role, ROLE_SimulatedProxy);
    EXPECT_EQ(Received->RemoteRole, ROLE_Authority);
    EXPECT_TRUE(Scene.Logged("TestReplica ToClient 30 (Role 2)"));
    EXPECT_TRUE(Scene.Logged("TestReplica ToClient 0 (Role 2)"));
    EXPECT_TRUE(Scene.Logged("TestReplica ToServer 60 (Role 4)"));
}
