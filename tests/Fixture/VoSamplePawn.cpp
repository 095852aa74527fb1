// SamplePawn: the sample game's player. Its script turns the input axes that the user ini's
// bindings drive into a turn, a look and a walk, which the engine's walking physics carries
// out; a client's own pawn walks itself and sends each move to the server, whose pawn makes
// the same move and goes to the other players as they see it; its view is its eyes' and its
// rotation's; the messages the engine sends it go to its console (or, without one, to the
// log); its HUD shows the key line and the progress lines the engine gives it (connecting, a
// failure, its reason and the commands that join again).
#include "VoSampleGame.h"
#include "VoSampleScript.h"

#include <utility>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngineNatives.h"
#include "VoGameEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoMesh.h"
#include "VoNativeTable.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

// The parameters of ServerMove: the client's frame time, its acceleration times ten (a vector
// travels as whole numbers, and a client's move keeps one decimal of it) and its view.
struct FSampleMoveParms
{
#define VO_PROPERTIES_FSampleMoveParms(V, B, BOOLS)                                                            \
    V(Float, _, DeltaSeconds, 1, CPF_Parm, N) V(Struct, FVector, InAccel, 1, CPF_Parm, N)                      \
    V(Struct, FRotator, InView, 1, CPF_Parm, N)
    VO_PROPERTIES_FSampleMoveParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FSampleMoveParms)

