// A client's pending connection takes the pawn its server made for it: the pawn gets the local
// viewport, the viewport lets go of its old pawn, and the connection opens.
#include <gtest/gtest.h>

#include <string>

#include "../Anim/MeshTestSupport.h"
#include "../FixtureTickSupport.h"
#include "NetTestSupport.h"
#include "VoEngine.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t KEY_SPACE = 0x20;

// A client level of the fixture game whose engine's client has one viewport holding Old.
struct FLocalPlayerScene : FTickScene
{
    FTestCache Cache; // resetting the input walks the pawn's input properties, listed in the resource cache
    bool Registered = (RegisterNetTestClasses(), true);
    FConnectionPair Pair{FPairOptions{.bInFixtureGame = true}};
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestViewport* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    APlayerPawn* Old = MakeFixtureObject<APlayerPawn>("Old");
    APlayerPawn* Pawn = MakeFixtureObject<APlayerPawn>("Pawn");

    FLocalPlayerScene()
    {
        Level->Engine = MakeFixtureObject<UGameEngine>("Engine");
        Level->Engine->Client = Client;
        Viewport->Input = MakeFixtureObject<UInput>("Input");
        Viewport->Input->Init(Viewport);
        Viewport->Actor = Old;
        Old->Player = Viewport;
        for (APlayerPawn* Each : {Old, Pawn})
        {
            Each->Level = Info;
            Each->XLevel = Level;
        }
        Pawn->Role = ROLE_SimulatedProxy;
        Info->LevelAction = 1;
        Pair.Client->State = USOCK_Pending;
        Pair.Client->CurrentNetSpeed = 7300;
        Viewport->CurrentNetSpeed = 20000;
    }
};
} // namespace

FRESH_ENGINE_TEST(NetLocalPlayer, ThePendingConnectionGivesThePawnTheViewportAndOpens)
{
    FLocalPlayerScene Scene;
    Scene.Viewport->Input->KeyDown[KEY_SPACE] = 1;
    Scene.Pair.Client->AttachLocalPlayer(Scene.Pawn);
    EXPECT_EQ(Scene.Pawn->Role, ROLE_AutonomousProxy);
    EXPECT_EQ(Scene.Pawn->ShowFlags, 0x1C80C);
    EXPECT_EQ(Scene.Pawn->RendMap, 5);
    EXPECT_EQ(Scene.Old->Player, nullptr);
    EXPECT_EQ(Scene.Viewport->Actor, Scene.Pawn);
    EXPECT_EQ(Scene.Pawn->Player, Scene.Viewport);
    EXPECT_EQ(Scene.Viewport->Input->KeyDown[KEY_SPACE], 0);
    EXPECT_EQ(Scene.Viewport->CurrentNetSpeed, 7300);
    EXPECT_EQ(Scene.Info->LevelAction, 0);
    EXPECT_EQ(Scene.Pair.Client->Actor, Scene.Pawn);
    EXPECT_EQ(Scene.Pair.Client->State, USOCK_Open);
}

// A fatal error shuts the resource cache down, so each state runs in a process of its own.
void ExpectNoPawnTakenIn(EConnectionState State)
{
    FLocalPlayerScene Scene;
    Scene.Pair.Client->State = State;
    const std::string Fatal = FatalErrorOf([&] { Scene.Pair.Client->AttachLocalPlayer(Scene.Pawn); });
    EXPECT_NE(Fatal.find("Assertion failed: State==USOCK_Pending"), std::string::npos) << State << ": " << Fatal;
    EXPECT_EQ(Scene.Pair.Client->State, State);
}

FRESH_ENGINE_TEST(NetLocalPlayer, AnOpenConnectionTakesNoPawn)
{
    ExpectNoPawnTakenIn(USOCK_Open);
}

FRESH_ENGINE_TEST(NetLocalPlayer, AClosedConnectionTakesNoPawn)
{
    ExpectNoPawnTakenIn(USOCK_Closed);
}

// A bunch for the pawn on its actor channel ends by attaching it, only when the connection is
// pending and the pawn is a player pawn owned by the local player.
FRESH_ENGINE_TEST(NetLocalPlayer, ABunchForTheOwnedPlayerPawnAttachesItWhilePending)
{
    struct FCase
    {
        const char* Name;
        EConnectionState State;
        bool bOwned;
        bool bPlayerPawn;
        bool bAttached;
    };
    const FCase Cases[] = {
        {"pending, owned player pawn", USOCK_Pending, true, true, true},
        {"open", USOCK_Open, true, true, false},
        {"not owned", USOCK_Pending, false, true, false},
        {"not a player pawn", USOCK_Pending, true, false, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FLocalPlayerScene Scene;
        Scene.Pair.Client->State = Case.State;
        AActor* Arrived = Scene.Pawn;
        if (!Case.bPlayerPawn)
        {
            Arrived = MakeFixtureObject<AActor>("Plain");
            Arrived->Level = Scene.Info;
            Arrived->XLevel = Scene.Level;
        }
        Arrived->Owner = Case.bOwned ? Scene.Old : nullptr;
        auto* Channel = static_cast<UActorChannel*>(Scene.Pair.Client->CreateChannel(CHTYPE_Actor, 0, 5));
        Channel->SetActor(Arrived);
        FInBunch Empty(Scene.Pair.Client);
        Channel->ProcessBunch(Empty);
        EXPECT_EQ(Scene.Viewport->Actor == Scene.Pawn, Case.bAttached);
        EXPECT_EQ(Scene.Pair.Client->State, Case.bAttached ? USOCK_Open : Case.State);
    }
}
