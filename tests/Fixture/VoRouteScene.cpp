// The route scene's script classes (RouteScene.h): an AI pawn that routes over a level's path
// network node by node, a node whose special handling sends it to a switch first, and a goal
// that no route reaches, all in script over Engine's classes.
#include "VoRouteScene.h"
#include "VoSampleScript.h"
#include "VoSceneScript.h"

#include "RouteScene.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoMarkerClasses.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"

namespace
{
// What the route scene's script reads of Pawn by name.
constexpr const char* ROUTE_PAWN_IMPORTS[] = {"MoveTarget", "Destination"};
// Within this of home the pawn is back (its sidestep keeps it a little off the node).
constexpr float ROUTE_ARRIVED = 48.0f;

using FLabel = FScriptAssembler::FLabel;

UProperty* ObjectLocal(FFixtureScript& Script, UFunction* Function, const char* Name, UClass* Class)
{
    auto* Local = Script.Builder.Property<UObjectProperty>(Function, Name);
    Local->PropertyClass = Class;
    return Local;
}

// function Actor <Name>(name Tag) { local <Class> Each, Found;
//     foreach AllActors(class'<Class>', Each, Tag) Found = Each; return Found; }
// The actor of the class that the map tags so (the last one, with NAME_None any of the class).
UFunction* BuildFinder(FFixtureScript& Script, UClass* Owner, const char* Name, UClass* Class)
{
    UFunction* Finder = Script.Builder.Function(Owner, Name);
    UProperty* Tag = Script.Builder.Parm<UNameProperty>(Finder, "Tag");
    auto* Result = Script.Builder.Parm<UObjectProperty>(Finder, "ReturnValue", CPF_OutParm | CPF_ReturnParm);
    Result->PropertyClass = AActor::StaticClass();
    UProperty* Each = ObjectLocal(Script, Finder, "Each", Class);
    UProperty* Found = ObjectLocal(Script, Finder, "Found", Class);
    FScriptAssembler Code;
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors, [&] { Code.ObjectConst(Class).Local(Each).Local(Tag); },
        [&] { Code.Let().Local(Found).Local(Each); });
    Code.Return().Local(Found);
    Script.Builder.Finish(Finder, Code);
    return Finder;
}

void EmitGotoState(FScriptAssembler& Code, const char* State)
{
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName(State)).EndParms();
}

// GotoState(<State>); stop.
void EmitGoOn(FScriptAssembler& Code, const char* State)
{
    EmitGotoState(Code, State);
    Code.Stop();
}

// A state whose code sleeps, then goes on: Begin: Sleep(<Seconds>); GotoState(<Next>); stop.
void BuildPause(FFixtureScript& Script, UClass* Class, const char* Name, float Seconds, const char* Next)
{
    FScriptAssembler Code;
    const FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitSleep(Code, Seconds);
    EmitGoOn(Code, Next);
    Script.StateCode(Class, Name, Code, Begin);
}

// The class's first state, which waits for its events (code: stop).
UState* WaitingState(FFixtureScript& Script, UClass* Class, const char* Name)
{
    FScriptAssembler Code;
    const FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Stop();
    return Script.InitialStateCode(Class, Name, Code, Begin);
}

// An event of the state with the parameters of Parms and the code of Code.
void BuildEvent(FFixtureScript& Script, UState* State, const char* Name, const FClassSchema& Parms,
                const FScriptAssembler& Code)
{
    UFunction* Event = Script.Builder.Function(State, Name);
    Script.Properties(Event, Parms);
    Script.Builder.Finish(Event, Code);
}

// RouteGate, a path node:
//   state Shut (its first; code: stop):
//     event Actor SpecialHandling(Pawn Other) { return Find(''); }
//   state Open: nothing special.
// Find is the finder of the route switch.
void BuildGate(FFixtureScript& Script, UClass* Gate, UClass* Switch)
{
    UFunction* Find = BuildFinder(Script, Gate, "Find", Switch);
    FScriptAssembler Answer;
    Answer.Return().FinalFunction(Find).NameConst(NAME_None).EndParms();
    BuildEvent(Script, WaitingState(Script, Gate, "Shut"), "SpecialHandling", MakeStructSchema<FSpecialHandlingParms>(),
               Answer);
    UState* Open = Script.Builder.State(Gate, "Open");
    Open->SetFlags(RF_Public); // the gate's state frame refers to it from a saved level
    Script.Builder.Finish(Open, FScriptAssembler());
    Script.Link(Gate);
    SetDefaultBool(Gate, "bNeverDormant");
}

