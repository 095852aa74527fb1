#include "VoSampleGame.h"
#include "VoSampleScript.h"
#include "VoServerTravel.h"

#include <cstring>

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
UObjectProperty* ActorLocal(FFixtureScript& Script, UFunction* Function, const char* Name, UClass* ActorClass)
{
    auto* Local = Script.Builder.Property<UObjectProperty>(Function, Name);
    Local->PropertyClass = ActorClass;
    return Local;
}

// How near a pawn may stand to a player start before the start is taken: two pawns' radii and
// a little room between them.
constexpr float START_CLEARANCE = 2.0f * SAMPLE_PAWN_RADIUS + 16.0f;
// The name of a player whose URL gives none, and the URL's option that gives one.
constexpr const char* DEFAULT_PLAYER_NAME = "Player";
constexpr const char* NAME_OPTION = "?NAME=";

// Object.<Member>, the member of the object that Object emits, as an expression or a place to
// write; Size is the member's size.
template<class FObject> void EmitMember(FScriptAssembler& Code, FObject Object, UProperty* Member, uint8_t Size)
{
    Code.Context();
    Object();
    const FScriptAssembler::FSkip Skip = Code.ContextMember(Size);
    Code.Instance(Member).EndSkip(Skip);
}

// A returning player's pawn, for a loaded saved game:
//     if (InStr(Options, "?load") >= 0)
//         foreach AllActors(SpawnClass, Left)
//             if (Left.Player == None)
//                 return Left;
// A loaded saved game holds the pawn its player saved with: the player comes back to it, as a
// game's returning player does, rather than leaving it for the next save beside a new one.
void EmitReturningPlayer(FScriptAssembler& Code, UFunction* Login, UProperty* Left)
{
    const FScriptAssembler::FLabel Fresh = Code.NewLabel();
    Code.JumpIfNot(Fresh).Native(OBJECT_NATIVE_GreaterEqual_IntInt);
    Code.Native(OBJECT_NATIVE_InStr).Local(PropertyNamed(Login, "Options")).StringConst("?load").EndParms();
    Code.IntZero().EndParms();
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors, [&] { Code.Local(PropertyNamed(Login, "SpawnClass")).Local(Left).Nothing(); },
        [&] {
            const FScriptAssembler::FLabel Taken = Code.NewLabel();
            Code.JumpIfNot(Taken).Native(OBJECT_NATIVE_EqualEqual_ObjectObject);
            EmitMember(Code, [&] { Code.Local(Left); }, PropertyNamed(APlayerPawn::StaticClass(), "Player"),
                       sizeof(UPlayer*));
            Code.NoObject().EndParms();
            Code.Op(EX_ForEachExit).Return().Local(Left);
            Code.Mark(Taken);
        });
    Code.Mark(Fresh);
}

// The first start that no pawn stands on, or, when every one is taken, the last:
//     foreach AllActors(class'PlayerStart', Start)
//     {
//         Blocker = None;
//         foreach RadiusActors(class'Pawn', Near, START_CLEARANCE, Start.Location)
//             Blocker = Near;
//         if (Blocker == None && Found == None)
//             Found = Start;
//         Busy = Start;
//     }
//     if (Found == None)
//         Found = Busy;
// Players who join one after another then start apart, each where nobody stands in its way.
void EmitFreeStart(FFixtureScript& Script, FScriptAssembler& Code, UFunction* Login, UProperty* Found)
{
    UProperty* Start = ActorLocal(Script, Login, "Start", APlayerStart::StaticClass());
    UProperty* Busy = ActorLocal(Script, Login, "Busy", APlayerStart::StaticClass());
    UProperty* Near = ActorLocal(Script, Login, "Near", APawn::StaticClass());
    UProperty* Blocker = ActorLocal(Script, Login, "Blocker", APawn::StaticClass());
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerStart::StaticClass()).Local(Start).Nothing(); },
        [&] {
            Code.Let().Local(Blocker).NoObject();
            EmitForEach(
                Code, ENGINE_NATIVE_AActor_RadiusActors,
                [&] {
                    Code.ObjectConst(APawn::StaticClass()).Local(Near).FloatConst(START_CLEARANCE);
                    EmitMember(Code, [&] { Code.Local(Start); }, AActor::StaticClass()->FindPropertyByName("Location"),
                               sizeof(FVector));
                },
                [&] { Code.Let().Local(Blocker).Local(Near); });
            const FScriptAssembler::FLabel Taken = Code.NewLabel();
            for (UProperty* Unset : {Blocker, Found})
                Code.JumpIfNot(Taken).Native(OBJECT_NATIVE_EqualEqual_ObjectObject).Local(Unset).NoObject().EndParms();
            Code.Let().Local(Found).Local(Start);
            Code.Mark(Taken).Let().Local(Busy).Local(Start);
        });
    const FScriptAssembler::FLabel Free = Code.NewLabel();
    Code.JumpIfNot(Free).Native(OBJECT_NATIVE_EqualEqual_ObjectObject).Local(Found).NoObject().EndParms();
    Code.Let().Local(Found).Local(Busy);
    Code.Mark(Free);
}

