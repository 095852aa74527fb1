// Remote function calls: when a call is taken elsewhere, and the bits that carry it, checked by
// the independent decoder tests/tools/remote_call.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "../FixtureActorSupport.h"
#include "../ToolSupport.h"
#include "NetTestSupport.h"
#include "ScriptAssembler.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
// Looks only at the struct's own children, ignoring case. The first match of the name ends the
// search, so a field of another type gives null even if a later one would fit.
template<class T> T* FindField(UStruct* Outer, const char* Name)
{
    for (UField* Field = Outer->Children; Field; Field = Field->Next)
        if (!appStricmp(Field->GetName(), Name))
            return Cast<T>(Field);
    return nullptr;
}

template<class T> T* Make(const char* Name)
{
    return static_cast<T*>(KeepForTest(UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(),
                                                                FName(Name), 0, nullptr, GError)));
}

// The parameter block of Heard(int A, bool B, float C, string D).
struct FHeardParms
{
    // Order and types follow the Parm calls in BuildClasses. TryRemoteCall is handed the block's
    // address without its type, so the members must lie where the linked properties expect them;
    // PayloadIsBitExact compares the offsets.
    int32_t A;
    UBOOL B;
    float C;
    FString D;
};

// A dedicated server's level, an actor of a class with replicated functions owned by a
// player pawn whose player is the server's connection to a client.
struct FCallScene
{
    // The test classes register before the first of them is made.
    bool Registered = (RegisterNetTestClasses(), true);
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    // The classes and functions stay null until BuildClasses runs in the constructor.
    UClass* CallerClass = nullptr;
    UClass* ChildClass = nullptr;
    UFunction* Heard = nullptr;
    UFunction* Silent = nullptr;
    UFunction* ChildHeard = nullptr;
    ULevel* Level = MakeFixtureObject<ULevel>("CallLevel");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("CallInfo");
    UTestNetDriver* ServerDriver = Make<UTestNetDriver>("ServerDriver");
    UTestNetDriver* ClientDriver = Make<UTestNetDriver>("ClientDriver");
    UTestConnection* Server = Make<UTestConnection>("Server");
    UTestConnection* Client = Make<UTestConnection>("Client");
    FTestNotify ClientNotify;
    APlayerPawn* Player = nullptr;
    AActor* Caller = nullptr;

    FCallScene()
    {
        RegisterNetTestClasses();
        UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
        // Must come before Spawn, which needs a finished class.
        BuildClasses();
        Level->Actors.AddItem(Info);
        // Any call is judged by this mode first: the first test sets it to 0 to see that calls
        // then stay local.
        Info->NetMode = 1;
        Level->NetDriver = ServerDriver;
        ServerDriver->Notify = Level;
        ClientDriver->Notify = &ClientNotify;
        Server->InitConnection(ServerDriver, 512, USOCK_Open);
        Client->InitConnection(ClientDriver, 512, USOCK_Open);
        Server->PackageMap = Make<UTestPackageMap>("ServerMap");
        Client->PackageMap = Make<UTestPackageMap>("ClientMap");
        Server->CreateChannel(CHTYPE_Control, 1, 0);
        Player = MakeFixtureObject<APlayerPawn>("Player");
        // This link leads a call to its client: from the actor to its owner, and from that pawn to
        // the connection. The pawn has to exist before Spawn, which stores it as the owner.
        Player->Player = Server;
        Caller = Spawn(CallerClass, "Caller");
    }

    // Sets the roles and the owner that decide where a call runs. The actor is not added to the
    // level's list, as the tests call it directly.
    AActor* Spawn(UClass* Class, const char* Name)
    {
        auto* Made = static_cast<AActor*>(Builder.Object(Class, Name, false));
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Role = ROLE_Authority;
        Made->RemoteRole = ROLE_SimulatedProxy;
        Made->Owner = Player;
        return Made;
    }