namespace
{
// The input properties of the player: the axes the sample game's bindings fill.
constexpr const char* SAMPLE_INPUT_AXES[] = {"aBaseX", "aBaseY", "aMouseX", "aMouseY", "aStrafe", "aLookUp"};
// A script variable that key bindings drive (the input property flag).
constexpr uint32_t CPF_Input = 0x00000004;

// Yaw and pitch units a second for an axis of 1 (the axes hold amounts per 1/20 second).
constexpr float SAMPLE_TURN_RATE = 900.0f;
// Acceleration along the walk for an axis of 1.
constexpr float SAMPLE_WALK_ACCELERATION = 100.0f;
// A quarter turn: the strafe's direction from the walk's.
constexpr int32_t QUARTER_TURN = 16384;
// How far the view may look up or down.
constexpr int32_t SAMPLE_MAX_PITCH = 15000;
constexpr float SAMPLE_EYE_HEIGHT = 30.0f;
// The HUD line's place: the view's top left, its glyphs' rows (a cell of 8) well clear of the
// statistics pages, whose first line the renderer draws at Y 16.
constexpr float SAMPLE_HUD_X = 8.0f, SAMPLE_HUD_Y = 4.0f;
// The progress lines' place: the first a glyph cell above the view's middle, the others a
// glyph cell apart below it. The third holds a failure's commands that join again.
constexpr float PROGRESS_X = 8.0f, PROGRESS_LINE_HEIGHT = 8.0f;
constexpr int32_t PROGRESS_LINES = 3;
// The acceleration travels times this, as whole numbers: the one decimal a client's move keeps.
constexpr float MOVE_ACCEL_SCALE = 10.0f;
// The longest frame a client's move may last, on both sides: a peer's time is no reason for
// the server's pawn to leap.
constexpr float LONGEST_MOVE_SECONDS = 0.25f;

// <Rotator>.<Member> of an instance variable, as an expression or a place to write.
void RotatorMember(FScriptAssembler& Code, UClass* Pawn, const char* Rotator, const char* Member)
{
    Code.Op(EX_StructMember).Object(StructMemberNamed("Rotator", Member));
    Code.Instance(Pawn->FindPropertyByName(Rotator));
}

// ViewRotation.<Member> += int((<First> + <Second>) * DeltaTime * SAMPLE_TURN_RATE);
void TurnBy(FScriptAssembler& Code, UClass* Pawn, UProperty* DeltaTime, const char* Member, const char* First,
            const char* Second)
{
    Code.Native(OBJECT_NATIVE_AddEqual_IntInt);
    RotatorMember(Code, Pawn, "ViewRotation", Member);
    Code.Op(EX_FloatToInt).Native(OBJECT_NATIVE_Multiply_FloatFloat);
    Code.Native(OBJECT_NATIVE_Add_FloatFloat).Instance(Pawn->FindPropertyByName(First));
    Code.Instance(Pawn->FindPropertyByName(Second)).EndParms();
    Code.Native(OBJECT_NATIVE_Multiply_FloatFloat).Local(DeltaTime).FloatConst(SAMPLE_TURN_RATE).EndParms();
    Code.EndParms().EndParms();
}

// event PlayerInput(float DeltaTime)
// {
//     ViewRotation.Yaw += int((aBaseX + aMouseX) * DeltaTime * SAMPLE_TURN_RATE);
//     ViewRotation.Pitch += int((aLookUp + aMouseY) * DeltaTime * SAMPLE_TURN_RATE);
//     ViewRotation.Pitch = Clamp(ViewRotation.Pitch, -SAMPLE_MAX_PITCH, SAMPLE_MAX_PITCH);
//     Rotation.Yaw = ViewRotation.Yaw;
//     Acceleration = (vector(Rotation) * aBaseY + vector(Rotation + rot(0, 16384, 0)) * aStrafe)
//                    * SAMPLE_WALK_ACCELERATION;
// }
// The walking physics turns the acceleration into a walk along the floor and into the walls.
void BuildPlayerInput(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* Input = Script.Builder.Function(Pawn, "PlayerInput");
    Script.Properties(Input, MakeStructSchema<FDeltaEventParms>());
    UProperty* DeltaTime = PropertyNamed(Input, "DeltaSeconds");
    FScriptAssembler Code;
    TurnBy(Code, Pawn, DeltaTime, "Yaw", "aBaseX", "aMouseX");
    TurnBy(Code, Pawn, DeltaTime, "Pitch", "aLookUp", "aMouseY");
    Code.Let();
    RotatorMember(Code, Pawn, "ViewRotation", "Pitch");
    Code.Native(OBJECT_NATIVE_Clamp);
    RotatorMember(Code, Pawn, "ViewRotation", "Pitch");
    Code.IntConst(-SAMPLE_MAX_PITCH).IntConst(SAMPLE_MAX_PITCH).EndParms();
    Code.Let();
    RotatorMember(Code, Pawn, "Rotation", "Yaw");
    RotatorMember(Code, Pawn, "ViewRotation", "Yaw");
    UProperty* Rotation = Pawn->FindPropertyByName("Rotation");
    Code.Let().Instance(Pawn->FindPropertyByName("Acceleration"));
    Code.Native(OBJECT_NATIVE_Multiply_VectorFloat).Native(OBJECT_NATIVE_Add_VectorVector);
    Code.Native(OBJECT_NATIVE_Multiply_VectorFloat).Op(EX_RotatorToVector).Instance(Rotation);
    Code.Instance(Pawn->FindPropertyByName("aBaseY")).EndParms();
    Code.Native(OBJECT_NATIVE_Multiply_VectorFloat).Op(EX_RotatorToVector);
    Code.Native(OBJECT_NATIVE_Add_RotatorRotator).Instance(Rotation).RotationConst(0, QUARTER_TURN, 0).EndParms();
    Code.Instance(Pawn->FindPropertyByName("aStrafe")).EndParms();
    Code.EndParms().FloatConst(SAMPLE_WALK_ACCELERATION).EndParms();
    Code.Return().Nothing();
    Script.Builder.Finish(Input, Code);
}

// function ServerMove(float DeltaSeconds, vector InAccel, rotator InView)
// {
//     if (!(DeltaSeconds > 0.0))
//         return;
//     ViewRotation = InView;
//     Rotation.Yaw = ViewRotation.Yaw;
//     Acceleration = InAccel / MOVE_ACCEL_SCALE;
//     OldLocation = Location;
//     PerformPhysics(FMin(DeltaSeconds, LONGEST_MOVE_SECONDS));
// }
// Sent reliably while Role < ROLE_Authority: the server makes each of the client's moves itself,
// in order, and so stands where the client does (its pawn is not moved by its tick, as it has a
// client's input). A time that is no positive number moves nothing. The walk takes its velocity
// from OldLocation, which a client's tick sets before its move: left where the last move began,
// the velocity would grow with every move.
UFunction* BuildServerMove(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* Move = Script.Builder.Function(Pawn, "ServerMove", FUNC_Net | FUNC_NetReliable);
    Script.Properties(Move, MakeStructSchema<FSampleMoveParms>());
    UProperty* DeltaSeconds = PropertyNamed(Move, "DeltaSeconds");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_Greater_FloatFloat).Local(DeltaSeconds).FloatConst(0.0f).EndParms();
    Code.Let().Instance(Pawn->FindPropertyByName("ViewRotation")).Local(PropertyNamed(Move, "InView"));
    Code.Let();
    RotatorMember(Code, Pawn, "Rotation", "Yaw");
    RotatorMember(Code, Pawn, "ViewRotation", "Yaw");
    Code.Let().Instance(Pawn->FindPropertyByName("Acceleration")).Native(OBJECT_NATIVE_Divide_VectorFloat);
    Code.Local(PropertyNamed(Move, "InAccel")).FloatConst(MOVE_ACCEL_SCALE).EndParms();
    Code.Let().Instance(Pawn->FindPropertyByName("OldLocation")).Instance(Pawn->FindPropertyByName("Location"));
    Code.Native(ENGINE_NATIVE_AActor_PerformPhysics).Native(OBJECT_NATIVE_FMin).Local(DeltaSeconds);
    Code.FloatConst(LONGEST_MOVE_SECONDS).EndParms().EndParms();
    Code.Mark(Done).Return().Nothing();
    Script.Builder.Finish(Move, Code);
    Move->RepOffset = AppendRoleCondition(Pawn, OBJECT_NATIVE_Less_IntInt);
    return Move;
}