// The name the player's URL asks for, as it gives it, or DEFAULT_PLAYER_NAME:
//     Wanted = DEFAULT_PLAYER_NAME;
//     At = InStr(Caps(Options), NAME_OPTION);
//     if (At >= 0)
//     {
//         Asked = Mid(Options, At + Len(NAME_OPTION));
//         At = InStr(Asked, "?");
//         if (At >= 0)
//             Asked = Left(Asked, At);
//         if (Len(Asked) > 0)
//             Wanted = Asked;
//     }
void EmitWantedName(FFixtureScript& Script, FScriptAssembler& Code, UFunction* Login, UProperty* Wanted)
{
    auto* At = Script.Builder.Property<UIntProperty>(Login, "At");
    auto* Asked = Script.Builder.Property<UStrProperty>(Login, "Asked");
    const FScriptAssembler::FLabel Done = Code.NewLabel(), Whole = Code.NewLabel();
    const auto Found = [&] {
        Code.JumpIfNot(Done).Native(OBJECT_NATIVE_GreaterEqual_IntInt).Local(At).IntZero().EndParms();
    };
    Code.Let().Local(Wanted).StringConst(DEFAULT_PLAYER_NAME);
    Code.Let().Local(At).Native(OBJECT_NATIVE_InStr).Native(OBJECT_NATIVE_Caps);
    Code.Local(PropertyNamed(Login, "Options")).EndParms().StringConst(NAME_OPTION).EndParms();
    Found();
    Code.Let().Local(Asked).Native(OBJECT_NATIVE_Mid).Local(PropertyNamed(Login, "Options"));
    Code.Native(OBJECT_NATIVE_Add_IntInt).Local(At).IntConst(static_cast<int32_t>(std::strlen(NAME_OPTION))).EndParms();
    Code.Nothing().EndParms();
    Code.Let().Local(At).Native(OBJECT_NATIVE_InStr).Local(Asked).StringConst("?").EndParms();
    Code.JumpIfNot(Whole).Native(OBJECT_NATIVE_GreaterEqual_IntInt).Local(At).IntZero().EndParms();
    Code.Let().Local(Asked).Native(OBJECT_NATIVE_Left).Local(Asked).Local(At).EndParms();
    Code.Mark(Whole);
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_Greater_IntInt).Native(OBJECT_NATIVE_Len).Local(Asked).EndParms();
    Code.IntZero().EndParms();
    Code.Let().Local(Wanted).Local(Asked);
    Code.Mark(Done);
}

// A name no other player has: the wanted one, else it with the first free number from 2:
//     Given = Wanted;
//     Number = 1;
// Again:
//     Clash = None;
//     foreach AllActors(class'PlayerReplicationInfo', Info)
//         if (Info.PlayerName ~= Given)
//             Clash = Info;
//     if (Clash != None)
//     {
//         Number += 1;
//         Given = Wanted $ string(Number);
//         goto Again;
//     }
// Names are told apart as the players read them, whatever their case.
void EmitUniqueName(FFixtureScript& Script, FScriptAssembler& Code, UFunction* Login, UProperty* Wanted,
                    UProperty* Given)
{
    auto* Number = Script.Builder.Property<UIntProperty>(Login, "Number");
    UProperty* Info = ActorLocal(Script, Login, "Info", APlayerReplicationInfo::StaticClass());
    UProperty* Clash = ActorLocal(Script, Login, "Clash", APlayerReplicationInfo::StaticClass());
    UProperty* PlayerName = PropertyNamed(APlayerReplicationInfo::StaticClass(), "PlayerName");
    Code.Let().Local(Given).Local(Wanted);
    Code.Let().Local(Number).IntOne();
    const FScriptAssembler::FLabel Again = Code.NewLabel(), Unique = Code.NewLabel();
    Code.Mark(Again).Let().Local(Clash).NoObject();
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerReplicationInfo::StaticClass()).Local(Info).Nothing(); },
        [&] {
            const FScriptAssembler::FLabel Other = Code.NewLabel();
            Code.JumpIfNot(Other).Native(OBJECT_NATIVE_ComplementEqual_StringString);
            EmitMember(Code, [&] { Code.Local(Info); }, PlayerName, sizeof(FString));
            Code.Local(Given).EndParms();
            Code.Let().Local(Clash).Local(Info);
            Code.Mark(Other);
        });
    Code.JumpIfNot(Unique).Native(OBJECT_NATIVE_NotEqual_ObjectObject).Local(Clash).NoObject().EndParms();
    Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Local(Number).IntOne().EndParms();
    Code.Let().Local(Given).Native(OBJECT_NATIVE_Concat_StringString).Local(Wanted);
    Code.Op(EX_IntToString).Local(Number).EndParms();
    Code.Jump(Again);
    Code.Mark(Unique);
}

