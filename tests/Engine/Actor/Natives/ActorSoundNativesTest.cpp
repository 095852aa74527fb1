// Who hears a sound: the play natives offer it to the pawns of the level's pawn list (or the
// local players) through their event "ClientHearSound", AI pawns hear noises through
// "HearNoise", and a local player's pawn gives what it hears to a recording audio subsystem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ActorNativeScene.h"
#include "VoClientClasses.h"
#include "VoItemClasses.h"
#include "VoLinker.h"
#include "VoNetClasses.h"
#include "VoResourceClasses.h"
#include "VoTestHostClasses.h"

namespace
{
// "Hearer heard Maker at volume V" and "Pawn noticed Maker at loudness L", in order.
std::vector<std::string> GHeard;
// The radius from the latest ClientHearSound. The scene's constructor does not reset it, so it
// means something only after a sound has been heard in the test.
float GRadiusHeard = 0.f;

void RecordHearSound(UObject* Context, FFrame& Stack, void*)
{
    // Laid over the event's locals, so the fields must keep the order and sizes in which Hearing
    // declares the parameters.
    struct
    {
        AActor* Actor;
        int32_t Id;
        USound* Sound;
        FVector SoundLocation;
        FVector Parameters;
    } Parms;
    appMemcpy(&Parms, Stack.Locals, sizeof(Parms));
    // Parameters carries volume times 100 in X and the radius in Y. Adding 0.5 before the cast
    // rounds to the nearest whole: 17.5 is noted as 18.
    GRadiusHeard = Parms.Parameters.Y;
    GHeard.push_back(std::string(Context->GetName()) + " heard " + NameOrNone(Parms.Actor) + " at " +
                     std::to_string(int32_t(Parms.Parameters.X + 0.5f)));
}

void RecordHearNoise(UObject* Context, FFrame& Stack, void*)
{
    // The same overlay for HearNoise: Loudness first, then NoiseMaker, as Hearing declares them.
    struct
    {
        float Loudness;
        AActor* NoiseMaker;
    } Parms;
    appMemcpy(&Parms, Stack.Locals, sizeof(Parms));
    const auto* GamePawn = Cast<AZETH_Pawn>(Context);
    // Loudness is noted in hundredths, so 0.84 reads 84. A game pawn's DLG_Command follows when it
    // is not empty; for other pawns the cast gives null and nothing is added.
    GHeard.push_back(std::string(Context->GetName()) + " noticed " + NameOrNone(Parms.NoiseMaker) + " at " +
                     std::to_string(int32_t(Parms.Loudness * 100.f + 0.5f)) +
                     (GamePawn && GamePawn->DLG_Command.Len() ? " " + std::string(*GamePawn->DLG_Command) : ""));
}

using FHeard = std::vector<std::string>;

struct FSoundScene : FNativeScene
{
    // These initialisers run before the constructor's body and call Hearing, which uses Builder.
    // That works because the base scene is already constructed by then.
    UClass* PlayerClass = Hearing(APlayerPawn::StaticClass(), "RecPlayer");
    UClass* GamePlayerClass = Hearing(AZETH_PlayerPawn::StaticClass(), "RecGamePlayer");
    UClass* AIClass = Hearing(APawn::StaticClass(), "RecAI");
    UClass* GameAIClass = Hearing(AZETH_Pawn::StaticClass(), "RecGameAI");
    UClass* WeaponClass = Hearing(AWeapon::StaticClass(), "RecWeapon");
    USound* Bang = MakeFixtureObject<USound>("Bang");
    UEngine* Engine = MakeFixtureObject<UGameEngine>("TestEngine");
    UTestAudio* Audio = nullptr;

    FSoundScene()
    {
        Audio = MakeTestHostObject<UTestAudio>(UObject::GetTransientPackage(), "Audio");
        Engine->Audio = Audio;
        // The level leads to the engine and the engine to Audio, so sounds played in this level
        // end up in the recording subsystem.
        Level->Engine = Engine;
        // The list is global and outlives a scene, so each scene starts by emptying it.
        GHeard.clear();
    }
    ~FSoundScene() { Engine->Audio = nullptr; }

