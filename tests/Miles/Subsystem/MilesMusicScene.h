// The listener scene with the game's player pawn as the viewport actor, its HUD, and the
// level's player set to it: the music tests' scene.
#pragma once

#include "MilesListenerScene.h"
#include "VoGameplayClasses.h"

struct FMusicScene : FListenerScene
{
    AZETH_PlayerPawn* Hero = MakeFixtureObject<AZETH_PlayerPawn>("Hero");
    AHUD* Hud = MakeFixtureObject<AHUD>("Hud");

    FMusicScene()
    {
        for (AActor* Actor : {static_cast<AActor*>(Hero), static_cast<AActor*>(Hud)})
        {
            Actor->Level = Info;
            Actor->XLevel = Level;
        }
        Hero->ShowFlags = REAL_TIME_FLAGS;
        Hero->myHUD = Hud;
        Viewport->Actor = Hero;
        Info->Player = Hero;
    }

    int32_t ChannelOf(USound* Sound) const
    {
        for (int32_t i = 0; i < MAX_VOICES; i++)
        {
            if (Audio->PlayingChannels[i].Id && Audio->PlayingChannels[i].Sound == Sound)
                return i;
        }
        return -1;
    }
};

// The id of an actor's sound slot (4 is the ambient one).
inline int32_t SlotId(AActor* Actor, int32_t Slot)
{
    return Actor->GetIndex() * 16 + Slot * 2;
}
inline constexpr int32_t AMBIENT = 4;
