// The iterator natives, reached through hand-assembled ForEach loops: the iterator token, the
// native's call with its out variable, the end offset, the body, EX_ForEachNext (0x31) and the
// exit token EX_ForEachExit (0x30) that the end offset names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../ActorNativeScene.h"
#include "VoMem.h"

namespace
{
using FNames = std::vector<std::string>;
constexpr uint8_t FOREACH_EXIT = 0x30;
constexpr uint8_t FOREACH_NEXT = 0x31;

// ForEach <Native>(<Parms>) { <Body> }; then <After>.
template<class FParms, class FBody>
void EmitForEach(FScriptAssembler& Code, int32_t Native, FParms Parms, FBody Body)
{
    // Each call makes its own label, so one loop can be emitted inside another's body without
    // their end offsets mixing.
    const auto End = Code.NewLabel();
    Code.Op(EX_Iterator).Native(Native);
    // Parms emits only the arguments; the closing token and the end offset after it are added
    // here, so a caller must not end the parameter list itself.
    Parms();
    Code.EndParms().WordOf(End);
    Body();
    // End is marked between the two tokens: a loop that runs out lands on the exit token and then
    // carries on with whatever the caller emits next.
    Code.Op(FOREACH_NEXT).Mark(End).Op(FOREACH_EXIT);
}

// ForEach <Native>(Class, Out, <Rest>) Note(Out); Note(Out) after the loop.
UFunction* NoteEach(FNativeScene& Scene, int32_t Native, UClass* Class, std::function<void(FScriptAssembler&)> Rest = {})
{
    // The class and the out variable come first for these natives, so Rest can only add the
    // arguments that follow them. Without Rest the optional ones are simply not emitted.
    return Scene.Script({"Out"}, [&](FScriptAssembler& Code, const std::vector<UProperty*>& L) {
        EmitForEach(
            Code, Native,
            [&] {
                Code.ObjectConst(Class).Local(L[0]);
                if (Rest)
                    Rest(Code);
            },
            [&] { Scene.EmitNote(Code, L[0]); });
        // This extra note shows what the loop leaves in the out variable, so each run adds at
        // least one entry, "None" when the iterator ran out.
        Scene.EmitNote(Code, L[0]);
        Code.Return().Nothing();
    });
}

FRESH_ENGINE_TEST(ActorIterators, AllActorsRunsTheBodyPerActorLevelInfoFirstAndLeavesNoneAfterTheLoop)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A");
    AActor* B = Scene.Actor("B");
    // The empty slot lies between B and C, so the expected list proves both that it is passed over
    // without running the body and that the walk goes on behind it.
    Scene.Level->Actors.AddItem(nullptr); // a destroyed actor's slot
    AActor* C = Scene.Actor("C");
    B->Tag = FName("Blue");
    FNativeScene::Run(A, NoteEach(Scene, ENGINE_NATIVE_AActor_AllActors, nullptr));
    EXPECT_EQ(GNoted, (FNames{"Info", "A", "B", "C", "None"}));

    GNoted.clear();
    // A, B and C all have the class but only B has the tag, so one name remains.
    FNativeScene::Run(A, NoteEach(Scene, ENGINE_NATIVE_AActor_AllActors, Scene.ActorClass,
                                  [](FScriptAssembler& Code) { Code.NameConst(FName("Blue")); }));
    EXPECT_EQ(GNoted, (FNames{"B", "None"})) << "the class and the tag";
    (void)C;
}