    // Builds a subclass of Super whose two hearing events end in the recorders above, so what a
    // native sends to a pawn can be read from GHeard.
    UClass* Hearing(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        // Instances are constructed as Super's C++ type, which the typed access to pawns in the
        // tests depends on.
        Class->ClassConstructor = Super->ClassConstructor;
        UFunction* Hear = Builder.Function(Class, "ClientHearSound");
        Builder.Parm<UObjectProperty>(Hear, "Actor")->PropertyClass = AActor::StaticClass();
        Builder.Parm<UIntProperty>(Hear, "Id");
        Builder.Parm<UObjectProperty>(Hear, "Sound")->PropertyClass = USound::StaticClass();
        // The vectors are declared as three floats each, which take the same room as the FVector
        // members of the recorder's struct.
        Builder.Property<UFloatProperty>(Hear, "SoundLocation", CPF_Parm, 3);
        Builder.Property<UFloatProperty>(Hear, "Parameters", CPF_Parm, 3);
        Builder.Finish(Hear, FScriptAssembler().Return().Nothing());
        // The script body only returns; the recorder takes its place as the function that is run.
        Hear->Func = RecordHearSound;
        UFunction* Noise = Builder.Function(Class, "HearNoise");
        Builder.Parm<UFloatProperty>(Noise, "Loudness");
        Builder.Parm<UObjectProperty>(Noise, "NoiseMaker")->PropertyClass = AActor::StaticClass();
        Builder.Finish(Noise, FScriptAssembler().Return().Nothing());
        Noise->Func = RecordHearNoise;
        // Linking comes last, when both functions and their parameters are in the class.
        Builder.LinkClass(Class);
        return Class;
    }

    UViewport* Viewport()
    {
        return MakeTestHostObject<UTestViewport>(MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client"),
                                                 "Viewport");
    }

    // A pawn on the level's pawn list, after the ones before it.
    template<class T = APawn> T* Pawn(UClass* Class, const char* Name, const FVector& Location, bool bPlayer)
    {
        T* Made = Place<T>(Class, Name, Location);
        Made->bIsPlayer = bPlayer;
        Made->HearingThreshold = 1.f;
        // Link points at the pointer to fill, so an empty list and a filled one are handled alike.
        // Appending keeps the order of creation, which is the order the tests expect in GHeard.
        APawn** Link = &Info->PawnList;
        while (*Link)
            Link = &(*Link)->nextPawn;
        *Link = Made;
        return Made;
    }

