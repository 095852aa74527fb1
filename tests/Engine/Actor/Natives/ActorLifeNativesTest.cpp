// The natives through which script spawns and destroys actors, reached from hand-assembled
// calls in a level over a BSP room.
#include <gtest/gtest.h>

#include "../SpawnTestSupport.h"
#include "VoEngineNatives.h"

namespace
{
// Runs one native call of Caller's script; its value.
template<class T> T Call(FSpawnScene& Scene, AActor* Caller, const FScriptAssembler& Code)
{
    // The call is written into a function's Script because the frame below reads its bytecode from
    // there.
    UFunction* Node = Scene.Builder.Function(Scene.ActorClass, nullptr);
    Code.InstallInto(Node);
    FFrame Frame(Caller, Node, Node->Script.GetData(), nullptr);
    // Value-initialised, so a native that writes no result yields null or 0. T has to be the type
    // the native writes, since only a bare pointer to it is handed over.
    T Result{};
    // One Step evaluates one expression: the native's token, whose handler then reads its own
    // operands up to EndParms. Code therefore holds a single call and needs no return.
    Frame.Step(Caller, &Result);
    return Result;
}

FRESH_ENGINE_TEST(ActorLifeNatives, SpawnPlacesTheNewActorAtTheCallersPlaceUnlessToldAndTagsItOnlyWhenAsked)
{
    FSpawnScene Scene;
    AActor* Caller = Scene.Spawn(Scene.ActorClass, FVector(10, 20, 30));
    Caller->Rotation = FRotator(0, 16384, 0);
    auto* Instigator = Scene.Spawn<APawn>(Scene.PawnClass, FVector(-100, 0, 0));
    Caller->Instigator = Instigator;

    // Only the class is given. EndParms cuts off the optional operands, so place and rotation come
    // from Caller, and its Instigator is handed on.
    auto* Plain = Call<AActor*>(Scene, Caller,
                                FScriptAssembler().Native(ENGINE_NATIVE_AActor_Spawn).ObjectConst(Scene.ActorClass).EndParms());
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(XYZ(Plain->Location), XYZ(FVector(10, 20, 30)));
    EXPECT_EQ(Plain->Rotation.Yaw, 16384);
    EXPECT_EQ(Plain->Instigator, Instigator);
    EXPECT_EQ(Plain->Tag, Scene.ActorClass->GetFName()) << "the spawn's own tag stays";
    // The flag is raised on the actor that spawns, not on the one spawned.
    EXPECT_EQ(Caller->bSpawnedActor, 1u);

    // Operands go by position: class, owner, tag, location. The rotation after them is left out.
    auto* Tagged = Call<AActor*>(Scene, Caller,
                                 FScriptAssembler()
                                     .Native(ENGINE_NATIVE_AActor_Spawn)
                                     .ObjectConst(Scene.ActorClass)
                                     .ObjectConst(Caller)
                                     .NameConst(FName("Marked"))
                                     .VectorConst(50, 0, 0)
                                     .EndParms());
    ASSERT_NE(Tagged, nullptr);
    EXPECT_EQ(Tagged->Tag, FName("Marked"));
    EXPECT_EQ(Tagged->Owner, Caller);
    EXPECT_EQ(XYZ(Tagged->Location), XYZ(FVector(50, 0, 0)));
}

FRESH_ENGINE_TEST(ActorLifeNatives, SpawnOfNoClassOrAnUnknownNameGivesNone)
{
    FSpawnScene Scene;
    AActor* Caller = Scene.Spawn(Scene.ActorClass);
    EXPECT_EQ(Call<AActor*>(Scene, Caller, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Spawn).NoObject().EndParms()),
              nullptr);
    // With no class to spawn, the caller's flag stays 0, where the successful spawn in the test
    // above sets it to 1.
    EXPECT_EQ(Caller->bSpawnedActor, 0u);
    EXPECT_EQ(Call<AActor*>(Scene, Caller,
                            FScriptAssembler()
                                .Native(ENGINE_NATIVE_AActor_SpawnUsingString)
                                .StringConst("NoSuchPackage.NoSuchClass")
                                .EndParms()),
              nullptr);
    // The bare class name, with no package in front, is enough to find the class.
    auto* ByName = Call<AActor*>(Scene, Caller,
                                 FScriptAssembler()
                                     .Native(ENGINE_NATIVE_AActor_SpawnUsingString)
                                     .StringConst(Scene.ActorClass->GetName())
                                     .EndParms());
    ASSERT_NE(ByName, nullptr);
    EXPECT_EQ(ByName->GetClass(), Scene.ActorClass);
}

FRESH_ENGINE_TEST(ActorLifeNatives, DestroyAndErrorTakeTheCallerOutOfTheLevel)
{
    FSpawnScene Scene;
    AActor* Doomed = Scene.Spawn(Scene.ActorClass);
    // Destroy answers 1 and marks the actor. The object itself can still be read afterwards, which
    // the check of bDeleteMe relies on.
    EXPECT_EQ(Call<UBOOL>(Scene, Doomed, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Destroy).EndParms()), 1u);
    EXPECT_EQ(Doomed->bDeleteMe, 1u);

    AActor* Failing = Scene.Spawn(Scene.ActorClass);
    // The value is ignored here; what counts is the mark on the actor and the line in the log.
    Call<UBOOL>(Scene, Failing,
                FScriptAssembler().Native(ENGINE_NATIVE_AActor_Error).StringConst("gone wrong").EndParms());
    EXPECT_EQ(Failing->bDeleteMe, 1u);
    // The message is searched for as part of a line, so text the log puts around it does not
    // matter.
    bool bWarned = false;
    for (const std::string& Line : Scene.LogOf(NAME_ScriptWarning))
        bWarned |= Line.find("gone wrong") != std::string::npos;
    EXPECT_TRUE(bWarned);
}
}