FRESH_ENGINE_TEST(ActorIterators, ABreakLeavesTheLoopAtOnceAndNestedLoopsRunInsideTheOuterBody)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A");
    Scene.Actor("B");
    UFunction* Break = Scene.Script({"Out"}, [&](FScriptAssembler& Code, const std::vector<UProperty*>& L) {
        const auto After = Code.NewLabel();
        EmitForEach(
            Code, ENGINE_NATIVE_AActor_AllActors, [&] { Code.ObjectConst(Scene.ActorClass).Local(L[0]).Nothing(); },
            [&] {
                Scene.EmitNote(Code, L[0]);
                // The break drops the iterator first and then jumps. The jump has to pass over the
                // loop's own next and exit tokens, which would otherwise run for an iterator that
                // is already gone.
                Code.Op(FOREACH_EXIT).Jump(After);
            });
        Code.Mark(After);
        Scene.EmitNote(Code, L[0]);
        Code.Return().Nothing();
    });
    FNativeScene::Run(A, Break);
    // One note comes from the body's single pass and one from after the loop, where a loop that
    // ran out would have given "None".
    EXPECT_EQ(GNoted, (FNames{"A", "A"})) << "the out variable keeps the last result";

    GNoted.clear();
    // The inner loop needs an out variable of its own; sharing one would overwrite the outer actor
    // before the body notes it.
    UFunction* Nested = Scene.Script({"Outer", "Inner"}, [&](FScriptAssembler& Code, const std::vector<UProperty*>& L) {
        EmitForEach(
            Code, ENGINE_NATIVE_AActor_AllActors, [&] { Code.ObjectConst(Scene.ActorClass).Local(L[0]).Nothing(); },
            [&] {
                EmitForEach(
                    Code, ENGINE_NATIVE_AActor_AllActors,
                    [&] { Code.ObjectConst(Scene.ActorClass).Local(L[1]).Nothing(); },
                    [&] {
                        Scene.EmitNote(Code, L[0]);
                        Scene.EmitNote(Code, L[1]);
                    });
            });
        Code.Return().Nothing();
    });
    FNativeScene::Run(A, Nested);
    // Read in pairs of outer and inner: A with A, A with B, B with A, B with B. The inner loop
    // starts afresh for each outer actor.
    EXPECT_EQ(GNoted, (FNames{"A", "A", "A", "B", "B", "A", "B", "B"}));
}

FRESH_ENGINE_TEST(ActorIterators, ChildActorsIncludeTheCallerAndEndTheWalkOfAnOwnerLoop)
{
    FNativeScene Scene;
    AActor* Boss = Scene.Actor("Boss");
    AActor* Child = Scene.Actor("Child");
    AActor* Grandchild = Scene.Actor("Grandchild");
    AActor* LoopA = Scene.Actor("LoopA");
    AActor* LoopB = Scene.Actor("LoopB");
    Child->Owner = Boss;
    Grandchild->Owner = Child;
    // These two own each other, so following owners up from either never meets Boss nor a null
    // owner. The loop must still finish and list neither.
    LoopA->Owner = LoopB;
    LoopB->Owner = LoopA;
    FNativeScene::Run(Boss, NoteEach(Scene, ENGINE_NATIVE_AActor_ChildActors, nullptr));
    EXPECT_EQ(GNoted, (FNames{"Boss", "Child", "Grandchild", "None"}));
}

FRESH_ENGINE_TEST(ActorIterators, BasedTouchingAndRadiusActorsMatchTheirRelation)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A", FVector(0, 0, 0));
    AActor* Rider = Scene.Actor("Rider", FVector(100, 0, 0));
    AActor* Far = Scene.Actor("Far", FVector(200, 0, 0));
    Rider->Base = A;
    // The touching actor sits in the third slot, with nothing set in the first two, and 200 units
    // away: the list decides, not the distance.
    A->Touching[2] = Far;
    FNativeScene::Run(A, NoteEach(Scene, ENGINE_NATIVE_AActor_BasedActors, nullptr));
    FNativeScene::Run(A, NoteEach(Scene, ENGINE_NATIVE_AActor_TouchingActors, nullptr));
    // Radius 0: only what lies within its own collision radius of the place.
    FNativeScene::Run(A, NoteEach(Scene, ENGINE_NATIVE_AActor_RadiusActors, nullptr, [](FScriptAssembler& Code) {
                          // Rider is 10 units from this place, while A is 90 and Far 110 away, so
                          // only Rider's own collision radius reaches it.
                          Code.FloatConst(0.f).VectorConst(90, 0, 0);
                      }));
    // The notes are not cleared between the three runs, so each run's names end with its own
    // "None".
    EXPECT_EQ(GNoted, (FNames{"Rider", "None", "Far", "None", "Rider", "None"}));
}

