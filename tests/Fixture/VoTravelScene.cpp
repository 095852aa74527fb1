// The travel scene's script classes (TravelScene.h): what a game's content does when it changes
// the level or loads a saved game from script, in the middle of the level's tick, from state
// code, a timer and a touch, with statements after the command that still run on the actor.
#include "VoTravelScene.h"
#include "VoSampleScript.h"
#include "VoSceneScript.h"

#include <string>

#include "TravelScene.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoMarkerClasses.h"
#include "VoPawnClasses.h"

namespace
{
// What the travel script reads of Engine's classes by name, public as a script compiler's
// imports make it.
constexpr const char* TRAVEL_ACTOR_IMPORTS[] = {"Event", "Rotation"};

// Rotation += rot(0, Yaw, 0);
void EmitTurn(FScriptAssembler& Code, UClass* Class, int32_t Yaw)
{
    UProperty* Rotation = Class->FindPropertyByName("Rotation");
    Code.Let().Instance(Rotation).Native(OBJECT_NATIVE_Add_RotatorRotator).Instance(Rotation);
    Code.RotationConst(0, Yaw, 0).EndParms();
}

// ConsoleCommand(<Command>);
void EmitCommand(FScriptAssembler& Code, const char* Command)
{
    Code.VirtualFunction(FName("ConsoleCommand")).StringConst(Command).EndParms();
}

// ConsoleCommand("START " $ string(Event)); Rotation += rot(0, TRAVEL_TURN, 0); the turn runs
// after the command, within the tick that asked.
void EmitTravelToEvent(FScriptAssembler& Code, UClass* Class)
{
    Code.VirtualFunction(FName("ConsoleCommand")).Native(OBJECT_NATIVE_Concat_StringString).StringConst("START ");
    Code.Op(EX_NameToString).Instance(Class->FindPropertyByName("Event")).EndParms().EndParms();
    EmitTurn(Code, Class, TRAVEL_TURN);
}

// A state's event that travels to the map its Event names.
void BuildTravellingEvent(FFixtureScript& Script, UClass* Class, UState* State, const char* Name,
                          const FClassSchema& Parms)
{
    UFunction* Event = Script.Builder.Function(State, Name);
    Script.Properties(Event, Parms);
    FScriptAssembler Code;
    EmitTravelToEvent(Code, Class);
    Code.Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

// TravelStateAsker's state "Asking": Begin: Sleep(TRAVEL_ASK_SECONDS); the travel; stop.
UClass* BuildStateAsker(FFixtureScript& Script)
{
    UClass* Asker = Script.Builder.Class("TravelStateAsker", AActor::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitSleep(Code, TRAVEL_ASK_SECONDS);
    EmitTravelToEvent(Code, Asker);
    Code.Stop();
    Script.InitialStateCode(Asker, "Asking", Code, Begin);
    Script.Link(Asker);
    SetDefaultBool(Asker, "bNeverDormant");
    return Asker;
}

// TravelTimerAsker's state "Waiting": Begin: SetTimer(TRAVEL_ASK_SECONDS, false); stop. Its
// Timer travels.
UClass* BuildTimerAsker(FFixtureScript& Script)
{
    UClass* Asker = Script.Builder.Class("TravelTimerAsker", AActor::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Native(ENGINE_NATIVE_AActor_SetTimer).FloatConst(TRAVEL_ASK_SECONDS).False().EndParms().Stop();
    UState* Waiting = Script.InitialStateCode(Asker, "Waiting", Code, Begin);
    BuildTravellingEvent(Script, Asker, Waiting, "Timer", MakeStructSchema<FNoEventParms>());
    Script.Link(Asker);
    SetDefaultBool(Asker, "bNeverDormant");
    return Asker;
}

// TravelGate: a trigger whose state "Open" (code: stop) travels when touched.
UClass* BuildGate(FFixtureScript& Script)
{
    UClass* Gate = Script.Builder.Class("TravelGate", ATriggers::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Stop();
    UState* Open = Script.InitialStateCode(Gate, "Open", Code, Begin);
    BuildTravellingEvent(Script, Gate, Open, "Touch", MakeStructSchema<FActorEventParms>());
    Script.Link(Gate);
    GiveSceneDefaults(Gate, 48.0f, 48.0f);
    return Gate;
}

// TravelFaller: a decoration that falls from where the map puts it.
UClass* BuildFaller(FFixtureScript& Script)
{
    UClass* Faller = Script.Builder.Class("TravelFaller", ADecoration::StaticClass());
    Script.Link(Faller);
    GiveSceneDefaults(Faller, 16.0f, 16.0f);
    for (const char* Setting : {"bMovable", "bCollideWorld"})
        SetDefaultBool(Faller, Setting);
    SetDefault<uint8_t>(Faller, "Physics", PHYS_Falling);
    return Faller;
}

// TravelSaver's state "Saving":
//   Begin: Sleep(TRAVEL_SAVE_SECONDS); Rotation += rot(0, TRAVEL_TURN, 0); bSavedHere = true;
//     ConsoleCommand("SAVEGAME <TRAVEL_SLOT>");
//     if (!bSavedHere) goto Begin;  // the loaded game: bSavedHere is transient
//     Sleep(TRAVEL_SAVE_SECONDS); Rotation += rot(0, TRAVEL_UNDONE_TURN, 0);
//     Sleep(TRAVEL_SAVE_SECONDS); ConsoleCommand("START ?load=<TRAVEL_SLOT>.vxs");
//     Rotation += rot(0, 1, 0); stop.
UClass* BuildSaver(FFixtureScript& Script)
{
    UClass* Saver = Script.Builder.Class("TravelSaver", AActor::StaticClass());
    UProperty* SavedHere = Script.Builder.Property<UBoolProperty>(Saver, "bSavedHere", CPF_Transient);
    const std::string Save = std::string("SAVEGAME ") + TRAVEL_SLOT;
    const std::string Load = std::string("START ?load=") + TRAVEL_SLOT + ".vxs";
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitSleep(Code, TRAVEL_SAVE_SECONDS);
    EmitTurn(Code, Saver, TRAVEL_TURN);
    Code.LetBool().Instance(SavedHere).True();
    EmitCommand(Code, Save.c_str());
    Code.JumpIfNot(Begin).Instance(SavedHere);
    EmitSleep(Code, TRAVEL_SAVE_SECONDS);
    EmitTurn(Code, Saver, TRAVEL_UNDONE_TURN);
    EmitSleep(Code, TRAVEL_SAVE_SECONDS);
    EmitCommand(Code, Load.c_str());
    EmitTurn(Code, Saver, 1);
    Code.Stop();
    Script.InitialStateCode(Saver, "Saving", Code, Begin);
    Script.Link(Saver);
    SetDefaultBool(Saver, "bNeverDormant");
    return Saver;
}

// A class's event BeginPlay() { ConsoleCommand(<Command>); }
void BuildBeginPlayCommand(FFixtureScript& Script, UClass* Class, const char* Command)
{
    UFunction* BeginPlay = Script.Builder.Function(Class, "BeginPlay");
    Script.Properties(BeginPlay, MakeStructSchema<FNoEventParms>());
    FScriptAssembler Code;
    EmitCommand(Code, Command);
    Code.Return().Nothing();
    Script.Builder.Finish(BeginPlay, Code);
}

// TravelReconnecter: BeginPlay: ConsoleCommand("RECONNECT").
UClass* BuildReconnecter(FFixtureScript& Script)
{
    UClass* Reconnecter = Script.Builder.Class("TravelReconnecter", AActor::StaticClass());
    BuildBeginPlayCommand(Script, Reconnecter, "RECONNECT");
    Script.Link(Reconnecter);
    return Reconnecter;
}

// TravelBeginSaver: BeginPlay: ConsoleCommand("SAVEGAME <TRAVEL_BEGIN_SLOT>"). Its state
// "Reloading": Begin: Sleep(TRAVEL_SAVE_SECONDS); ConsoleCommand("START ?load=<slot>.vxs"); stop.
UClass* BuildBeginSaver(FFixtureScript& Script)
{
    UClass* Saver = Script.Builder.Class("TravelBeginSaver", AActor::StaticClass());
    const std::string Save = std::string("SAVEGAME ") + TRAVEL_BEGIN_SLOT;
    const std::string Load = std::string("START ?load=") + TRAVEL_BEGIN_SLOT + ".vxs";
    BuildBeginPlayCommand(Script, Saver, Save.c_str());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitSleep(Code, TRAVEL_SAVE_SECONDS);
    EmitCommand(Code, Load.c_str());
    Code.Stop();
    Script.InitialStateCode(Saver, "Reloading", Code, Begin);
    Script.Link(Saver);
    SetDefaultBool(Saver, "bNeverDormant");
    return Saver;
}

// TravelWalker's state "Walking": Begin: MoveTo(<+X end>); stop. A pawn of the scenes that
// steps as high as the others.
UClass* BuildWalker(FFixtureScript& Script)
{
    UClass* Walker = Script.Builder.Class("TravelWalker", APawn::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Native(ENGINE_NATIVE_APawn_MoveTo).VectorConst(TRAVEL_WALK_X, TRAVEL_WALK_Y, -216.0f);
    Code.EndParms().Stop();
    Script.InitialStateCode(Walker, "Walking", Code, Begin);
    Script.Link(Walker);
    GiveWalkerDefaults(Walker);
    SetDefault<float>(Walker, "MaxStepHeight", 25.0f);
    return Walker;
}

// State code of a class that checks on the level's players: Begin: Sleep(Seconds); <Before>;
// foreach AllActors(class'PlayerPawn', Each) <Body>; <After>, with Each an instance variable of
// the class.
template<class TBefore, class TBody, class TAfter>
void BuildPlayerRound(FFixtureScript& Script, UClass* Class, const char* State, float Seconds, TBefore Before,
                      TBody Body, TAfter After)
{
    auto* Each = Script.Builder.Property<UObjectProperty>(Class, "Each");
    Each->PropertyClass = APlayerPawn::StaticClass();
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitSleep(Code, Seconds);
    Before(Code);
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerPawn::StaticClass()).Instance(Each).Nothing(); }, [&] { Body(Code, Each); });
    After(Code, Begin);
    Script.InitialStateCode(Class, State, Code, Begin);
    Script.Link(Class);
    SetDefaultBool(Class, "bNeverDormant");
}

// TravelSender's state "Sending":
//   Begin: Sleep(TRAVEL_SEND_SECONDS);
//     foreach AllActors(class'PlayerPawn', Each) Each.ClientTravel(string(Event));
//     goto Begin.
UClass* BuildSender(FFixtureScript& Script)
{
    UClass* Sender = Script.Builder.Class("TravelSender", AActor::StaticClass());
    BuildPlayerRound(
        Script, Sender, "Sending", TRAVEL_SEND_SECONDS, [](FScriptAssembler&) {},
        [&](FScriptAssembler& Code, UProperty* Each) {
            Code.Context().Instance(Each);
            const FScriptAssembler::FSkip Call = Code.ContextMember(0);
            Code.VirtualFunction(FName("ClientTravel")).Op(EX_NameToString).Instance(Sender->FindPropertyByName("Event"));
            Code.Nothing().Nothing().EndParms().EndSkip(Call);
        },
        [](FScriptAssembler& Code, FScriptAssembler::FLabel Begin) { Code.Jump(Begin); });
    return Sender;
}

// TravelChanger's state "Waiting":
//   Begin: Sleep(TRAVEL_CHANGE_POLL_SECONDS);
//     Players = 0;
//     foreach AllActors(class'PlayerPawn', Each) Players += 1;
//     if (Players < TRAVEL_CHANGE_PLAYERS) goto Begin;
//     ConsoleCommand("SERVERTRAVEL " $ string(Event)); stop.
// It counts every tick, so the change comes in the tick of the last player's join: the travel
// sent to that player's pawn goes with the pawn's first bunch.
UClass* BuildChanger(FFixtureScript& Script)
{
    UClass* Changer = Script.Builder.Class("TravelChanger", AActor::StaticClass());
    UProperty* Players = Script.Builder.Property<UIntProperty>(Changer, "Players");
    BuildPlayerRound(
        Script, Changer, "Waiting", TRAVEL_CHANGE_POLL_SECONDS,
        [&](FScriptAssembler& Code) { Code.Let().Instance(Players).IntZero(); },
        [&](FScriptAssembler& Code, UProperty*) {
            Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Instance(Players).IntOne().EndParms();
        },
        [&](FScriptAssembler& Code, FScriptAssembler::FLabel Begin) {
            Code.JumpIfNot(Begin).Native(OBJECT_NATIVE_GreaterEqual_IntInt).Instance(Players);
            Code.IntConst(TRAVEL_CHANGE_PLAYERS).EndParms();
            Code.VirtualFunction(FName("ConsoleCommand")).Native(OBJECT_NATIVE_Concat_StringString);
            Code.StringConst("SERVERTRAVEL ").Op(EX_NameToString).Instance(Changer->FindPropertyByName("Event"));
            Code.EndParms().EndParms().Stop();
        });
    return Changer;
}

// TravelLateGame, the sample game's info with
//   event PreLogin(string Options, string Address, out string Error)
//   {
//       Players = 0;
//       foreach AllActors(class'PlayerPawn', Each) Players += 1;
//       if (Players > 0) ConsoleCommand("SERVERTRAVEL <TRAVEL_ARRIVAL_MAP>");
//   }
// The change comes due between the login's greeting and its join: the newcomer is welcomed, and
// joins while the level is about to change.
UClass* BuildLateGame(FFixtureScript& Script)
{
    auto* Sample = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, "SampleGameInfo"));
    if (!Sample)
        GError->Logf("the sample game has no SampleGameInfo");
    UClass* Game = Script.Builder.Class("TravelLateGame", Sample);
    UFunction* PreLogin = Script.Builder.Function(Game, "PreLogin");
    Script.Properties(PreLogin, MakeStructSchema<FGamePreLoginParms>());
    auto* Players = Script.Builder.Property<UIntProperty>(PreLogin, "Players");
    auto* Each = Script.Builder.Property<UObjectProperty>(PreLogin, "Each");
    Each->PropertyClass = APlayerPawn::StaticClass();
    const std::string Change = std::string("SERVERTRAVEL ") + TRAVEL_ARRIVAL_MAP;
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Alone = Code.NewLabel();
    Code.Let().Local(Players).IntZero();
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerPawn::StaticClass()).Local(Each).Nothing(); },
        [&] { Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Local(Players).IntOne().EndParms(); });
    Code.JumpIfNot(Alone).Native(OBJECT_NATIVE_Greater_IntInt).Local(Players).IntZero().EndParms();
    EmitCommand(Code, Change.c_str());
    Code.Mark(Alone).Return().Nothing();
    Script.Builder.Finish(PreLogin, Code);
    Script.Link(Game);
    return Game;
}

