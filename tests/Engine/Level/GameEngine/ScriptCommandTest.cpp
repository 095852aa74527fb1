// Console commands that script asks for while its own level ticks, on the map tool's TestMap:
// the level changes START, OPEN, RECONNECT, DISCONNECT, a saved game's load and a dedicated
// server's SERVERTRAVEL, each from an actor's state code and from its timer, and a save asked
// for by an actor that has just destroyed itself. A browse frees the level, so it waits for
// the end of the tick; a save frees no destroyed actor while the tick runs. The statement
// after the command still runs on a live actor in a live level (AddressSanitizer reports a
// freed one).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../MapGameSupport.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoGameEngineEvents.h"
#include "VoNativeSignature.h"
#include "VoScriptEntry.h"
#include "VoStack.h"

namespace
{
// The statement after the command: notes whether the asking actor's level is still the
// engine's current level.
constexpr int32_t NATIVE_NOTE_LEVEL = 4080;
UGameEngine* GAskedEngine = nullptr;
std::vector<std::string> GNotes;

void execNoteLevel(UObject* Context, FFrame& Stack, void*)
{
    P_FINISH;
    const auto* Actor = static_cast<AActor*>(Context);
    GNotes.push_back(Actor->XLevel == GAskedEngine->GLevel ? "level kept" : "level changed under the script");
}
const uint8_t NoteLevelRecord = RegisterNativeNumber(NATIVE_NOTE_LEVEL, execNoteLevel);
constexpr FNativeSignature NoteLevelSignature = {"Actor", "NoteLevel", NATIVE_NOTE_LEVEL, "-", ""};
const bool NoteLevelSignatureRegistered = RegisterNativeSignatures(&NoteLevelSignature, 1);

UFunction* ActorFunction(const char* Name)
{
    for (UField* Field = AActor::StaticClass()->Children; Field; Field = Field->Next)
    {
        if (auto* Function = Cast<UFunction>(Field); Function && appStricmp(Function->GetName(), Name) == 0)
            return Function;
    }
    ADD_FAILURE() << "Actor has no function " << Name;
    return nullptr;
}

enum class EAsker
{
    StateCode,
    Timer,
};

const char* AskerName(EAsker Asker)
{
    return Asker == EAsker::StateCode ? "state code" : "timer";
}

// An actor of a script class whose state code or timer runs ConsoleCommand(Command), then the
// note; one that destroys itself first.
AActor* SpawnAsker(FMapGame& Map, EAsker Asker, const char* Command, bool bDestroysItself = false)
{
    FScriptBuilder Builder(UObject::GetTransientPackage());
    UClass* Class = Builder.Class("Traveller", AActor::StaticClass());
    Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
    const FName Timer("Timer");
    if (IsProbeName(Timer)) // a probe event reaches only classes that enable it
        Class->ProbeMask = uint64_t(1) << (Timer.GetIndex() - PROBE_NAME_FIRST);
    FScriptAssembler Code;
    if (bDestroysItself)
        Code.Native(ENGINE_NATIVE_AActor_Destroy).EndParms();
    Code.FinalFunction(ActorFunction("ConsoleCommand")).StringConst(Command).EndParms();
    Code.Native(NATIVE_NOTE_LEVEL).EndParms();
    UState* State = nullptr;
    if (Asker == EAsker::StateCode)
    {
        Code.Stop();
        State = Builder.State(Class, "Asking");
        const uint16_t Table = Code.BeginLabelTable();
        Code.Name(NAME_Begin).Int(0).EndLabelTable();
        Builder.Finish(State, Code, Table);
    }
    else
    {
        Code.Return().Nothing();
        Builder.Finish(Builder.Function(Class, "Timer"), Code);
    }
    Builder.LinkClass(Class);
    AActor* Actor = Map.Level->SpawnActor(Class);
    EXPECT_NE(Actor, nullptr);
    Actor->bNeverDormant = 1; // unseen by the client's viewport, yet awake
    if (State)
    {
        Actor->GotoState(State->GetFName());
        Actor->GetStateFrame()->Code = State->Script.GetData();
    }
    else
        Actor->TimerRate = 0.01f;
    return Actor;
}

bool Logged(const FKeptGlobalDevices& Devices, const std::string& Start, const std::string& Part = "")
{
    return std::ranges::any_of(Devices.Log.Texts, [&](const std::string& Line) {
        return Line.rfind(Start, 0) == 0 && Line.find(Part) != std::string::npos;
    });
}

const char* PackageOf(const ULevel* Level)
{
    return Level ? Level->GetOuter()->GetName() : "no level";
}

// A client with an entry level, as the game engine's start leaves it, then TestMap; its
// players are of the engine's own player class, and it shows every detail.
void EnterThroughTheEntryLevel(FMapGame& Map)
{
    Map.AddViewport();
    Map.Engine->Client->GameDetail = 1;
    FString Error;
    const FTravelURL Entry(nullptr, "Entry?Class=Engine.PlayerPawn", TRAVEL_Fresh);
    ASSERT_NE(Map.Engine->LoadMap(Entry, nullptr, nullptr, Error), nullptr) << *Error;
    Map.Engine->GEntry = Map.Engine->GLevel;
    Map.Engine->GLevel = nullptr;
    const FTravelURL Test(nullptr, "TestMap?Class=Engine.PlayerPawn", TRAVEL_Fresh);
    Map.Level = Map.Engine->LoadMap(Test, nullptr, nullptr, Error);
    ASSERT_NE(Map.Level, nullptr) << *Error;
}

// A game saved as Slot.vxs in the save folder the game reaches from System.
void SaveSlot(FMapGame& Map)
{
    std::filesystem::current_path(Map.Game.System());
    GSys->SavePath = "..\\Save";
    Map.Exec("SAVEGAME Slot");
}

// The level info's ServerTravel event, standing in for its script: it changes the level. The
// map then loads as on a client (the test has no net driver to listen with).
void TravelFromServerTravel(UObject*, FFrame&, void*)
{
    GNotes.push_back("ServerTravel");
    GIsClient = 1;
    FStringOutputDevice Output;
    GAskedEngine->Exec("START Entry", Output);
}

void ServeDedicated(FMapGame& Map)
{
    UFunction* Event = Map.Info()->FindFunctionOrFail(ENGINE_ServerTravel);
    Event->FunctionFlags |= FUNC_Native;
    Event->Func = TravelFromServerTravel;
    GIsClient = 0;
}

struct FCommandCase
{
    const char* Command;
    const char* MapAfter;
    const char* LastMap; // the map of the URL the engine keeps
    std::function<void(FMapGame&)> Prepare;
    std::vector<std::string> Notes;
};

const std::vector<FCommandCase>& CommandCases()
{
    static const std::vector<FCommandCase> Cases{
            {"START Entry", "Entry", "Entry", nullptr, {"level kept"}},
            {"OPEN Entry", "Entry", "Entry", [](FMapGame& Map) { Map.Exec("TONICUM"); }, {"level kept"}},
            {"RECONNECT", "TestMap", "TestMap", nullptr, {"level kept"}},
            {"DISCONNECT", "Entry", "TestMap", EnterThroughTheEntryLevel, {"level kept"}},
            // A loaded game keeps the URL it was saved with.
            {"START ?load=Slot.vxs", "Slot", "TestMap", SaveSlot, {"level kept"}},
            {"SERVERTRAVEL Entry", "Entry", "Entry", ServeDedicated, {"ServerTravel", "level kept"}},
    };
    return Cases;
}
}