// RouteSwitch, a trigger; Find finds the route gate:
//   function SetGate(name State) { Find('').GotoState(State); }
//   state Waiting (its first; code: stop):
//     event Touch(Actor Other) { SetGate('Open'); GotoState('Pressed'); }
//   state Pressed: Begin: Sleep(ROUTE_GATE_OPEN_SECONDS); SetGate('Shut'); GotoState('Waiting').
void BuildSwitch(FFixtureScript& Script, UClass* Switch, UClass* Gate)
{
    UFunction* Find = BuildFinder(Script, Switch, "Find", Gate);
    UFunction* SetGate = Script.Builder.Function(Switch, "SetGate");
    UProperty* State = Script.Builder.Parm<UNameProperty>(SetGate, "State");
    FScriptAssembler Setting;
    Setting.Context().FinalFunction(Find).NameConst(NAME_None).EndParms();
    const FScriptAssembler::FSkip Call = Setting.ContextMember(0);
    Setting.Native(OBJECT_NATIVE_GotoState).Local(State).EndParms().EndSkip(Call);
    Setting.Return().Nothing();
    Script.Builder.Finish(SetGate, Setting);
    FScriptAssembler Press;
    Press.FinalFunction(SetGate).NameConst(FName("Open")).EndParms();
    EmitGotoState(Press, "Pressed");
    Press.Return().Nothing();
    BuildEvent(Script, WaitingState(Script, Switch, "Waiting"), "Touch", MakeStructSchema<FActorEventParms>(), Press);
    FScriptAssembler Release;
    const FLabel Pressed = Release.NewLabel();
    Release.Mark(Pressed);
    EmitSleep(Release, ROUTE_GATE_OPEN_SECONDS);
    Release.FinalFunction(SetGate).NameConst(FName("Shut")).EndParms();
    EmitGoOn(Release, "Waiting");
    Script.StateCode(Switch, "Pressed", Release, Pressed);
    Script.Link(Switch);
    GiveSceneDefaults(Switch, ROUTE_SWITCH_RADIUS, ROUTE_PAWN_HEIGHT);
}

// One leg of a route, from Begin: MoveTarget = <Search>; if (MoveTarget == None) goto Lost;
// MoveToward(MoveTarget); the caller's test of arrival follows.
template<class F> void EmitRouteLeg(FScriptAssembler& Code, UClass* Pawn, FLabel Lost, F&& Search)
{
    UProperty* MoveTarget = Pawn->FindPropertyByName("MoveTarget");
    Code.Let().Instance(MoveTarget);
    Search();
    Code.JumpIfNot(Lost).Native(OBJECT_NATIVE_NotEqual_ObjectObject).Instance(MoveTarget).NoObject().EndParms();
    Code.Native(ENGINE_NATIVE_APawn_MoveToward).Instance(MoveTarget).EndParms();
}

// Goal(<Tag>), an expression.
void EmitGoal(FScriptAssembler& Code, UFunction* Goal, const char* Tag)
{
    Code.FinalFunction(Goal).NameConst(FName(Tag)).EndParms();
}

// A state that routes toward the node tagged GoalTag until the pawn's move target is that node:
//   Begin: <leg toward FindPathToward(Goal(<GoalTag>))>; if (MoveTarget != Goal(<GoalTag>))
//     goto Begin; GotoState(<Next>); stop;
//   Lost: GotoState('Stranded'); stop.
// Without <Next>, the state goes on searching after each leg.
void BuildRouteToward(FFixtureScript& Script, UClass* Pawn, const char* Name, UFunction* Goal, const char* GoalTag,
                      const char* Next)
{
    FScriptAssembler Code;
    const FLabel Begin = Code.NewLabel(), Lost = Code.NewLabel();
    Code.Mark(Begin);
    EmitRouteLeg(Code, Pawn, Lost, [&] {
        Code.Native(ENGINE_NATIVE_APawn_FindPathToward);
        EmitGoal(Code, Goal, GoalTag);
        Code.EndParms();
    });
    if (!Next)
        Code.Jump(Begin);
    else
    {
        Code.JumpIfNot(Begin).Native(OBJECT_NATIVE_EqualEqual_ObjectObject);
        Code.Instance(Pawn->FindPropertyByName("MoveTarget"));
        EmitGoal(Code, Goal, GoalTag);
        Code.EndParms();
        EmitGoOn(Code, Next);
    }
    Code.Mark(Lost);
    EmitGoOn(Code, "Stranded");
    Script.StateCode(Pawn, Name, Code, Begin);
}

void EmitHome(FScriptAssembler& Code)
{
    Code.VectorConst(ROUTE_HOME.X, ROUTE_HOME.Y, ROUTE_NODE_Z);
}