    void PlaySound(AActor* Maker, float Radius, bool bNoAIHearing = false)
    {
        FScriptAssembler Code;
        // The volume is fixed at 0.5, which is why an unhindered sound is noted as 50.
        Code.Native(ENGINE_NATIVE_AActor_PlaySound).ObjectConst(Bang).Nothing().FloatConst(0.5f).Nothing();
        Code.FloatConst(Radius).Nothing();
        // Without the flag the operand is skipped rather than passed as false, so the native's
        // default applies.
        bNoAIHearing ? Code.True() : Code.Nothing();
        Call(Maker, Code.EndParms());
    }
    // Same sound and volume as PlaySound, but the radius is left out, so the native falls back on
    // its default.
    void PlayOwnedSound(AActor* Maker)
    {
        // The native binds by name: called as the actor class's function.
        Call(Maker, FScriptAssembler()
                        .FinalFunction(Info->FindFunctionOrFail(FName("PlayOwnedSound"), 1))
                        .ObjectConst(Bang)
                        .Nothing()
                        .FloatConst(0.5f)
                        .Nothing()
                        .Nothing()
                        .Nothing()
                        .EndParms());
    }
};

// 1600 squared over 1.3 is 1969230.8: 1403 units are heard, 1404 are not.
FRESH_ENGINE_TEST(ActorSoundNatives, RadiusZeroIsHeardWithin1600SquaredOver1Point3)
{
    FSoundScene Scene;
    // With no model there is no wall to lower the volume.
    Scene.Level->Model = nullptr; // open space
    AActor* Maker = Scene.Actor("Maker");
    // 1403 squared is 1968409, just under the limit, and 1404 squared is 1971216, just over it.
    // The two pawns lie on different axes, so the distance counts in any direction.
    Scene.Pawn(Scene.PlayerClass, "Near", FVector(1403, 0, 0), true);
    Scene.Pawn(Scene.PlayerClass, "Far", FVector(0, 1404, 0), true);
    Scene.PlaySound(Maker, 0.f);
    EXPECT_EQ(GHeard, (FHeard{"Near heard Maker at 50"}));
    EXPECT_EQ(GRadiusHeard, 0.f) << "the radius as given";
}

// Behind the room's wall (x = 256): 0.35 of the volume within 0.6 of the scaled square radius
// (about 1087 units for radius 1600), unless the hearer is the maker's instigator.
FRESH_ENGINE_TEST(ActorSoundNatives, AWallLowersTheVolumeAndTheRadiusButNotForTheInstigator)
{
    FSoundScene Scene;
    AActor* Maker = Scene.Actor("Maker", FVector(200, 0, 0));
    Scene.Pawn(Scene.PlayerClass, "Inside", FVector(-200, 0, 0), true);
    // Distances count from Maker at x = 200: Behind is 1000 away and inside the 1087, FarBehind is
    // 1100 away and hears nothing.
    Scene.Pawn(Scene.PlayerClass, "Behind", FVector(1200, 0, 0), true);
    Scene.Pawn(Scene.PlayerClass, "FarBehind", FVector(1300, 0, 0), true);
    // 1300 units away: beyond the 1087 behind a wall but within the full radius. The instigator is
    // spared only the shorter radius; its volume is still 0.5 times 0.35, or 0.175, noted as 18.
    Maker->Instigator = Scene.Pawn(Scene.PlayerClass, "Instigator", FVector(200, 1300, 0), true);
    Scene.PlaySound(Maker, 1600.f);
    EXPECT_EQ(GHeard, (FHeard{"Inside heard Maker at 50", "Behind heard Maker at 18", "Instigator heard Maker at 18"}));
}

FRESH_ENGINE_TEST(ActorSoundNatives, AGamePlayerHearsAtItsViewTargetThenAtItsCameraUnlessTheDeviceCentresOnIt)
{
    FSoundScene Scene;
    Scene.Level->Model = nullptr;
    AActor* Maker = Scene.Actor("Maker");
    // The player stands 5000 units off, outside the radius of 1000, so it can hear only through a
    // camera or view target 100 units from the maker.
    auto* Player = Scene.Pawn<AZETH_PlayerPawn>(Scene.GamePlayerClass, "Player", FVector(5000, 0, 0), true);
    Player->Camera = Scene.Actor("Camera", FVector(100, 0, 0));
    Scene.PlaySound(Maker, 1000.f);
    EXPECT_TRUE(GHeard.empty()) << "the device centres on the player";
    Scene.Audio->bCenter = 0;
    Scene.PlaySound(Maker, 1000.f);
    // The camera is taken away so that the third sound can be heard through the view target alone.
    Player->Camera = nullptr;
    Player->ViewTarget = Scene.Actor("Target", FVector(0, 100, 0));
    Scene.PlaySound(Maker, 1000.f);
    EXPECT_EQ(GHeard, (FHeard{"Player heard Maker at 50", "Player heard Maker at 50"}));
}

FRESH_ENGINE_TEST(ActorSoundNatives, PlayOwnedSoundOnAListenServerIsNotHeardByTheLocalPlayerThatMadeIt)
{
    FSoundScene Scene;
    // 2 is a listen server, 0 further down a standalone game.
    Scene.Info->NetMode = 2;
    auto* Local = Scene.Pawn<APlayerPawn>(Scene.PlayerClass, "Local", FVector(0, 0, 0), true);
    auto* Remote = Scene.Pawn<APlayerPawn>(Scene.PlayerClass, "Remote", FVector(100, 0, 0), true);
    // What sits in Player tells the two apart: a viewport makes the pawn local, a net connection
    // makes it remote.
    Local->Player = Scene.Viewport();
    Remote->Player = MakeFixtureObject<UDemoRecConnection>("Connection");
    AActor* Gun = Scene.Actor("Gun", FVector(10, 0, 0));
    // A sound from something Local owns counts as Local's own, so Local is passed over for Gun as
    // well.
    Gun->Owner = Local;
    Scene.PlayOwnedSound(Local);
    Scene.PlayOwnedSound(Gun);
    EXPECT_EQ(GHeard, (FHeard{"Remote heard Local at 50", "Remote heard Gun at 50"}));
    GHeard.clear();
    Scene.Info->NetMode = 0;
    Scene.PlayOwnedSound(Local);
    EXPECT_EQ(GHeard, (FHeard{"Local heard Local at 50", "Remote heard Local at 50"})) << "standalone: all hear";
}

FRESH_ENGINE_TEST(ActorSoundNatives, AnAIPawnHearsAPlayersWeaponButNotAnOwnerlessActorNorWhileItsStateIgnoresIt)
{
    FSoundScene Scene;
    auto* Shooter = Scene.Pawn<APlayerPawn>(Scene.PlayerClass, "Shooter", FVector(-200, 0, 0), true);
    AActor* Gun = Scene.Place(Scene.WeaponClass, "Gun", FVector(-200, 0, 0));
    Gun->Owner = Shooter;
    auto* Guard = Scene.Pawn<AZETH_Pawn>(Scene.GameAIClass, "Guard", FVector(200, 0, 0), false);
    APawn* Deaf = Scene.Pawn(Scene.AIClass, "Deaf", FVector(0, 200, 0), false);
    // The probe mask lives in the state frame, so the frame has to exist before the bit can be
    // cleared.
    Deaf->CreateStateFrame();
    // Each probe name has one bit, counted from PROBE_NAME_FIRST. Deaf is about 283 units from
    // Gun, nearer than Guard, so only this bit keeps it from noticing.
    Deaf->GetStateFrame()->ProbeMask &= ~(uint64_t(1) << (NAME_HearNoise - PROBE_NAME_FIRST));
    AActor* Stray = Scene.Actor("Stray", FVector(0, 0, 0));

    // Nothing here sets Guard's DLG_Command, so the FHE noted after its loudness was put there
    // while the sound was played.
    Scene.PlaySound(Gun, 1000.f);
    // 400 of 1000 units: 0.16 of the squared radius, loudness 0.84.
    EXPECT_EQ(GHeard, (FHeard{"Shooter heard Gun at 50", "Guard noticed Gun at 84 FHE"}));
    GHeard.clear();
    // Stray is only 200 units from Guard but has no owner, so no AI pawn notices it. The second
    // sound is Gun's again, this time with AI hearing switched off.
    Scene.PlaySound(Stray, 1000.f);
    Scene.PlaySound(Gun, 1000.f, true);
    EXPECT_EQ(GHeard, (FHeard{"Shooter heard Stray at 50", "Shooter heard Gun at 50"}));
    (void)Guard;
}

FRESH_ENGINE_TEST(ActorSoundNatives, ALoopInThePawnListEndsTheWalk)
{
    FSoundScene Scene;
    AActor* Maker = Scene.Actor("Maker");
    APawn* A = Scene.Pawn(Scene.PlayerClass, "A", FVector(10, 0, 0), true);
    APawn* B = Scene.Pawn(Scene.PlayerClass, "B", FVector(20, 0, 0), true);
    // The list now runs A, B, A and on without end, so a walk that only looks for null would not
    // return.
    B->nextPawn = A;
    Scene.PlaySound(Maker, 100.f);
    // The number of actors in the level bounds the walk. Pawns may be offered the sound more than
    // once, so the check is a range: both at least once, and no more than that bound.
    EXPECT_LE(GHeard.size(), static_cast<size_t>(Scene.Level->Actors.Num()));
    EXPECT_GE(GHeard.size(), 2u);
}

FRESH_ENGINE_TEST(ActorSoundNatives, ClientHearSoundPlaysForALocalPlayerOnlyWithItsParametersScaled)
{
    FSoundScene Scene;
    auto* Local = Scene.Pawn<APlayerPawn>(Scene.PlayerClass, "Local", FVector(0, 0, 0), true);
    auto* Remote = Scene.Pawn<APlayerPawn>(Scene.PlayerClass, "Remote", FVector(100, 0, 0), true);
    Local->Player = Scene.Viewport();
    Remote->Player = MakeFixtureObject<UDemoRecConnection>("Connection");
    AActor* Maker = Scene.Actor("Maker");
    // The native binds by name: called as the pawn class's function.
    UFunction* Native = MakeFixtureObject<APawn>("Plain")->FindFunctionOrFail(FName("ClientHearSound"), 1);
    // Native was looked up on a plain pawn because the scene's classes override the event with a
    // recorder. FinalFunction calls exactly that function, whatever Hearer's class declares.
    auto Direct = [&](APawn* Hearer, float Radius) {
        Scene.Call(Hearer, FScriptAssembler()
                               .FinalFunction(Native)
                               .ObjectConst(Maker)
                               .IntConst(42)
                               .ObjectConst(Scene.Bang)
                               .VectorConst(0, 0, 0)
                               .VectorConst(80, Radius, 150)
                               .EndParms());
    };
    // A player behind a connection has no local audio to play on, so nothing may reach the
    // subsystem.
    Direct(Remote, 0.f);
    EXPECT_TRUE(Scene.Audio->Played.empty());
    Direct(Local, 0.f);
    // Set between the two calls, so the first sound still carries its maker and the second does
    // not.
    Maker->bDeleteMe = 1;
    Direct(Local, 300.f);
    ASSERT_EQ(Scene.Audio->Played.size(), 2u);
    const UTestAudio::FPlayed& First = Scene.Audio->Played[0];
    EXPECT_EQ(First.Actor, Maker);
    EXPECT_EQ(First.Id, 42);
    EXPECT_EQ(First.Sound, Scene.Bang);
    // Volume and pitch arrive in hundredths: 80 becomes 0.8 and 150 becomes 1.5. A radius of 0 is
    // replaced by 1600, while the 300 of the second call is kept.
    EXPECT_FLOAT_EQ(First.Volume, 0.8f);
    EXPECT_FLOAT_EQ(First.Radius, 1600.f);
    EXPECT_FLOAT_EQ(First.Pitch, 1.5f);
    EXPECT_FLOAT_EQ(First.StartTime, -1.f);
    EXPECT_EQ(Scene.Audio->Played[1].Actor, nullptr) << "a maker being deleted plays as none";
    EXPECT_FLOAT_EQ(Scene.Audio->Played[1].Radius, 300.f);
}
}
