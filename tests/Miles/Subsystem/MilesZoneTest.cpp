// The listener's zone: the room the zone environment takes from it, and the view target's
// "UnderWaterSounds" answer against the water of an ambient sound's zone.
#include <gtest/gtest.h>

#include "MilesListenerScene.h"
#include "VoZoneClasses.h"

namespace
{
AZoneInfo* MakeZone(const char* Name, bool Water, uint8_t RoomType, float RoomFactor)
{
    auto* Zone = MakeFixtureObject<AZoneInfo>(Name);
    Zone->bZoneIsWater = Water;
    Zone->ZoneRoomType = RoomType;
    Zone->ZoneRoomFactor = RoomFactor;
    return Zone;
}

enum class EListener
{
    None,
    Pawn,       // hears in its head's zone
    GamePlayer, // hears in its camera's zone; its head is in a decoy zone of the other medium
};

// The listener's zone gives the room: water is room 22 at half strength, a room type of 0 has
// no factor; without a listener, or a game player whose camera is in no zone, there is no room.
TEST(MilesZone, TheListenersZoneGivesTheRoom)
{
    struct
    {
        EListener Listener;
        bool Zoned;
        bool Water;
        uint8_t Room;
        int32_t RoomType;
        float RoomFactor;
    } const Cases[] = {
        {EListener::Pawn, true, true, 7, 22, 0.5f},
        {EListener::Pawn, true, false, 7, 7, 0.25f},
        {EListener::Pawn, true, false, 0, 0, 0.f},
        {EListener::None, true, true, 7, 0, 0.f},
        {EListener::GamePlayer, true, true, 7, 22, 0.5f},
        {EListener::GamePlayer, true, false, 7, 7, 0.25f},
        {EListener::GamePlayer, false, false, 7, 0, 0.f},
    };
    for (const auto& Case : Cases)
    {
        RunAudio(STEREO_SETTINGS, "Tarvex", [&](FFixtureGame&) {
            FListenerScene Scene;
            AZoneInfo* Zone = Case.Zoned ? MakeZone("ListenerZone", Case.Water, Case.Room, 0.25f) : nullptr;
            APlayerPawn* Listener = nullptr;
            if (Case.Listener == EListener::Pawn)
            {
                Listener = Scene.Player;
                Listener->HeadRegion.Zone = Zone;
            }
            else if (Case.Listener == EListener::GamePlayer)
            {
                auto* GamePlayer = MakeFixtureObject<AZETH_PlayerPawn>("Hero");
                GamePlayer->CameraRegion.Zone = Zone;
                GamePlayer->HeadRegion.Zone = MakeZone("Decoy", !Case.Water, 3, 0.75f);
                Listener = GamePlayer;
            }
            Scene.Viewport->Actor = Listener;
            Scene.Audio->UpdateZoneEnvironment(nullptr);
            Scene.Viewport->Actor = Scene.Player;
            const int Row = static_cast<int>(&Case - Cases);
            EXPECT_EQ(Scene.Audio->RoomType, Case.RoomType) << "row " << Row;
            EXPECT_FLOAT_EQ(Scene.Audio->RoomFactor, Case.RoomFactor) << "row " << Row;
        });
    }
}

// Without reverb the update asks the view target's script whether it hears under water (the
// fixture's script answers 0): an ambient sound of a water zone fades out, a dry one plays on.
TEST(MilesZone, AnAmbientSoundOfAnotherMediumThanTheListenersFadesOut)
{
    for (const bool Water : {false, true})
    {
        RunAudio(STEREO_SETTINGS, "Tarvex", [&](FFixtureGame&) {
            FListenerScene Scene;
            USound* Hum = MakeSound("Effects", "Hum", Pcm(1, 16, 44100));
            AActor* Fountain = Scene.Source("Fountain", FVector(100, 0, 0));
            Fountain->AmbientSound = Hum;
            Fountain->SoundVolume = 128;
            Fountain->SoundRadius = 10;
            Fountain->SoundPitch = 64;
            Fountain->Region.Zone = MakeZone("Pool", Water, 0, 0.f);
            Scene.Level->Actors.AddItem(Fountain);
            Scene.Update(0.05);
            bool Playing = false;
            for (const FPlayingChannel& Channel : Scene.Audio->PlayingChannels)
                Playing = Playing || (Channel.InAmbientSlot() && Channel.Actor == Fountain);
            EXPECT_EQ(Playing, !Water) << Water;
        });
    }
}
}