// TravelRestarter's state "Restarting": Begin: Rotation += rot(0, TRAVEL_TURN, 0);
// GotoState('Restarting').
UClass* BuildRestarter(FFixtureScript& Script)
{
    UClass* Restarter = Script.Builder.Class("TravelRestarter", AActor::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitTurn(Code, Restarter, TRAVEL_TURN);
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Restarting")).EndParms().Stop();
    Script.InitialStateCode(Restarter, "Restarting", Code, Begin);
    Script.Link(Restarter);
    SetDefaultBool(Restarter, "bNeverDormant");
    return Restarter;
}
}

void PrepareTravelImports()
{
    for (const char* Name : TRAVEL_ACTOR_IMPORTS)
        AActor::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
}

std::vector<UClass*> BuildTravelScene(FFixtureScript& Script)
{
    std::vector<UClass*> Classes = {BuildStateAsker(Script), BuildTimerAsker(Script), BuildGate(Script),
                                    BuildFaller(Script),     BuildSaver(Script),      BuildBeginSaver(Script),
                                    BuildWalker(Script),     BuildRestarter(Script),  BuildReconnecter(Script),
                                    BuildSender(Script),     BuildChanger(Script),    BuildLateGame(Script)};
    for (UClass* Class : Classes)
        Class->SetFlags(RF_Public); // the maps name them
    return Classes;
}