// state Homebound: the way home goes over the network until home lies in reach.
//   Begin: if (pointReachable(home)) goto Direct;
//     <leg toward FindPathTo(home)>; if (VSize(Location - home) >= ROUTE_ARRIVED) goto Begin;
//     GotoState('Resting'); stop;
//   Direct: MoveTo(home); GotoState('Resting'); stop;
//   Lost: GotoState('Stranded'); stop.
void BuildHomebound(FFixtureScript& Script, UClass* Pawn)
{
    FScriptAssembler Code;
    const FLabel Begin = Code.NewLabel(), Direct = Code.NewLabel(), Lost = Code.NewLabel();
    const FLabel Leg = Code.NewLabel();
    Code.Mark(Begin).JumpIfNot(Leg).Native(ENGINE_NATIVE_APawn_pointReachable);
    EmitHome(Code);
    Code.EndParms().Jump(Direct).Mark(Leg);
    EmitRouteLeg(Code, Pawn, Lost, [&] {
        Code.Native(ENGINE_NATIVE_APawn_FindPathTo);
        EmitHome(Code);
        Code.EndParms();
    });
    Code.JumpIfNot(Begin).Native(OBJECT_NATIVE_Less_FloatFloat).Native(OBJECT_NATIVE_VSize);
    Code.Native(OBJECT_NATIVE_Subtract_VectorVector).Instance(Pawn->FindPropertyByName("Location"));
    EmitHome(Code);
    Code.EndParms().EndParms().FloatConst(ROUTE_ARRIVED).EndParms();
    EmitGoOn(Code, "Resting");
    Code.Mark(Direct).Native(ENGINE_NATIVE_APawn_MoveTo);
    EmitHome(Code);
    Code.EndParms();
    EmitGoOn(Code, "Resting");
    Code.Mark(Lost);
    EmitGoOn(Code, "Stranded");
    Script.StateCode(Pawn, "Homebound", Code, Begin);
}

// event AlterDestination() { Destination += vect(0, ROUTE_SIDESTEP_Y, 0); }: the pawn keeps to
// one side of what it moves toward.
void BuildAlterDestination(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* Event = Script.Builder.Function(Pawn, "AlterDestination");
    UProperty* Destination = Pawn->FindPropertyByName("Destination");
    FScriptAssembler Code;
    Code.Let().Instance(Destination).Native(OBJECT_NATIVE_Add_VectorVector).Instance(Destination);
    Code.VectorConst(0.0f, ROUTE_SIDESTEP_Y, 0.0f).EndParms().Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

// RoutePawn, whose finder Goal finds the nodes the map tags: its states (RouteScene.h) go round
//   Outbound -> Searching -> Stranded -> Homebound -> Resting -> Outbound.
UClass* BuildPawn(FFixtureScript& Script)
{
    UClass* Pawn = Script.Builder.Class("RoutePawn", APawn::StaticClass());
    UFunction* Goal = BuildFinder(Script, Pawn, "Goal", ANavigationPoint::StaticClass());
    BuildAlterDestination(Script, Pawn);
    FScriptAssembler Enter;
    EmitGotoState(Enter, "Outbound");
    Enter.Return().Nothing();
    Script.Builder.Finish(Script.Builder.Function(Pawn, "SetInitialState"), Enter);
    BuildRouteToward(Script, Pawn, "Outbound", Goal, ROUTE_FAR.Name, "Searching");
    BuildRouteToward(Script, Pawn, "Searching", Goal, ROUTE_LOST.Name, nullptr);
    BuildPause(Script, Pawn, "Stranded", ROUTE_STRANDED_SECONDS, "Homebound");
    BuildHomebound(Script, Pawn);
    BuildPause(Script, Pawn, "Resting", ROUTE_REST_SECONDS, "Outbound");
    Script.Link(Pawn);
    GiveWalkerDefaults(Pawn);
    SetDefault<float>(Pawn, "MaxStepHeight", ROUTE_PAWN_STEP);
    for (const char* Setting : {"bCanUseSpecialPaths", "bUseAlterDestination"})
        SetDefaultBool(Pawn, Setting);
    return Pawn;
}
}

void PrepareRouteImports()
{
    for (const char* Name : ROUTE_PAWN_IMPORTS)
        APawn::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
    AActor::StaticClass()->FindPropertyByName("Location")->SetFlags(RF_Public);
}

std::vector<UClass*> BuildRouteScene(FFixtureScript& Script)
{
    UClass* Gate = Script.Builder.Class("RouteGate", ANavigationPoint::StaticClass());
    UClass* Switch = Script.Builder.Class("RouteSwitch", ATriggers::StaticClass());
    BuildGate(Script, Gate, Switch);
    BuildSwitch(Script, Switch, Gate);
    std::vector<UClass*> Classes = {Gate, Switch, BuildPawn(Script)};
    for (UClass* Class : Classes)
        Class->SetFlags(RF_Public); // the map names them
    return Classes;
}
