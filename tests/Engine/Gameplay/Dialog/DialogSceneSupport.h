// A dialog scene: the dialog tests' hall with a player (the recording HUD, a camera actor, the
// speaker code "LEN" of player character L), speaking pawns linked into the level's pawn list,
// speech sounds of known length and the recording audio device; its database loaded from
// record rows and linked. The level ticks itself.
#pragma once

#include <string>

#include "DialogTestSupport.h"
#include "FixtureActorSupport.h"
#include "VoClientClasses.h"
#include "VoSound.h"
#include "VoTestHostClasses.h"

class FDialogScene
{
public:
    // Records are rows of DialogRecord after the lists (DIALOG_LISTS and two faces unless given).
    FDialogScene(FDialogTest& InT, const std::string& Records,
                 const std::string& Lists = DIALOG_LISTS + "Faces\tSMILE FROWN\n")
        : T(InT), Hall(T.Level()), Engine(Hall.Level->DialogEngine), Info(Hall.Info)
    {
        TestGame = UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail);
        Audio = MakeTestHostObject<UTestAudio>(UObject::GetTransientPackage(), "DialogAudio");
        SavedAudio = GAudio;
        GAudio = Audio;
        // Speech loads in no time, as under the harness.
        GFixedClockOn = 1;
        // The speech of the level's lines lives in TestGame.
        Info->DialogFile = "TestGame";
        Player = Hall.Spawn<ARecordingZethPlayer>(FVector(0.0f, 0.0f, 100.0f));
        Hud = Hall.Spawn<ARecordingHUD>(FVector(0.0f, 0.0f, 100.0f));
        Camera = Hall.Spawn<ARecordingActor>(FVector(0.0f, 0.0f, 150.0f));
        Player->myHUD = Hud;
        Player->Camera = Camera;
        Player->Speaker_Tag = FName("LEN");
        Player->SetPhysics(PHYS_None);
        Info->Player = Player;
        Link(Player);
        T.Write("T01_Dialogue.txt", Lists + Records);
        Engine.LoadTextDatabase("T01_Dialogue.txt");
        Engine.Init(Hall.Level);
        T.TakeLog();
        GTestEvents.Reset();
    }
    ~FDialogScene() { GAudio = SavedAudio; }

    FDialogTest& T;
    FPhysicsLevel& Hall;
    FDialogEngine& Engine;
    ALevelInfo* Info;
    UObject* TestGame = nullptr;
    UTestAudio* Audio = nullptr;
    ARecordingZethPlayer* Player = nullptr;
    ARecordingHUD* Hud = nullptr;
    ARecordingActor* Camera = nullptr;

    // A pawn that carries the speaker code, in the pawn list; the player names it for the code.
    ARecordingZethPawn* AddPawn(const char* Code, const FVector& Location)
    {
        auto* Pawn = Hall.Spawn<ARecordingZethPawn>(Location);
        Pawn->SetPhysics(PHYS_None);
        Pawn->Speaker_Tag = FName(Code);
        Link(Pawn);
        GTestEvents.SpeakAs(FName(Code), Pawn);
        return Pawn;
    }
    // The speech of the recording Id, Seconds long.
    USound* AddSound(const char* Id, float Seconds)
    {
        auto* Sound = MakeTestHostObject<USound>(TestGame, Id);
        Sound->Duration = Seconds;
        return Sound;
    }
    // The index of the entry of that key.
    int32_t Entry(const char* Key) const
    {
        for (int32_t i = 0; i < Engine.Entries.Num(); i++)
        {
            if (std::string(*Engine.Entries(i).Key) == Key)
                return i;
        }
        ADD_FAILURE() << "no entry " << Key;
        return -1;
    }
    // One level tick of Seconds.
    void Tick(float Seconds) { Hall.Level->Tick(TICKTYPE_All, Seconds); }
    // The texts of the subtitles sent, in order.
    static std::vector<std::string> Subtitles()
    {
        std::vector<std::string> Texts;
        for (const FRecordedEvent& Record : GTestEvents.Of(FName("HudText")))
            Texts.push_back(Record.Texts.at(0));
        return Texts;
    }

private:
    UAudioSubsystem* SavedAudio = nullptr;

    void Link(APawn* Pawn)
    {
        Pawn->nextPawn = Info->PawnList;
        Info->PawnList = Pawn;
    }
};