// function PlayerPawn Login(string Portal, string Options, out string Error, class<PlayerPawn> SpawnClass)
// {
//     <the returning player's pawn, for a loaded saved game>
//     <Found: a free start>
//     Joined = Found.Spawn(SpawnClass); // where the start stands, facing its way
//     if (Joined != None)
//     {
//         <Wanted: the URL's name; Given: a name nobody has>
//         Info = Spawn(class'PlayerReplicationInfo', Joined);
//         Info.PlayerName = Given;
//         Joined.PlayerReplicationInfo = Info;
//     }
//     return Joined;
// }
// The player's name lives in its replication info, where the server's join line and the other
// players read it.
UClass* BuildGameInfo(FFixtureScript& Script)
{
    UClass* Game = Script.Builder.Class("SampleGameInfo", AGameInfo::StaticClass());
    UFunction* Login = Script.Builder.Function(Game, "Login");
    Script.Properties(Login, MakeStructSchema<FGameLoginParms>());
    UProperty* Found = ActorLocal(Script, Login, "Found", APlayerStart::StaticClass());
    UProperty* Left = ActorLocal(Script, Login, "Left", APlayerPawn::StaticClass());
    UProperty* Joined = ActorLocal(Script, Login, "Joined", APlayerPawn::StaticClass());
    auto* Wanted = Script.Builder.Property<UStrProperty>(Login, "Wanted");
    auto* Given = Script.Builder.Property<UStrProperty>(Login, "Given");
    FScriptAssembler Code;
    EmitReturningPlayer(Code, Login, Left);
    EmitFreeStart(Script, Code, Login, Found);
    Code.Let().Local(Joined).Context().Local(Found);
    const FScriptAssembler::FSkip Call = Code.ContextMember(sizeof(AActor*));
    Code.Native(ENGINE_NATIVE_AActor_Spawn).Local(PropertyNamed(Login, "SpawnClass")).EndParms().EndSkip(Call);
    const FScriptAssembler::FLabel Done = Code.NewLabel();
    Code.JumpIfNot(Done).Native(OBJECT_NATIVE_NotEqual_ObjectObject).Local(Joined).NoObject().EndParms();
    EmitWantedName(Script, Code, Login, Wanted);
    EmitUniqueName(Script, Code, Login, Wanted, Given);
    UProperty* Info = PropertyNamed(Login, "Info");
    Code.Let().Local(Info).Native(ENGINE_NATIVE_AActor_Spawn).ObjectConst(APlayerReplicationInfo::StaticClass());
    Code.Local(Joined).EndParms();
    Code.Let();
    EmitMember(Code, [&] { Code.Local(Info); }, PropertyNamed(APlayerReplicationInfo::StaticClass(), "PlayerName"),
               sizeof(FString));
    Code.Local(Given);
    Code.Let();
    EmitMember(Code, [&] { Code.Local(Joined); }, APawn::StaticClass()->FindPropertyByName("PlayerReplicationInfo"),
               sizeof(AActor*));
    Code.Local(Info);
    Code.Mark(Done).Return().Local(Joined);
    Script.Builder.Finish(Login, Code);
    BuildSwitchCountdown(Script, Game);
    BuildLateJoinTravel(Script, Game);
    Script.Link(Game);
    // Nobody sees the game info, so it would fall asleep after a few seconds; it runs the game,
    // and ticks throughout.
    SetDefaultBool(Game, "bNeverDormant");
    return Game;
}

// SampleCanvas: the engine's canvas with the sample font as its font and its preset fonts, in
// which the renderer writes its statistics pages.
UClass* BuildCanvas(FFixtureScript& Script, UFont* Font)
{
    UClass* Canvas = Script.Builder.Class("SampleCanvas", UCanvas::StaticClass());
    Script.Link(Canvas);
    SetDefault<UFont*>(Canvas, "Font", Font);
    UProperty* Presets = Canvas->FindPropertyByName("PresetFonts");
    for (int32_t i = 0; i < Presets->ArrayDim; i++)
        *reinterpret_cast<UFont**>(Canvas->Defaults.GetData() + Presets->Offset + i * Presets->ElementSize) = Font;
    return Canvas;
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
    SetDefaultBool(Mover, "bMovable");
    return Mover;
}
}

std::vector<UClass*> BuildSampleGame(FFixtureScript& Script)
{
    UFont* Font = BuildSampleFont(UObject::FindOrCreatePackage(nullptr, SAMPLE_GAME_PACKAGE));
    std::vector<UClass*> Classes = {BuildGameInfo(Script), BuildSamplePawn(Script, Font), BuildMover(Script),
                                    BuildSampleConsole(Script, Font), BuildCanvas(Script, Font)};
    for (UClass* Class : Classes)
        Class->SetFlags(RF_Public); // maps and ini keys name them
    return Classes;
}