FRESH_ENGINE_TEST(ActorIterators, VisibleActorsSkipHiddenAndWalledActorsAndCollidingOnesKeepHiddenUnlessAsked)
{
    FNativeScene Scene;
    AActor* Eye = Scene.Actor("Eye", FVector(0, 0, 0), true);
    AActor* Seen = Scene.Actor("Seen", FVector(100, 0, 0), true);
    AActor* Hidden = Scene.Actor("Hidden", FVector(0, 100, 0), true);
    Scene.Actor("Outside", FVector(400, 0, 0), true); // beyond the east wall
    Scene.Actor("Distant", FVector(-200, 0, 0), true);
    Hidden->bHidden = 1;
    (void)Seen;
    // R is captured by value because the returned emitter outlives this call.
    auto Radius = [](float R) { return [R](FScriptAssembler& Code) { Code.FloatConst(R); }; };
    FNativeScene::Run(Eye, NoteEach(Scene, ENGINE_NATIVE_AActor_VisibleActors, Scene.ActorClass));
    EXPECT_EQ(GNoted, (FNames{"Eye", "Seen", "Distant", "None"}));
    GNoted.clear();
    // Distant is 200 units from Eye and drops out at 150, while Seen at 100 stays.
    FNativeScene::Run(Eye, NoteEach(Scene, ENGINE_NATIVE_AActor_VisibleActors, Scene.ActorClass, Radius(150.f)));
    EXPECT_EQ(GNoted, (FNames{"Eye", "Seen", "None"}));

    GNoted.clear();
    FNativeScene::Run(Eye, NoteEach(Scene, ENGINE_NATIVE_AActor_VisibleCollidingActors, Scene.ActorClass, Radius(150.f)));
    // The order of the colliding actors is not part of the check, so the names are sorted. The
    // last entry is the note after the loop and stays out of the sort, since "None" would
    // otherwise move in front of "Seen".
    std::sort(GNoted.begin(), GNoted.end() - 1);
    EXPECT_EQ(GNoted, (FNames{"Eye", "Hidden", "Seen", "None"}));
    GNoted.clear();
    // The middle argument is left out and the final True asks for hidden actors to be skipped.
    // Outside, 400 units away, is within the search distance too, so its absence comes from the
    // wall.
    FNativeScene::Run(Eye, NoteEach(Scene, ENGINE_NATIVE_AActor_VisibleCollidingActors, Scene.ActorClass,
                                    [](FScriptAssembler& Code) { Code.FloatConst(0.f).Nothing().True(); }));
    std::sort(GNoted.begin(), GNoted.end() - 1);
    EXPECT_EQ(GNoted, (FNames{"Distant", "Eye", "Seen", "None"})) << "radius 0 searches 1000 units";
}

FRESH_ENGINE_TEST(ActorIterators, TraceActorsListsEveryHitInOrderWithItsPlaceAndEndsOnNone)
{
    FNativeScene Scene;
    AActor* Tracer = Scene.Actor("Tracer", FVector(-200, 0, 0));
    Scene.Actor("Post", FVector(0, 0, 0), true);
    UFunction* Function = Scene.Script({"Out"}, [&](FScriptAssembler& Code, const std::vector<UProperty*>& L) {
        EmitForEach(
            Code, ENGINE_NATIVE_AActor_TraceActors,
            [&] {
                Code.ObjectConst(UObject::StaticClass()).Local(L[0]);
                Code.VectorConst(0, 0, 0).VectorConst(0, 0, 0); // the hit place and normal, into constants
                // The line ends at x = 300 and the two optional arguments after it are left out.
                // Post at x = 0 is met before the world, which gives the order of the notes.
                Code.VectorConst(300, 0, 0).Nothing().Nothing();
            },
            [&] { Scene.EmitNote(Code, L[0]); });
        Scene.EmitNote(Code, L[0]);
        Code.Return().Nothing();
    });
    FNativeScene::Run(Tracer, Function);
    EXPECT_EQ(GNoted, (FNames{"Post", "Info", "None"})) << "the class is not used; the world is the level info";
}

FRESH_ENGINE_TEST(ActorIterators, ListActorsWithoutASourceEndsTheLoopAndWithOneRunsNinePasses)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A");
    // Both entries are cast to the same pointer type because a braced list needs a single element
    // type.
    for (UObject* Source : {static_cast<UObject*>(nullptr), static_cast<UObject*>(A)})
    {
        GNoted.clear();
        // The source is a constant inside the script, so the function is assembled again for each
        // case.
        UFunction* Function = Scene.Script({"Out", "Record"}, [&](FScriptAssembler& Code, const std::vector<UProperty*>& L) {
            EmitForEach(
                Code, ENGINE_NATIVE_AActor_ListActors,
                [&] { Code.NoObject().Local(L[0]).Local(L[1]).ObjectConst(Source); },
                [&] { Scene.EmitNote(Code, L[0]); });
            Code.Return().Nothing();
        });
        FNativeScene::Run(A, Function);
        // Nothing is noted after this loop, so the number of notes equals the number of passes:
        // none for the null source, nine for A.
        EXPECT_EQ(GNoted.size(), Source ? 9u : 0u);
    }
}
}