    void BuildClasses()
    {
        CallerClass = Builder.Class("Caller", AActor::StaticClass());
        CallerClass->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        Silent = Builder.Function(CallerClass, "Silent", FUNC_Net);
        Builder.Finish(Silent, FScriptAssembler().Return().Nothing());
        UFunction* Other = Builder.Function(CallerClass, "Other", FUNC_Net);
        Builder.Finish(Other, FScriptAssembler().Return().Nothing());
        Heard = Builder.Function(CallerClass, "Heard", FUNC_Net);
        Builder.Parm<UIntProperty>(Heard, "A");
        Builder.Parm<UBoolProperty>(Heard, "B");
        Builder.Parm<UFloatProperty>(Heard, "C");
        Builder.Parm<UStrProperty>(Heard, "D");
        Builder.Finish(Heard, FScriptAssembler().Return().Nothing());
        Builder.LinkClass(CallerClass);
        // The conditions: Silent's is false, the others' true.
        FScriptAssembler().IntConst(0).IntConst(1).InstallInto(CallerClass);
        // RepOffset is where a function's condition starts in the class's script. The first
        // constant takes five bytes, so the 0 lies at offset 0 and the 1 at offset 5.
        Silent->RepOffset = 0;
        Other->RepOffset = Heard->RepOffset = 5;
        // Emptied first, so that the list holds just these three functions in this order.
        CallerClass->NetFields.Empty();
        for (UField* Field : {static_cast<UField*>(Silent), static_cast<UField*>(Other), static_cast<UField*>(Heard)})
            CallerClass->NetFields.AddItem(Field);

        ChildClass = Builder.Class("CallerChild", CallerClass);
        ChildClass->ClassConstructor = CallerClass->ClassConstructor;
        // The override declares no parameters, and no condition offset or net field is set up for
        // it. All of these have to be found through SuperField, in Heard.
        ChildHeard = Builder.Function(ChildClass, "Heard", FUNC_Net);
        ChildHeard->SuperField = Heard;
        Builder.Finish(ChildHeard, FScriptAssembler().Return().Nothing());
        Builder.LinkClass(ChildClass);
    }

    // Opens the caller's channel and sends its first bunch, so that calls travel alone.
    void OpenChannel(AActor* Actor)
    {
        // INDEX_NONE leaves the choice of the channel's index to the connection. The actor must be
        // set before it can be replicated, and the flush before the clear keeps the opening bunch
        // out of what DecodeLastCall reads.
        auto* Channel = static_cast<UActorChannel*>(Server->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE));
        Channel->SetActor(Actor);
        Channel->ReplicateActor();
        Server->FlushPacket();
        Server->Carried.clear();
        Server->QueuedByteCount = -1000000; // ample net-speed credit: the budget is not under test here
    }

    // The call as the decoder should read it: the field index of Heard, then the parameters.
    std::string Expected(UClass* Class, const char* Parms)
    {
        // The index comes from the cache of the class given, but the field looked up is Heard even
        // for the child class. An index of 12 and parameters [7] would give {"field": 12, "parms":
        // [7], "left": 0} and a newline, compared as a whole.
        FClassCache* Cache = Server->PackageMap->GetClassCache(Class);
        return "{\"field\": " + std::to_string(Cache->FindField(Heard)->NetIndex) + ", \"parms\": " + Parms +
               ", \"left\": 0}\n";
    }

    // The decoder's view of the last call the server sent.
    std::string DecodeLastCall(UClass* Class, const char* Types)
    {
        // The flush moves the buffered call into Carried, which is not cleared between calls: a
        // second decode in one test gets the packets of both. The bits name no types, so the
        // decoder is told the class's highest index and the parameter types in their declared
        // order.
        Server->FlushPacket();
        return DecodeActorBunch(Server->Carried,
                                std::to_string(Server->PackageMap->GetClassCache(Class)->GetMaxIndex()) + " " + Types);
    }
};
}

