// The dialog engine's tests: database files written into the game folder's "int" (as the
// engine reads them, "..\int\" from System), the engine's log lines kept, and on demand a
// physics map in play with the test package's dialog-input actor, whose events record what
// they receive and answer as a test sets them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "Physics/PhysicsMapSupport.h"
#include "VoDialogEngine.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoTestRecorderClasses.h"
#include "VoZoneClasses.h"

// The lists that most test files begin with.
inline const std::string DIALOG_LISTS = "Missions\tM01 G01 L01 O01 N01\n"
                                        "Types\tHOP HBO HCL AMB PAN TTP\n"
                                        "Speakers\tDRV SLK JAK BOB\n";

// One row of fields joined by tabs, with its line end.
inline std::string DialogRow(const std::vector<std::string>& Fields)
{
    std::string Row;
    for (size_t i = 0; i < Fields.size(); i++)
        Row += (i ? "\t" : "") + Fields[i];
    return Row + "\n";
}

// A record row: id, mission, type, speaker, listener, number and text, then the optional
// columns from the ignored ninth one on.
inline std::string DialogRecord(const std::string& Id, const std::string& Mission, const std::string& Type,
                                const std::string& Speaker, const std::string& Listener, const std::string& Number,
                                const std::vector<std::string>& More = {}, const std::string& Text = "Hello.")
{
    std::vector<std::string> Fields = {Id.substr(0, 3), Id.substr(3), Mission, Type, Speaker, Listener, Number, Text};
    Fields.insert(Fields.end(), More.begin(), More.end());
    return DialogRow(Fields);
}

class FDialogTest
{
public:
    explicit FDialogTest(FFixtureGame& InGame) : Game(InGame)
    {
        std::filesystem::create_directories(Game.System() / ".." / "int");
        std::filesystem::current_path(Game.System());
        SavedLog = GLog;
        GLog = &Log;
        GTestEvents.Reset();
    }
    ~FDialogTest()
    {
        delete Hall;
        GLog = SavedLog;
    }

    FFixtureGame& Game;
    FKeepingDevice Log;
    FDialogEngine Engine; // of no level, unless a test gives it one

    // Writes the bytes as the database file Name.
    void Write(const char* Name, const std::string& Bytes) const
    {
        std::ofstream(Game.System() / ".." / "int" / Name, std::ios::binary) << Bytes;
    }
    // Writes and loads the file "T01_Dialogue.txt" into Engine.
    void Load(const std::string& Bytes)
    {
        Write("T01_Dialogue.txt", Bytes);
        Engine.LoadTextDatabase("T01_Dialogue.txt");
    }
    // The dialog engine's lines logged since the last call ("ERROR: DIALOG", "WARN: DIALOG", ...),
    // without the factory's line for each import.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> Lines;
        for (const std::string& Text : Log.Texts)
        {
            if (Text.find("Dialog") != std::string::npos || Text.find("DIALOG") != std::string::npos)
                if (Text.rfind("FactoryCreateText", 0) != 0)
                    Lines.push_back(Text);
        }
        Log.Texts.clear();
        Log.Events.clear();
        return Lines;
    }
    // The keys of Engine's entries, in order.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> Result;
        for (int32_t i = 0; i < Engine.Entries.Num(); i++)
            Result.emplace_back(*Engine.Entries(i).Key);
        return Result;
    }

    // A map in play whose level info names a dialog-input actor of the test package (made on
    // first use).
    FPhysicsLevel& Level()
    {
        if (!Hall)
        {
            Hall = new FPhysicsLevel(Game, HallMap("DialogHall"));
            Input = Hall->Spawn<ARecordingDialogInput>(FVector(0.0f, 0.0f, 100.0f));
            Hall->Info->DialogInput = Input;
            Log.Texts.clear();
        }
        return *Hall;
    }
    ARecordingDialogInput* Input = nullptr;

    // The events the dialog-input actor received, in order, as "Event" texts.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> Names;
        for (const FRecordedEvent& Record : GTestEvents.Records)
            Names.emplace_back(*Record.Event);
        return Names;
    }

private:
    FPhysicsLevel* Hall = nullptr;
    FOutputDevice* SavedLog = nullptr;
};

// A test whose body runs in a fresh process over the fixture game with Engine and TestGame
// loaded.
#define DIALOG_TEST(Suite, Name)                                                                               \
    void Suite##Name##Body(FDialogTest& T);                                                                    \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            FFixtureGame Game("Game");                                                                         \
            LoadPhysicsPackages(Game);                                                                         \
            if (::testing::Test::HasFatalFailure())                                                            \
                return;                                                                                        \
            FDialogTest T(Game);                                                                               \
            Suite##Name##Body(T);                                                                              \
        });                                                                                                    \
    }                                                                                                          \
    void Suite##Name##Body([[maybe_unused]] FDialogTest& T)