TEST(ScriptCommand, ALevelChangeAskedByScriptWaitsForTheEndOfTheTick)
{
    for (const FCommandCase& Case : CommandCases())
    {
        for (EAsker Asker : {EAsker::StateCode, EAsker::Timer})
        {
            SCOPED_TRACE(std::string(Case.Command) + " from " + AskerName(Asker));
            RunInFreshProcess([&] {
                FMapGame Map;
                GAskedEngine = Map.Engine;
                GNotes.clear();
                if (Case.Prepare)
                    Case.Prepare(Map);
                SpawnAsker(Map, Asker, Case.Command);
                FKeptGlobalDevices Devices;
                Map.Engine->Tick(0.1f);
                EXPECT_EQ(GNotes, Case.Notes);
                ASSERT_NE(Map.Engine->GLevel, nullptr);
                EXPECT_STREQ(PackageOf(Map.Engine->GLevel), Case.MapAfter);
                if (Map.Engine->GEntry && Map.Engine->GLevel == Map.Engine->GEntry)
                    EXPECT_TRUE(Logged(Devices, "Browse: ", "?failed"));
                else
                    EXPECT_TRUE(Logged(Devices, "LoadMap: ", Case.MapAfter));
                EXPECT_EQ(std::string(*Map.Engine->LastURL.Map), Case.LastMap);
                EXPECT_EQ(GScriptEntryDepth, 0);
            });
        }
    }
}

TEST(ScriptCommand, AKeptBrowseThatFailsIsLoggedAndTheLevelGoesOn)
{
    RunInFreshProcess([] {
        FMapGame Map;
        GAskedEngine = Map.Engine;
        GNotes.clear();
        SpawnAsker(Map, EAsker::StateCode, "START Nowhere");
        FKeptGlobalDevices Devices;
        Map.Engine->Tick(0.1f);
        EXPECT_EQ(GNotes, std::vector<std::string>{"level kept"});
        EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        EXPECT_TRUE(Logged(Devices, "Start failed: "));
        Map.Engine->Tick(0.1f);
        EXPECT_EQ(Map.Engine->GLevel, Map.Level) << "nothing is left to carry out";
    });
}

TEST(ScriptCommand, AGameWithoutAnEntryLevelIsRefusedTheReturnToIt)
{
    RunInFreshProcess([] {
        FMapGame Map;
        for (const char* Command : {"START ?entry", "START ?failed"})
        {
            EXPECT_EQ(Map.Exec(Command), "Start failed: a server has no entry level to return to") << Command;
            EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        }
        FString Error;
        EXPECT_FALSE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "?entry", TRAVEL_Fresh), nullptr, Error));
        EXPECT_EQ(std::string(*Error), "a server has no entry level to return to");
    });
}

TEST(ScriptCommand, ASaveAskedForByADestroyedActorFreesItOnlyAfterTheTick)
{
    RunInFreshProcess([] {
        FMapGame Map;
        GAskedEngine = Map.Engine;
        GNotes.clear();
        std::filesystem::current_path(Map.Game.System());
        GSys->SavePath = "..\\Save";
        AActor* Asker = SpawnAsker(Map, EAsker::Timer, "SAVEGAME Slot", true);
        const std::string Name = Asker->GetName();
        Map.Engine->Tick(0.1f);
        EXPECT_EQ(GNotes, std::vector<std::string>{"level kept"});
        EXPECT_TRUE(std::filesystem::exists(Map.SaveFolder() / "Slot.vxs"));
        EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        for (int32_t i = 0; i < Map.Level->Actors.Num(); i++)
            EXPECT_TRUE(!Map.Level->Actors(i) || Name != Map.Level->Actors(i)->GetName());
        Map.Engine->Tick(0.1f);
        Map.Exec("SAVEGAME Later"); // between ticks the destroyed actors go at once
        EXPECT_EQ(Map.Level->FirstDeleted, nullptr);
    });
}