// TryRemoteCall answers 0 when the function is to run here and 1 when it is not. Each case changes
// the scene and puts it back before the next, so the order of these lines matters.
FRESH_ENGINE_TEST(RemoteCall, WhenACallIsTakenElsewhere)
{
    FCallScene Scene;
    FHeardParms Parms{};
    Scene.Info->NetMode = 0;
    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 0) << "standalone runs everything here";
    Scene.Info->NetMode = 1;

    Scene.Heard->FunctionFlags |= FUNC_Static;
    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 0);
    Scene.Heard->FunctionFlags &= ~FUNC_Static;

    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Silent, &Parms, nullptr), 0) << "its condition is false";

    // Owned by no networked player: runs here.
    Scene.Player->Player = nullptr;
    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 0);
    Scene.Player->Player = Scene.Server;

    // A proxy runs only simulated functions itself.
    Scene.Caller->Role = ROLE_SimulatedProxy;
    // Without FUNC_Net the answer is still 1: a proxy does not run a function that is not
    // simulated, even if there is nowhere to send it.
    Scene.Heard->FunctionFlags &= ~FUNC_Net;
    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 1);
    Scene.Heard->FunctionFlags |= FUNC_Simulated;
    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 0);
    // Assigning the flag instead of adding it also drops FUNC_Simulated.
    Scene.Heard->FunctionFlags = FUNC_Net;
    Scene.Caller->Role = ROLE_Authority;

    // The server opens the actor's channel for the first call, replicating the actor first.
    EXPECT_EQ(Scene.Server->ActorChannelMap.Find(Scene.Caller), nullptr);
    EXPECT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 1);
    UActorChannel** Channel = Scene.Server->ActorChannelMap.Find(Scene.Caller);
    ASSERT_NE(Channel, nullptr);
    // A packet number shows that the opening bunch was really sent, not just that the channel was
    // made.
    EXPECT_NE((*Channel)->OpenPacketNumber, INDEX_NONE);
    // The proxy case above also answered 1 but sent nothing, so just the last call is counted.
    EXPECT_EQ(Scene.Level->Stats.NumRPC, 1);
}

FRESH_ENGINE_TEST(RemoteCall, PayloadIsBitExact)
{
    FCallScene Scene;
    // Checked before any call, since a shifted member would make the later comparisons
    // meaningless.
    for (const auto& [Name, Offset] : {std::pair{"A", offsetof(FHeardParms, A)}, std::pair{"B", offsetof(FHeardParms, B)},
                                       std::pair{"C", offsetof(FHeardParms, C)}, std::pair{"D", offsetof(FHeardParms, D)}})
        ASSERT_EQ(static_cast<size_t>(FindField<UProperty>(Scene.Heard, Name)->Offset), Offset) << Name;
    Scene.OpenChannel(Scene.Caller);
    // A is zero and reads back as null, while the other three carry values.
    FHeardParms Parms{0, 1, 1.5f, FString("hi")};
    ASSERT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Parms, nullptr), 1);
    EXPECT_EQ(Scene.DecodeLastCall(Scene.CallerClass, "int bool float str"),
              Scene.Expected(Scene.CallerClass, "[null, true, 1.5, \"hi\"]"));

    FHeardParms Zero{};
    ASSERT_EQ(Scene.Caller->TryRemoteCall(Scene.Heard, &Zero, nullptr), 1);
    EXPECT_EQ(Scene.DecodeLastCall(Scene.CallerClass, "int bool float str"),
              Scene.Expected(Scene.CallerClass, "[null, false, null, null]"))
        << "zero parameters cost one bit each, a bool none";
}

FRESH_ENGINE_TEST(RemoteCall, AnOverrideTravelsAsTheFunctionItOverrides)
{
    FCallScene Scene;
    AActor* Child = Scene.Spawn(Scene.ChildClass, "Child");
    // Opened beforehand because a first call would open the channel itself and mix the actor's own
    // bunch with the call.
    Scene.OpenChannel(Child);
    FHeardParms Parms{7, 0, 0.0f, FString()};
    ASSERT_EQ(Child->TryRemoteCall(Scene.ChildHeard, &Parms, nullptr), 1);
    // Index and upper bound both come from the child's class, as the channel belongs to an actor
    // of that class. The 7 proves that the parameters were read by the layout of Heard.
    EXPECT_EQ(Scene.DecodeLastCall(Scene.ChildClass, "int bool float str"),
              Scene.Expected(Scene.ChildClass, "[7, false, null, null]"));
}