// event PlayerTick(float DeltaSeconds)
// {
//     local float MoveSeconds;
//     if (Role < ROLE_Authority)
//     {
//         MoveSeconds = FMin(DeltaSeconds, LONGEST_MOVE_SECONDS);
//         AutonomousPhysics(MoveSeconds);
//         ServerMove(MoveSeconds, Acceleration * MOVE_ACCEL_SCALE, ViewRotation);
//     }
// }
// The engine moves no client's own pawn: it walks here, with the acceleration the move keeps,
// and the server makes the same move from the same numbers.
void BuildPlayerTick(FFixtureScript& Script, UClass* Pawn, UFunction* ServerMove)
{
    UFunction* Tick = Script.Builder.Function(Pawn, "PlayerTick");
    Script.Properties(Tick, MakeStructSchema<FDeltaEventParms>());
    auto* MoveSeconds = Script.Builder.Property<UFloatProperty>(Tick, "MoveSeconds");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Op(EX_ByteToInt).Instance(Pawn->FindPropertyByName("Role"));
    Code.IntConstByte(ROLE_Authority).EndParms();
    Code.Let().Local(MoveSeconds).Native(OBJECT_NATIVE_FMin).Local(PropertyNamed(Tick, "DeltaSeconds"));
    Code.FloatConst(LONGEST_MOVE_SECONDS).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_AutonomousPhysics).Local(MoveSeconds).EndParms();
    Code.FinalFunction(ServerMove).Local(MoveSeconds).Native(OBJECT_NATIVE_Multiply_VectorFloat);
    Code.Instance(Pawn->FindPropertyByName("Acceleration")).FloatConst(MOVE_ACCEL_SCALE).EndParms();
    Code.Instance(Pawn->FindPropertyByName("ViewRotation")).EndParms();
    Code.Mark(Done).Return().Nothing();
    Script.Builder.Finish(Tick, Code);
}

// event PreBeginPlay() { Instigator = Self; }
// A pawn is its own instigator, as a game's pawns are: a server then sends a client's pawn to
// the other players as a simulated proxy, with its every move, where it would keep it from them
// as the autonomous proxy it is to its own client.
void BuildPreBeginPlay(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* Begin = Script.Builder.Function(Pawn, "PreBeginPlay");
    FScriptAssembler Code;
    Code.Let().Instance(Pawn->FindPropertyByName("Instigator")).Self();
    Code.Return().Nothing();
    Script.Builder.Finish(Begin, Code);
}

