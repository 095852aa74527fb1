#include "VoSampleGame.h"
#include "VoSampleScript.h"
#include "VoServerTravel.h"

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

// function PlayerPawn Login(string Portal, string Options, out string Error, class<PlayerPawn> SpawnClass)
// {
//     local PlayerStart Start, Found;
//     local PlayerPawn Left;
//     if (InStr(Options, "?load") >= 0)
//         foreach AllActors(SpawnClass, Left)
//             if (Left.Player == None)
//                 return Left;
//     foreach AllActors(class'PlayerStart', Start)
//         Found = Start;
//     return Found.Spawn(SpawnClass); // where the start stands, facing its way
// }
// A loaded saved game holds the pawn its player saved with: the player comes back to it, as a
// game's returning player does, rather than leaving it for the next save beside a new one.
UClass* BuildGameInfo(FFixtureScript& Script)
{
    UClass* Game = Script.Builder.Class("SampleGameInfo", AGameInfo::StaticClass());
    UFunction* Login = Script.Builder.Function(Game, "Login");
    Script.Properties(Login, MakeStructSchema<FGameLoginParms>());
    UProperty* Start = ActorLocal(Script, Login, "Start", APlayerStart::StaticClass());
    UProperty* Found = ActorLocal(Script, Login, "Found", APlayerStart::StaticClass());
    UProperty* Left = ActorLocal(Script, Login, "Left", APlayerPawn::StaticClass());
    UProperty* SpawnClass = PropertyNamed(Login, "SpawnClass");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Fresh = Code.NewLabel();
    Code.JumpIfNot(Fresh).Native(OBJECT_NATIVE_GreaterEqual_IntInt);
    Code.Native(OBJECT_NATIVE_InStr).Local(PropertyNamed(Login, "Options")).StringConst("?load").EndParms();
    Code.IntZero().EndParms();
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors, [&] { Code.Local(SpawnClass).Local(Left).Nothing(); },
        [&] {
            const FScriptAssembler::FLabel Taken = Code.NewLabel();
            Code.JumpIfNot(Taken).Native(OBJECT_NATIVE_EqualEqual_ObjectObject).Context().Local(Left);
            const FScriptAssembler::FSkip Member = Code.ContextMember(sizeof(UPlayer*));
            Code.Instance(PropertyNamed(APlayerPawn::StaticClass(), "Player")).EndSkip(Member);
            Code.NoObject().EndParms();
            Code.Op(EX_ForEachExit).Return().Local(Left);
            Code.Mark(Taken);
        });
    Code.Mark(Fresh);
    EmitForEach(
        Code, ENGINE_NATIVE_AActor_AllActors,
        [&] { Code.ObjectConst(APlayerStart::StaticClass()).Local(Start).Nothing(); },
        [&] { Code.Let().Local(Found).Local(Start); });
    Code.Return().Context().Local(Found);
    const FScriptAssembler::FSkip Call = Code.ContextMember(sizeof(AActor*));
    Code.Native(ENGINE_NATIVE_AActor_Spawn).Local(SpawnClass).EndParms().EndSkip(Call);
    Script.Builder.Finish(Login, Code);
    BuildSwitchCountdown(Script, Game);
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
