#include "VoSampleGame.h"

#include <utility>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoEngineNatives.h"
#include "VoGameEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoNativeTable.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"

namespace
{
UProperty* PropertyNamed(UStruct* Outer, const char* Name)
{
    auto* Found = static_cast<UProperty*>(UObject::FindObject(UProperty::StaticClass(), Outer, Name));
    if (!Found)
        GError->Logf("%s has no property %s", Outer->GetName(), Name);
    return Found;
}

UObjectProperty* ActorLocal(FFixtureScript& Script, UFunction* Function, const char* Name, UClass* ActorClass)
{
    auto* Local = Script.Builder.Property<UObjectProperty>(Function, Name);
    Local->PropertyClass = ActorClass;
    return Local;
}

// function LogPings()
// {
//     local PlayerPawn Player;
//     foreach AllActors(class'PlayerPawn', Player)
//         Log("GETPING" $ Player.ConsoleCommand("GETPING"));
// }
// A server's players are its connections, so the log shows each client's round trip as the
// server measures it.
UFunction* BuildLogPings(FFixtureScript& Script, UClass* Game)
{
    UFunction* LogPings = Script.Builder.Function(Game, "LogPings");
    UProperty* Player = ActorLocal(Script, LogPings, "Player", APlayerPawn::StaticClass());
    FScriptAssembler Code;
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerPawn::StaticClass()).Local(Player).Nothing(); },
        [&] {
            Code.Native(OBJECT_NATIVE_Log).Native(OBJECT_NATIVE_Concat_StringString).StringConst(SAMPLE_PING_COMMAND);
            Code.Context().Local(Player);
            const FScriptAssembler::FSkip Call = Code.ContextMember(sizeof(FString));
            // By name, as a script compiler calls another package's function, whose object is private.
            Code.VirtualFunction(FName("ConsoleCommand")).StringConst(SAMPLE_PING_COMMAND).EndParms().EndSkip(Call);
            Code.EndParms().EndParms();
        });
    Code.Return().Nothing();
    Script.Builder.Finish(LogPings, Code);
    return LogPings;
}

// State "Pinging": Begin: Sleep(SAMPLE_PING_SECONDS); LogPings(); goto Begin.
void BuildPinging(FFixtureScript& Script, UClass* Game)
{
    UFunction* LogPings = BuildLogPings(Script, Game);
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(SAMPLE_PING_SECONDS).EndParms();
    Code.FinalFunction(LogPings).EndParms();
    Code.Jump(Begin);
    Script.InitialStateCode(Game, SAMPLE_PING_STATE, Code, Begin);
}

// function PlayerPawn Login(string Portal, string Options, out string Error, class<PlayerPawn> SpawnClass)
// {
//     local PlayerStart Start, Found;
//     foreach AllActors(class'PlayerStart', Start)
//         Found = Start;
//     return Found.Spawn(SpawnClass); // where the start stands, facing its way
// }
UClass* BuildGameInfo(FFixtureScript& Script)
{
    UClass* Game = Script.Builder.Class("SampleGameInfo", AGameInfo::StaticClass());
    UFunction* Login = Script.Builder.Function(Game, "Login");
    Script.Properties(Login, MakeStructSchema<FGameLoginParms>());
    UProperty* Start = ActorLocal(Script, Login, "Start", APlayerStart::StaticClass());
    UProperty* Found = ActorLocal(Script, Login, "Found", APlayerStart::StaticClass());
    FScriptAssembler Code;
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerStart::StaticClass()).Local(Start).Nothing(); },
        [&] { Code.Let().Local(Found).Local(Start); });
    Code.Return().Context().Local(Found);
    const FScriptAssembler::FSkip Call = Code.ContextMember(sizeof(AActor*));
    Code.Native(ENGINE_NATIVE_AActor_Spawn).Local(PropertyNamed(Login, "SpawnClass")).EndParms().EndSkip(Call);
    Script.Builder.Finish(Login, Code);
    BuildPinging(Script, Game);
    Script.Link(Game);
    // Nobody sees the game info, so it would fall asleep after a few seconds and ping only when
    // it woke; it runs the game, and ticks throughout.
    auto* NeverDormant = static_cast<UBoolProperty*>(Game->FindPropertyByName("bNeverDormant"));
    *reinterpret_cast<uint32_t*>(Game->Defaults.GetData() + NeverDormant->Offset) |= NeverDormant->BitMask;
    return Game;
}

UClass* BuildPawn(FFixtureScript& Script)
{
    UClass* Pawn = Script.Builder.Class("SamplePawn", AZETH_PlayerPawn::StaticClass());
    Script.Link(Pawn);
    for (const auto& [Name, Value] : {std::pair{"ShowFlags", SAMPLE_SHOW_FLAGS}, std::pair{"RendMap", SAMPLE_REND_MAP}})
        *reinterpret_cast<int32_t*>(Pawn->Defaults.GetData() + Pawn->FindPropertyByName(Name)->Offset) = Value;
    // The view's field of view: without it the renderer takes its narrowest, and a frame shows
    // a pinhole's worth of the map.
    for (const char* Name : {"FovAngle", "DesiredFOV", "DefaultFOV"})
        *reinterpret_cast<float*>(Pawn->Defaults.GetData() + Pawn->FindPropertyByName(Name)->Offset) = SAMPLE_FOV;
    return Pawn;
}

// class SampleConsole extends Console;
// event Message(Object Sender, string Msg, Object Related, name Type) { Log(Msg); }
// What commands print to the player reaches the log, where a run without a window shows it.
UClass* BuildConsole(FFixtureScript& Script)
{
    UClass* Console = Script.Builder.Class("SampleConsole", UConsole::StaticClass());
    UFunction* Message = Script.Builder.Function(Console, "Message");
    Script.Properties(Message, MakeStructSchema<FConsoleMessageParms>());
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_Log).Local(PropertyNamed(Message, "Msg")).EndParms();
    Code.Return().Nothing();
    Script.Builder.Finish(Message, Code);
    Script.Link(Console);
    return Console;
}

// State "Stepping": Begin: Move(vect(SAMPLE_MOVER_STEP, 0, 0)); Sleep(0.0); goto Begin.
UClass* BuildMover(FFixtureScript& Script)
{
    UClass* Mover = Script.Builder.Class("SampleMover", AActor::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Native(ENGINE_NATIVE_AActor_Move).VectorConst(SAMPLE_MOVER_STEP, 0.0f, 0.0f).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(0.0f).EndParms();
    Code.Jump(Begin);
    Script.InitialStateCode(Mover, SAMPLE_MOVER_STATE, Code, Begin);
    Script.Link(Mover);
    // The copy that a client spawns from the class takes the locations the server sends: the
    // level moves no actor that is not movable, and the map's own setting does not travel.
    auto* Movable = static_cast<UBoolProperty*>(Mover->FindPropertyByName("bMovable"));
    *reinterpret_cast<uint32_t*>(Mover->Defaults.GetData() + Movable->Offset) |= Movable->BitMask;
    return Mover;
}
}

std::vector<UClass*> BuildSampleGame(FFixtureScript& Script)
{
    std::vector<UClass*> Classes = {BuildGameInfo(Script), BuildPawn(Script), BuildMover(Script),
                                    BuildConsole(Script)};
    for (UClass* Class : Classes)
        Class->SetFlags(RF_Public); // maps and ini keys name them
    return Classes;
}
