// The mover scene's script classes (MoverScene.h): brush movers as a game's content drives them
// from script (a key move set up for the engine's key-frame physics, a door that opens when it
// is bumped, a lift, a pusher), the pawns they push and carry, and crates pushed and bumping.
#include "VoMoverScene.h"
#include "VoSampleScript.h"
#include "VoSceneScript.h"

#include <functional>

#include "CoreGlobals.h"
#include "MoverScene.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoEngineNatives.h"
#include "VoItemClasses.h"
#include "VoPawnClasses.h"

namespace
{
// What the scene's script reads of Engine's classes by name.
constexpr const char* MOVER_ACTOR_IMPORTS[] = {"Location", "Rotation", "PhysAlpha", "PhysRate", "bInterpolating"};
constexpr const char* MOVER_KEY_IMPORTS[] = {"KeyNum", "PrevKeyNum", "OldPos", "OldRot", "MoveTime", "StayOpenTime"};

// A property of Engine's mover or actor class that the scene's movers inherit.
UProperty* MoverField(const char* Name)
{
    UProperty* Found = AMover::StaticClass()->FindPropertyByName(Name);
    if (!Found)
        GError->Logf("Mover has no property %s", Name);
    return Found;
}

// The statements of a key move: InterpolateTo(<Key>, MoveTime); FinishInterpolation();
void EmitKeyMove(FScriptAssembler& Code, UFunction* InterpolateTo, uint8_t Key)
{
    Code.FinalFunction(InterpolateTo).ByteConst(Key).Instance(MoverField("MoveTime"));
    Code.EndParms().Native(ENGINE_NATIVE_AActor_FinishInterpolation).EndParms();
}

// function InterpolateTo(byte NewKey, float Seconds): a move from where the mover stands
// to key NewKey in Seconds, for the engine's key-frame physics to make:
//   OldPos = Location; OldRot = Rotation; PhysAlpha = 0.0; SetPhysics(PHYS_MoverKeys);
//   PrevKeyNum = KeyNum; KeyNum = NewKey; PhysRate = 1.0 / Seconds; bInterpolating = true;
UFunction* BuildInterpolateTo(FFixtureScript& Script, UClass* Mover)
{
    UFunction* Function = Script.Builder.Function(Mover, "InterpolateTo");
    UProperty* NewKey = Script.Builder.Parm<UByteProperty>(Function, "NewKey");
    UProperty* Seconds = Script.Builder.Parm<UFloatProperty>(Function, "Seconds");
    FScriptAssembler Code;
    Code.Let().Instance(MoverField("OldPos")).Instance(MoverField("Location"));
    Code.Let().Instance(MoverField("OldRot")).Instance(MoverField("Rotation"));
    Code.Let().Instance(MoverField("PhysAlpha")).FloatConst(0.0f);
    Code.Native(ENGINE_NATIVE_AActor_SetPhysics).ByteConst(PHYS_MoverKeys).EndParms();
    Code.Let().Instance(MoverField("PrevKeyNum")).Instance(MoverField("KeyNum"));
    Code.Let().Instance(MoverField("KeyNum")).Local(NewKey);
    Code.Let().Instance(MoverField("PhysRate")).Native(OBJECT_NATIVE_Divide_FloatFloat).FloatConst(1.0f).Local(Seconds);
    Code.EndParms();
    Code.LetBool().Instance(MoverField("bInterpolating")).True();
    Code.Return().Nothing();
    Script.Builder.Finish(Function, Code);
    return Function;
}

// event bool EncroachingOn(Actor Other): what stands in the way stays; the mover goes back.
//   InterpolateTo(PrevKeyNum, MoveTime); return true;
void BuildEncroachingOn(FFixtureScript& Script, UClass* Mover, UFunction* InterpolateTo)
{
    UFunction* Event = Script.Builder.Function(Mover, "EncroachingOn");
    Script.Properties(Event, MakeStructSchema<FEncroachingOnParms>());
    FScriptAssembler Code;
    Code.FinalFunction(InterpolateTo).Instance(MoverField("PrevKeyNum"));
    Code.Instance(MoverField("MoveTime")).EndParms();
    Code.Return().True();
    Script.Builder.Finish(Event, Code);
}

// A mover that stands where the level's designer put it until its script moves it.
void GiveMoverDefaults(UClass* Mover, float MoveTime, float StayOpenTime)
{
    SetDefaultBool(Mover, "bNeverDormant");
    for (const char* Setting : {"bCollideActors", "bBlockActors", "bBlockPlayers", "bMovable"})
        SetDefaultBool(Mover, Setting);
    SetDefault<float>(Mover, "MoveTime", MoveTime);
    SetDefault<float>(Mover, "StayOpenTime", StayOpenTime);
}

UClass* BuildKeyMover(FFixtureScript& Script, UFunction*& InterpolateTo)
{
    UClass* Mover = Script.Builder.Class("KeyMover", AMover::StaticClass());
    InterpolateTo = BuildInterpolateTo(Script, Mover);
    BuildEncroachingOn(Script, Mover, InterpolateTo);
    Script.Link(Mover);
    return Mover;
}

// ShuttleMover's state "Shuttling": Begin: Sleep(StayOpenTime); InterpolateTo(1, MoveTime);
//   FinishInterpolation(); Sleep(StayOpenTime); InterpolateTo(0, MoveTime);
//   FinishInterpolation(); goto Begin.
UClass* BuildShuttle(FFixtureScript& Script, UClass* KeyMover, UFunction* InterpolateTo)
{
    UClass* Shuttle = Script.Builder.Class("ShuttleMover", KeyMover);
    UProperty* StayOpen = MoverField("StayOpenTime");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    for (uint8_t Key : {1, 0})
    {
        Code.Native(ENGINE_NATIVE_AActor_Sleep).Instance(StayOpen).EndParms();
        EmitKeyMove(Code, InterpolateTo, Key);
    }
    Code.Jump(Begin);
    Script.InitialStateCode(Shuttle, "Shuttling", Code, Begin);
    Script.Link(Shuttle);
    return Shuttle;
}

UClass* BuildShuttleKind(FFixtureScript& Script, const char* Name, UClass* Shuttle, float MoveTime, float Wait)
{
    UClass* Kind = Script.Builder.Class(Name, Shuttle);
    Script.Link(Kind);
    GiveMoverDefaults(Kind, MoveTime, Wait);
    return Kind;
}

// MoverCrusher, a shuttle that crushes what it pins:
//   event bool EncroachingOn(Actor Other) { Other.Destroy(); return false; }
UClass* BuildCrusher(FFixtureScript& Script, UClass* Shuttle)
{
    UClass* Crusher = Script.Builder.Class("MoverCrusher", Shuttle);
    UFunction* Event = Script.Builder.Function(Crusher, "EncroachingOn");
    Script.Properties(Event, MakeStructSchema<FEncroachingOnParms>());
    FScriptAssembler Code;
    Code.Context().Local(PropertyNamed(Event, "Other"));
    const FScriptAssembler::FSkip Call = Code.ContextMember(sizeof(UBOOL));
    Code.Native(ENGINE_NATIVE_AActor_Destroy).EndParms().EndSkip(Call);
    Code.Return().False();
    Script.Builder.Finish(Event, Code);
    Script.Link(Crusher);
    GiveMoverDefaults(Crusher, MOVER_CRUSHER_TIME, MOVER_CRUSHER_WAIT);
    return Crusher;
}

// MoverDoor: state "Closed": Begin: InterpolateTo(0, MoveTime); FinishInterpolation(); stop;
//   event Bump(Actor Other) { GotoState('Opening'); }
// state "Opening": Begin: InterpolateTo(1, MoveTime); FinishInterpolation();
//   Sleep(StayOpenTime); GotoState('Closed').
// A door that went back up from what it would close on stays open until it is bumped again.
UClass* BuildDoor(FFixtureScript& Script, UClass* KeyMover, UFunction* InterpolateTo)
{
    UClass* Door = Script.Builder.Class("MoverDoor", KeyMover);
    FScriptAssembler Closing;
    const FScriptAssembler::FLabel Shut = Closing.NewLabel();
    Closing.Mark(Shut);
    EmitKeyMove(Closing, InterpolateTo, 0);
    Closing.Stop();
    UState* Closed = Script.InitialStateCode(Door, "Closed", Closing, Shut);
    BuildStateChangingEvent(Script, Closed, "Bump", "Opening");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    EmitKeyMove(Code, InterpolateTo, 1);
    Code.Native(ENGINE_NATIVE_AActor_Sleep).Instance(MoverField("StayOpenTime")).EndParms();
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Closed")).EndParms().Stop();
    Script.StateCode(Door, "Opening", Code, Begin);
    Script.Link(Door);
    GiveMoverDefaults(Door, MOVER_DOOR_TIME, MOVER_DOOR_OPEN);
    return Door;
}

// A walker that steps up MOVER_STEP_HEIGHT: its floor probe reaches that far below it, and a
// pawn without a step height loses its floor once it keeps its gap above it, and stays.
void GiveSteppingWalkerDefaults(UClass* Walker)
{
    GiveWalkerDefaults(Walker);
    SetDefault<float>(Walker, "MaxStepHeight", MOVER_STEP_HEIGHT);
}

void EmitMoveTo(FScriptAssembler& Code, float X, float Y)
{
    Code.Native(ENGINE_NATIVE_APawn_MoveTo).VectorConst(X, Y, MOVER_FLOOR + 40.0f).EndParms();
}

// A pawn of the scene under Pawn whose initial state runs the code that Body emits after its
// Begin label; More adds the state's events and the class's other states before the link.
UClass* BuildScenePawn(FFixtureScript& Script, const char* Name, const char* StateName,
                       const std::function<void(FScriptAssembler&)>& Body,
                       const std::function<void(UClass*, UState*)>& More = {})
{
    UClass* Pawn = Script.Builder.Class(Name, APawn::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    Body(Code);
    Code.Jump(Begin);
    UState* State = Script.InitialStateCode(Pawn, StateName, Code, Begin);
    if (More)
        More(Pawn, State);
    Script.Link(Pawn);
    GiveSteppingWalkerDefaults(Pawn);
    return Pawn;
}

// MoverWalker's state "Pacing": Begin: MoveTo(<+X end>); Sleep(MOVER_WALKER_WAIT);
//   MoveTo(<+X end>); the same to the -X end; goto Begin.
UClass* BuildWalker(FFixtureScript& Script)
{
    return BuildScenePawn(Script, "MoverWalker", "Pacing", [](FScriptAssembler& Code) {
        for (float X : {MOVER_WALKER_X, -MOVER_WALKER_X})
        {
            EmitMoveTo(Code, X, MOVER_DOOR_Y);
            EmitSleep(Code, MOVER_WALKER_WAIT);
            EmitMoveTo(Code, X, MOVER_DOOR_Y);
        }
    });
}

// MoverRider's state "Riding": Begin: stop.
UClass* BuildRider(FFixtureScript& Script)
{
    return BuildScenePawn(Script, "MoverRider", "Riding", [](FScriptAssembler& Code) { Code.Stop(); });
}

// MoverVictim's state "Waiting": Begin: stop.
UClass* BuildVictim(FFixtureScript& Script)
{
    return BuildScenePawn(Script, "MoverVictim", "Waiting", [](FScriptAssembler& Code) { Code.Stop(); });
}

// MoverStander's state "Guarding": Begin: MoveTo(<its post>); Sleep(1.0); goto Begin;
//   event EncroachedBy(Actor Other) { GotoState('Shoved'); }
// state "Shoved": Begin: Sleep(1.0); GotoState('Guarding').
UClass* BuildStander(FFixtureScript& Script)
{
    const auto Guard = [](FScriptAssembler& Code) {
        EmitMoveTo(Code, MOVER_STANDER_X, MOVER_STANDER_Y);
        EmitSleep(Code, 1.0f);
    };
    return BuildScenePawn(Script, "MoverStander", "Guarding", Guard, [&Script](UClass* Stander, UState* Guarding) {
        BuildStateChangingEvent(Script, Guarding, "EncroachedBy", "Shoved");
        FScriptAssembler Shaken;
        const FScriptAssembler::FLabel Start = Shaken.NewLabel();
        Shaken.Mark(Start);
        EmitSleep(Shaken, 1.0f);
        Shaken.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Guarding")).EndParms().Stop();
        Script.StateCode(Stander, "Shoved", Shaken, Start);
    });
}

// MoverCrate: state "Resting" (code: stop), states "Pushed" and "Bumped";
//   event EncroachedBy(Actor Other) { GotoState('Pushed'); }
//   event Bump(Actor Other) { GotoState('Bumped'); }
UClass* BuildCrate(FFixtureScript& Script)
{
    UClass* Crate = Script.Builder.Class("MoverCrate", ADecoration::StaticClass());
    BuildStateChangingEvent(Script, Crate, "EncroachedBy", "Pushed");
    BuildStateChangingEvent(Script, Crate, "Bump", "Bumped");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Stop();
    Script.InitialStateCode(Crate, "Resting", Code, Begin);
    BuildPlainState(Script, Crate, "Pushed");
    BuildPlainState(Script, Crate, "Bumped");
    Script.Link(Crate);
    GiveSceneDefaults(Crate, MOVER_CRATE_SIZE, MOVER_CRATE_SIZE);
    for (const char* Setting : {"bMovable", "bCollideWorld", "bBlockActors", "bBlockPlayers"})
        SetDefaultBool(Crate, Setting);
    return Crate;
}
}

void PrepareMoverImports()
{
    for (const char* Name : MOVER_ACTOR_IMPORTS)
        AActor::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
    for (const char* Name : MOVER_KEY_IMPORTS)
        AMover::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
}

std::vector<UClass*> BuildMoverScene(FFixtureScript& Script)
{
    UFunction* InterpolateTo = nullptr;
    UClass* KeyMover = BuildKeyMover(Script, InterpolateTo);
    UClass* Shuttle = BuildShuttle(Script, KeyMover, InterpolateTo);
    std::vector<UClass*> Classes = {
        KeyMover,
        Shuttle,
        BuildShuttleKind(Script, "MoverLift", Shuttle, MOVER_LIFT_TIME, MOVER_LIFT_WAIT),
        BuildShuttleKind(Script, "MoverPusher", Shuttle, MOVER_PUSHER_TIME, MOVER_PUSHER_WAIT),
        BuildCrusher(Script, Shuttle),
        BuildDoor(Script, KeyMover, InterpolateTo),
        BuildWalker(Script),
        BuildRider(Script),
        BuildStander(Script),
        BuildVictim(Script),
        BuildCrate(Script)};
    for (UClass* Class : Classes)
        Class->SetFlags(RF_Public); // the map names them
    return Classes;
}
