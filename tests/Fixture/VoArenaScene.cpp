// The arena scene's script classes (ArenaScene.h): what a game's content does to the engine in a
// running level, a projectile spawned and destroyed by the thousand, pawns walking, jumping and
// bumping, a trigger touched and left by actors in states, all in script over Engine's classes.
#include "VoArenaScene.h"
#include "VoSampleScript.h"

#include "ArenaScene.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoItemClasses.h"
#include "VoMarkerClasses.h"
#include "VoPawnClasses.h"

namespace
{
// What the arena's script reads of Engine's classes by name, public as a script compiler's
// imports make it.
constexpr const char* ARENA_ACTOR_IMPORTS[] = {"Velocity", "Rotation"};

void EmitSleep(FScriptAssembler& Code, float Seconds)
{
    Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(Seconds).EndParms();
}

// A state's event that destroys the actor: event <Name>(<Parms>) { Destroy(); }
void BuildDestroyingEvent(FFixtureScript& Script, UState* State, const char* Name, const FClassSchema& Parms)
{
    UFunction* Event = Script.Builder.Function(State, Name);
    Script.Properties(Event, Parms);
    FScriptAssembler Code;
    Code.Native(ENGINE_NATIVE_AActor_Destroy).EndParms().Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

// A state's event that changes state: event <Name>(Actor Other) { GotoState(<Next>); }
void BuildStateChangingEvent(FFixtureScript& Script, UState* State, const char* Name, const char* Next)
{
    UFunction* Event = Script.Builder.Function(State, Name);
    Script.Properties(Event, MakeStructSchema<FActorEventParms>());
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName(Next)).EndParms().Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

// ArenaShot's state "Flying":
//   Begin: Velocity = vector(Rotation) * Speed; SetTimer(ARENA_SHOT_LIFE, false); stop.
//   event HitWall(vector HitNormal, Actor Wall), event Touch(Actor Other), event Timer():
//     Destroy().
UClass* BuildShot(FFixtureScript& Script)
{
    UClass* Shot = Script.Builder.Class("ArenaShot", AProjectile::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Let().Instance(Shot->FindPropertyByName("Velocity"));
    Code.Native(OBJECT_NATIVE_Multiply_VectorFloat).Op(EX_RotatorToVector).Instance(Shot->FindPropertyByName("Rotation"));
    Code.Instance(Shot->FindPropertyByName("Speed")).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_SetTimer).FloatConst(ARENA_SHOT_LIFE).False().EndParms().Stop();
    UState* Flying = Script.InitialStateCode(Shot, "Flying", Code, Begin);
    BuildDestroyingEvent(Script, Flying, "HitWall", MakeStructSchema<FHitWallParms>());
    BuildDestroyingEvent(Script, Flying, "Touch", MakeStructSchema<FActorEventParms>());
    BuildDestroyingEvent(Script, Flying, "Timer", MakeStructSchema<FNoEventParms>());
    Script.Link(Shot);
    GiveSceneDefaults(Shot, 6.0f, 6.0f);
    for (const char* Setting : {"bMovable", "bCollideWorld"})
        SetDefaultBool(Shot, Setting);
    SetDefault<uint8_t>(Shot, "Physics", PHYS_Projectile);
    SetDefault<float>(Shot, "Speed", ARENA_SHOT_SPEED);
    SetDefault<float>(Shot, "MaxSpeed", ARENA_SHOT_SPEED); // what the projectile's physics allows
    return Shot;
}

UClass* BuildSlowShot(FFixtureScript& Script, UClass* Shot)
{
    UClass* Slow = Script.Builder.Class("ArenaSlowShot", Shot);
    Script.Link(Slow);
    SetDefault<float>(Slow, "Speed", ARENA_SLOW_SPEED);
    return Slow;
}

// ArenaLauncher's state "Firing": Begin: Spawn(class'ArenaShot'); Rotation += rot(0, ARENA_TURN, 0);
//   Sleep(ARENA_FIRE_SECONDS); the same with class'ArenaSlowShot'; goto Begin.
UClass* BuildLauncher(FFixtureScript& Script, UClass* Shot, UClass* Slow)
{
    UClass* Launcher = Script.Builder.Class("ArenaLauncher", AActor::StaticClass());
    UProperty* Rotation = Launcher->FindPropertyByName("Rotation");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin);
    for (UClass* Fired : {Shot, Slow})
    {
        Code.Native(ENGINE_NATIVE_AActor_Spawn).ObjectConst(Fired).EndParms();
        Code.Let().Instance(Rotation).Native(OBJECT_NATIVE_Add_RotatorRotator).Instance(Rotation);
        Code.RotationConst(0, ARENA_TURN, 0).EndParms();
        EmitSleep(Code, ARENA_FIRE_SECONDS);
    }
    Code.Jump(Begin);
    Script.InitialStateCode(Launcher, "Firing", Code, Begin);
    Script.Link(Launcher);
    SetDefaultBool(Launcher, "bNeverDormant");
    return Launcher;
}

UClass* BuildTarget(FFixtureScript& Script)
{
    UClass* Target = Script.Builder.Class("ArenaTarget", ADecoration::StaticClass());
    Script.Link(Target);
    GiveSceneDefaults(Target, 40.0f, 40.0f);
    return Target;
}

// ArenaTrigger: state "Waiting" (code: stop) whose Touch goes to "Occupied", whose UnTouch goes
// back to "Waiting".
UClass* BuildTrigger(FFixtureScript& Script)
{
    UClass* Trigger = Script.Builder.Class("ArenaTrigger", ATriggers::StaticClass());
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Stop();
    UState* Waiting = Script.InitialStateCode(Trigger, "Waiting", Code, Begin);
    BuildStateChangingEvent(Script, Waiting, "Touch", "Occupied");
    UState* Occupied = Script.Builder.State(Trigger, "Occupied");
    Occupied->SetFlags(RF_Public); // the trigger's state frame refers to it from a saved level
    Script.Builder.Finish(Occupied, FScriptAssembler());
    BuildStateChangingEvent(Script, Occupied, "UnTouch", "Waiting");
    Script.Link(Trigger);
    GiveSceneDefaults(Trigger, 48.0f, 48.0f);
    return Trigger;
}

// A walker's state "Pacing": Begin: MoveTo(<To>); Velocity += vect(0, 0, ARENA_JUMP_SPEED);
//   SetPhysics(PHYS_Falling); Sleep(1.0); MoveTo(<From>); goto Begin.
UClass* BuildWalker(FFixtureScript& Script, const char* Name, float FromX, float ToX)
{
    UClass* Walker = Script.Builder.Class(Name, APawn::StaticClass());
    UProperty* Velocity = Walker->FindPropertyByName("Velocity");
    const float Floor = -256.0f + 40.0f;
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Native(ENGINE_NATIVE_APawn_MoveTo).VectorConst(ToX, ARENA_BEAT_Y, Floor).EndParms();
    Code.Let().Instance(Velocity).Native(OBJECT_NATIVE_Add_VectorVector).Instance(Velocity);
    Code.VectorConst(0.0f, 0.0f, ARENA_JUMP_SPEED).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_SetPhysics).ByteConst(PHYS_Falling).EndParms();
    EmitSleep(Code, 1.0f);
    Code.Native(ENGINE_NATIVE_APawn_MoveTo).VectorConst(FromX, ARENA_BEAT_Y, Floor).EndParms();
    Code.Jump(Begin);
    Script.InitialStateCode(Walker, "Pacing", Code, Begin);
    Script.Link(Walker);
    GiveWalkerDefaults(Walker, 17.0f, 39.0f, 200.0f);
    return Walker;
}
}

void PrepareArenaImports()
{
    for (const char* Name : ARENA_ACTOR_IMPORTS)
        AActor::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
    AProjectile::StaticClass()->FindPropertyByName("Speed")->SetFlags(RF_Public);
}

std::vector<UClass*> BuildArenaScene(FFixtureScript& Script)
{
    UClass* Shot = BuildShot(Script);
    UClass* Slow = BuildSlowShot(Script, Shot);
    std::vector<UClass*> Classes = {Shot,
                                    Slow,
                                    BuildLauncher(Script, Shot, Slow),
                                    BuildTarget(Script),
                                    BuildTrigger(Script),
                                    BuildWalker(Script, "ArenaWalker", -ARENA_BEAT_X, ARENA_BEAT_X),
                                    BuildWalker(Script, "ArenaWalkerBack", ARENA_BEAT_X, -ARENA_BEAT_X)};
    for (UClass* Class : Classes)
        Class->SetFlags(RF_Public); // the map names them
    return Classes;
}