// event Destroyed()
// {
//     if (PlayerReplicationInfo != None)
//         PlayerReplicationInfo.Destroy();
// }
// A player who leaves takes its name with it: another may then join under it, and a server that
// players join and leave keeps no replication info of theirs.
void BuildDestroyed(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* Destroyed = Script.Builder.Function(Pawn, "Destroyed");
    UProperty* Info = Pawn->FindPropertyByName("PlayerReplicationInfo");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_NotEqual_ObjectObject).Instance(Info).NoObject().EndParms();
    Code.Context().Instance(Info);
    const FScriptAssembler::FSkip Call = Code.ContextMember(sizeof(uint32_t));
    Code.Native(ENGINE_NATIVE_AActor_Destroy).EndParms().EndSkip(Call);
    Code.Mark(Done).Return().Nothing();
    Script.Builder.Finish(Destroyed, Code);
}

// event PlayerCalcView(out Actor ViewActor, out vector CameraLocation, out rotator CameraRotation)
// {
//     CameraLocation = Location + vect(0, 0, SAMPLE_EYE_HEIGHT);
//     CameraRotation = ViewRotation;
// }
void BuildCalcView(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* CalcView = Script.Builder.Function(Pawn, "PlayerCalcView");
    Script.Properties(CalcView, MakeStructSchema<FPlayerCalcViewParms>());
    FScriptAssembler Code;
    Code.Let().Local(PropertyNamed(CalcView, "CameraLocation")).Native(OBJECT_NATIVE_Add_VectorVector);
    Code.Instance(Pawn->FindPropertyByName("Location")).VectorConst(0.0f, 0.0f, SAMPLE_EYE_HEIGHT).EndParms();
    Code.Let().Local(PropertyNamed(CalcView, "CameraRotation")).Instance(Pawn->FindPropertyByName("ViewRotation"));
    Code.Return().Nothing();
    Script.Builder.Finish(CalcView, Code);
}

// Level.TimeSeconds < ProgressTimeOut: the progress lines are still due.
void EmitProgressShows(FScriptAssembler& Code, UClass* Pawn)
{
    Code.Native(OBJECT_NATIVE_Less_FloatFloat).Context().Instance(Pawn->FindPropertyByName("Level"));
    const FScriptAssembler::FSkip Time = Code.ContextMember(sizeof(float));
    Code.Instance(ALevelInfo::StaticClass()->FindPropertyByName("TimeSeconds")).EndSkip(Time);
    Code.Instance(Pawn->FindPropertyByName("ProgressTimeOut")).EndParms();
}

// event PostRender(Canvas Canvas)
// {
//     <SAMPLE_HUD_LINE at SAMPLE_HUD_X, SAMPLE_HUD_Y>;
//     if (Level.TimeSeconds < ProgressTimeOut)
//         <ProgressMessage[0] to [2] around the view's middle>;
// }
void BuildHud(FFixtureScript& Script, UClass* Pawn, UFont* Font)
{
    UFunction* Render = Script.Builder.Function(Pawn, "PostRender");
    Script.Properties(Render, MakeStructSchema<FCanvasEventParms>());
    UProperty* Canvas = PropertyNamed(Render, "Canvas");
    FScriptAssembler Code;
    EmitCanvasText(Code, Canvas, Font, SAMPLE_HUD_X, SAMPLE_HUD_Y, [&] { Code.StringConst(SAMPLE_HUD_LINE); });
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.JumpIfNot(Done);
    EmitProgressShows(Code, Pawn);
    for (int32_t Line = 0; Line < PROGRESS_LINES; Line++)
    {
        const auto Y = [&] {
            Code.Native(OBJECT_NATIVE_Add_FloatFloat).Native(OBJECT_NATIVE_Multiply_FloatFloat);
            EmitCanvasHeight(Code, Canvas);
            Code.FloatConst(0.5f).EndParms().FloatConst(PROGRESS_LINE_HEIGHT * float(Line - 1)).EndParms();
        };
        EmitCanvasTextAt(Code, Canvas, Font, PROGRESS_X, Y, [&] {
            Code.Op(EX_ArrayElement).IntConst(Line).Instance(Pawn->FindPropertyByName("ProgressMessage"));
        });
    }
    Code.Mark(Done).Return().Nothing();
    Script.Builder.Finish(Render, Code);
}

