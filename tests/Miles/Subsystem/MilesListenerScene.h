// The scene of the subsystem's playing tests: a level with a player whose viewport is the
// subsystem's listener at the origin (in the frame the update gets, X points right and Z ahead),
// and actors placed in it as sound sources.
#pragma once

#include "Client/ViewportTestSupport.h"
#include "MilesSubsystemSupport.h"

inline constexpr int32_t REAL_TIME_FLAGS = 0x4800;

struct FListenerScene : FViewportScene
{
    UMilesAudioSubsystem* Audio = MakeAudio();
    FCoords Listener{FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};

    FListenerScene()
    {
        Player->ShowFlags = REAL_TIME_FLAGS;
        EXPECT_TRUE(Audio->Init());
        Audio->SetViewport(Viewport);
    }
    ~FListenerScene() { Audio->RouteDestroy(); }

    // One frame's update, then the level's time moves on by Step for the next.
    void Update(double Step)
    {
        Audio->Update(FPointRegion(), Listener);
        Info->TimeSeconds += Step;
    }

    AActor* Source(const char* Name, const FVector& Location)
    {
        auto* Made = MakeFixtureObject<AActor>(Name);
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Location = Location;
        return Made;
    }
};