// Player.Console, as an expression.
void EmitPlayerConsole(FScriptAssembler& Code, UClass* Pawn)
{
    Code.Context().Instance(Pawn->FindPropertyByName("Player"));
    const FScriptAssembler::FSkip Member = Code.ContextMember(sizeof(UObject*));
    Code.Instance(UPlayer::StaticClass()->FindPropertyByName("Console")).EndSkip(Member);
}

// event ClientMessage(string S, name Type, bool bBeep)
// {
//     if (Player != None && Player.Console != None)
//         Player.Console.Message(None, S, None, Type);
//     else
//         Log(S);
// }
// The engine's replies to the player (a brightness step, a server's line) show among the
// console's message lines; a player without a console (a server's) logs them.
void BuildClientMessage(FFixtureScript& Script, UClass* Pawn)
{
    UFunction* Event = Script.Builder.Function(Pawn, "ClientMessage");
    Script.Properties(Event, MakeStructSchema<FClientMessageParms>());
    UProperty* Text = PropertyNamed(Event, "S");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Logged = Code.NewLabel();
    Code.JumpIfNot(Logged).Native(OBJECT_NATIVE_NotEqual_ObjectObject).Instance(Pawn->FindPropertyByName("Player"));
    Code.NoObject().EndParms();
    Code.JumpIfNot(Logged).Native(OBJECT_NATIVE_NotEqual_ObjectObject);
    EmitPlayerConsole(Code, Pawn);
    Code.NoObject().EndParms();
    Code.Context();
    EmitPlayerConsole(Code, Pawn);
    const FScriptAssembler::FSkip Call = Code.ContextMember(0);
    Code.VirtualFunction(FName("Message")).NoObject().Local(Text).NoObject().Local(PropertyNamed(Event, "Type"));
    Code.EndParms().EndSkip(Call);
    Code.Return().Nothing();
    Code.Mark(Logged).Native(OBJECT_NATIVE_Log).Local(Text).EndParms();
    Code.Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

// A pawn that walks: on the floor, at a person's size and pace, stopped by the walls.
void GiveWalkingDefaults(UClass* Pawn)
{
    SetDefault<uint8_t>(Pawn, "Physics", PHYS_Walking);
    for (const auto& [Name, Value] : {std::pair{"GroundSpeed", 320.0f}, std::pair{"AccelRate", 2048.0f},
                                      std::pair{"AirSpeed", 320.0f}, std::pair{"CollisionRadius", SAMPLE_PAWN_RADIUS},
                                      std::pair{"CollisionHeight", SAMPLE_PAWN_HALF_HEIGHT}, std::pair{"Mass", 100.0f},
                                      std::pair{"BaseEyeHeight", SAMPLE_EYE_HEIGHT},
                                      std::pair{"EyeHeight", SAMPLE_EYE_HEIGHT}})
        SetDefault<float>(Pawn, Name, Value);
    // It collides with the world's walls and floors, and with the room's actors and other
    // players, which block it.
    for (const char* Name : {"bMovable", "bCollideWorld", "bCollideActors", "bBlockActors", "bBlockPlayers"})
        SetDefaultBool(Pawn, Name);
    // A pawn, and the player's: the actor tick reads its input and runs its physics.
    for (const char* Name : {"bPawnActor", "bIsPlayer"})
        SetDefaultBool(Pawn, Name);
    // The player's own pawn is never drawn in its view: unseen, it would fall asleep at once
    // and neither walk nor turn.
    SetDefaultBool(Pawn, "bNeverDormant");
}

// The others see the pawn as its body, lit as the room's actors are, at every detail setting,
// with its shadow; a mesh also sends its rotation, so that they see it turn. Its own player's
// view leaves out the actor it looks from, so the body never stands in its own eyes.
void GiveBody(UClass* Pawn)
{
    SetDefault<uint8_t>(Pawn, "DrawType", 2); // its mesh
    SetDefault<uint8_t>(Pawn, "Style", 1);    // solid
    SetDefault<uint8_t>(Pawn, "Fatness", 128); // as modelled
    SetDefault<uint8_t>(Pawn, "RenderDetail", 3);
    SetDefault<UMesh*>(Pawn, "Mesh", BuildSampleBody(Pawn->GetOuter()));
    SetDefault<FName>(Pawn, "AnimSequence", FName("Still"));
    for (const char* Name : {"DrawScale", "ScaleGlow"})
        SetDefault<float>(Pawn, Name, 1.0f);
    SetDefault<FVector>(Pawn, "AxisScale", FVector(1.0f, 1.0f, 1.0f));
    SetDefaultBool(Pawn, "bCastMeshShadow");
}
}

void PublishCoreImports()
{
    for (const char* Member : {"Pitch", "Yaw"})
        StructMemberNamed("Rotator", Member)->SetFlags(RF_Public);
    for (const char* Member : {"R", "G", "B", "A"})
        StructMemberNamed("Color", Member)->SetFlags(RF_Public);
}

void PrepareEngineImports()
{
    UClass* Player = APlayerPawn::StaticClass();
    for (const char* Name : SAMPLE_INPUT_AXES)
        Player->FindPropertyByName(Name)->PropertyFlags |= CPF_Input;
    for (const char* Name : SAMPLE_INPUT_AXES)
        Player->FindPropertyByName(Name)->SetFlags(RF_Public);
    for (const char* Name : {"ViewRotation", "Rotation", "Acceleration", "Location", "OldLocation", "Role", "Instigator", "Level", "Player",
                             "ProgressMessage", "ProgressTimeOut", "PlayerReplicationInfo"})
        Player->FindPropertyByName(Name)->SetFlags(RF_Public);
    ALevelInfo::StaticClass()->FindPropertyByName("TimeSeconds")->SetFlags(RF_Public);
    APlayerReplicationInfo::StaticClass()->FindPropertyByName("PlayerName")->SetFlags(RF_Public);
    UPlayer::StaticClass()->FindPropertyByName("Console")->SetFlags(RF_Public);
    for (const char* Name : {"TypedStr", "bScriptSwitch0", "NewestLine", "MsgText"})
        UConsole::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
    for (const char* Name :
         {"Font", "DrawStyle", "TintColor", "PenX", "PenY", "Depth", "ClipHeight", "ClipOriginX", "ClipWidth"})
        UCanvas::StaticClass()->FindPropertyByName(Name)->SetFlags(RF_Public);
}

UClass* BuildSamplePawn(FFixtureScript& Script, UFont* Font)
{
    UClass* Pawn = Script.Builder.Class("SamplePawn", AZETH_PlayerPawn::StaticClass());
    BuildPlayerInput(Script, Pawn);
    BuildPlayerTick(Script, Pawn, BuildServerMove(Script, Pawn));
    BuildPreBeginPlay(Script, Pawn);
    BuildDestroyed(Script, Pawn);
    BuildCalcView(Script, Pawn);
    BuildClientMessage(Script, Pawn);
    BuildHud(Script, Pawn, Font);
    Script.Link(Pawn);
    for (const auto& [Name, Value] : {std::pair{"ShowFlags", SAMPLE_SHOW_FLAGS}, std::pair{"RendMap", SAMPLE_REND_MAP}})
        SetDefault<int32_t>(Pawn, Name, Value);
    // The view's field of view: without it the renderer takes its narrowest, and a frame shows
    // a pinhole's worth of the map.
    for (const char* Name : {"FovAngle", "DesiredFOV", "DefaultFOV"})
        SetDefault<float>(Pawn, Name, SAMPLE_FOV);
    GiveWalkingDefaults(Pawn);
    GiveBody(Pawn);
    return Pawn;
}
