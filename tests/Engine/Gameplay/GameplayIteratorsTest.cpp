// The game's iterator natives run as ForEach loops from hand-assembled bytecode: each pass of
// the body notes the out actor, and the note after the loop shows the None that ends it.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameplayNativeScene.h"
#include "VoBrushClasses.h"
#include "VoGameplayClasses.h"
#include "VoItemClasses.h"
#include "VoMarkerClasses.h"

namespace
{
using FNames = std::vector<std::string>;

// Parameters: class, out actor, then the rest.
auto ClassOut(UClass* Class, std::function<void(FScriptAssembler&)> Rest = {})
{
    // Captures by copy, so the returned writer keeps its own Class and Rest after ClassOut has
    // returned. Whatever Rest itself holds by reference must still live while the loop's bytecode
    // is being put together.
    return [=](FScriptAssembler& Code, const UProperty* Out) {
        // A null class is written as the no-object constant, since the native still reads an
        // argument here; the walks below expect that to mean no class filter.
        Class ? Code.ObjectConst(Class) : Code.NoObject();
        Code.Local(Out);
        if (Rest)
            Rest(Code);
    };
}

// Points and pawns are expected in reverse order of creation: P1, P2, P3 are made in turn and the
// walk gives P3, P2, P1. P2 and Q2 share the tag Blue, so each tag case also shows that the point
// walk gives no pawns and the pawn walk no points.
FRESH_ENGINE_TEST(GameplayIterators, ListWalksKeepListOrderAndFilterByClassAndTag)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    Scene.Point("P1", FVector(10, 0, 0));
    ANavigationPoint* P2 = Scene.Point("P2", FVector(20, 0, 0));
    Scene.Point("P3", FVector(30, 0, 0));
    P2->Tag = FName("Blue");
    Scene.Pawn("Q1", FVector(0, 10, 0));
    APawn* Q2 = Scene.Pawn("Q2", FVector(0, 20, 0));
    Q2->Tag = FName("Blue");
    // No actor of this class is made, so filtering by it must leave just the closing None.
    UClass* Other = Scene.Concrete<ANavigationPoint>("OtherPoint");

    struct FCase
    {
        const char* What;
        int32_t Native;
        UClass* Class;
        FName Tag;
        FNames Expected;
    };
    // NAME_None as the tag means no tag filter, so the first and fourth cases list everything.
    const FCase Cases[] = {
        {"every point, list order", ENGINE_NATIVE_AActor_AllPathNodes, nullptr, NAME_None, {"P3", "P2", "P1", "None"}},
        {"points by tag", ENGINE_NATIVE_AActor_AllPathNodes, nullptr, FName("Blue"), {"P2", "None"}},
        {"points of another class", ENGINE_NATIVE_AActor_AllPathNodes, Other, NAME_None, {"None"}},
        {"every pawn, list order", ENGINE_NATIVE_AActor_AllPawns, nullptr, NAME_None, {"Q2", "Q1", "None"}},
        {"pawns by tag", ENGINE_NATIVE_AActor_AllPawns, Scene.PawnClass, FName("Blue"), {"Q2", "None"}},
    };
    for (const FCase& Case : Cases)
    {
        // The notes are global and pile up from loop to loop, so they are emptied before each
        // case.
        GNoted.clear();
        Scene.NoteEach(Caller, Case.Native, ClassOut(Case.Class, [&](FScriptAssembler& Code) {
                           Code.NameConst(Case.Tag);
                       }));
        EXPECT_EQ(GNoted, Case.Expected) << Case.What;
    }
}

// A list that comes back on itself ends the loop with the list's warning.
FRESH_ENGINE_TEST(GameplayIterators, ALoopedPawnListEndsTheLoopWithAWarning)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    APawn* Q1 = Scene.Pawn("Q1", FVector());
    Scene.Pawn("Q2", FVector());
    // Q2, made last, heads the list and leads to Q1; pointing Q1 back at the head closes the ring
    // Q2, Q1, Q2.
    Q1->nextPawn = Scene.Info->PawnList;
    Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_AllPawns, ClassOut(nullptr, [](FScriptAssembler& Code) { Code.Nothing(); }));
    // At least both pawns and the closing None must be noted. The upper bound below leaves open
    // how many passes run before the loop is noticed, but demands that it ends soon.
    ASSERT_GE(GNoted.size(), 3u);
    EXPECT_EQ(GNoted.back(), "None");
    EXPECT_LE(GNoted.size(), 8u);
    EXPECT_EQ(Scene.LogOf(NAME_Warning).back(), "The pawn list of Info is a loop");
}

// Twelve points within the radius: the eight nearest, nearest first; the visible walk leaves
// out the point behind the wall.
FRESH_ENGINE_TEST(GameplayIterators, RadiusPathNodesGiveTheEightNearestNearestFirst)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller", FVector(0, 0, 0));
    // The points are made in shuffled order, so neither list order nor its reverse could pass for
    // order by distance.
    const int Order[] = {7, 2, 11, 0, 5, 9, 1, 4, 10, 3, 8, 6};
    for (int Rank : Order)
        Scene.Point(("N" + std::to_string(Rank)).c_str(), FVector(20.f + 15.f * Rank, 0, 0));
    // Nothing leaves out the optional centre; distances then count from the caller, which stands
    // at the origin.
    auto Radius = [](float R) { return [R](FScriptAssembler& Code) { Code.FloatConst(R).Nothing(); }; };
    // Rank 11, the farthest, lies at 20 + 15 * 11 = 185, so all twelve are inside 250 and it is
    // the limit of eight that cuts the list after N7.
    Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_RadiusPathNodes, ClassOut(nullptr, Radius(250.f)));
    EXPECT_EQ(GNoted, (FNames{"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "None"}));

    GNoted.clear();
    // N3 lies at 20 + 45 = 65, just outside 60, so here the radius cuts the list and not the
    // limit.
    Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_RadiusPathNodes, ClassOut(nullptr, Radius(60.f)));
    EXPECT_EQ(GNoted, (FNames{"N0", "N1", "N2", "None"})) << "at 20, 35 and 50";

    GNoted.clear();
    Scene.Point("Behind", FVector(0, 310, 0)); // beyond the wall at 256
    Scene.Point("Near", FVector(0, 100, 0));
    // Measured from (0, 200, 0), Near is 100 away, Behind 110, N0 about 201 and N5 about 221,
    // which makes eight. Visibility is tested after that choice: Behind drops out and N6, about
    // 228 away, does not move up, so seven names remain.
    Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_RadiusVisiblePathNodes, ClassOut(nullptr, [](FScriptAssembler& Code) {
                       Code.FloatConst(400.f).VectorConst(0, 200, 0);
                   }));
    EXPECT_EQ(GNoted, (FNames{"Near", "N0", "N1", "N2", "N3", "N4", "N5", "None"}))
        << "from (0, 200, 0) the point past the wall is hidden, and still one of the eight nearest";
}

// RadiusPawns counts the pawn's collision radius: 110 away with radius 20 is within 100 + 20.
FRESH_ENGINE_TEST(GameplayIterators, RadiusPawnsAddTheCollisionRadius)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller", FVector(0, 0, 0));
    APawn* Far = Scene.Pawn("Far", FVector(110, 0, 0));
    Far->CollisionRadius = 20.f;
    // The second radius sits on the edge: 90 + 20 equals the distance of 110 exactly, and the pawn
    // is left out, so the reach itself does not count as inside.
    for (const auto& [Radius, Expected] : {std::pair{100.f, FNames{"Far", "None"}}, std::pair{90.f, FNames{"None"}}})
    {
        GNoted.clear();
        // The init-capture copies the value, because before C++20 a lambda may not capture a
        // structured binding by its own name.
        Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_RadiusPawns, ClassOut(nullptr, [R = Radius](FScriptAssembler& Code) {
                           Code.FloatConst(R).Nothing();
                       }));
        EXPECT_EQ(GNoted, Expected) << Radius;
    }
}

// Node, Lamp and Block stand well inside the radius of 150 and are left out for their kind alone,
// while Distant is a pawn, a kind that is picked, but stands at 200. The four that remain come in
// the order they were spawned.
FRESH_ENGINE_TEST(GameplayIterators, ProbewandActorsPickOnlyScannableKinds)
{
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller", FVector(0, 0, 0));
    Scene.SpawnNamed(Scene.Concrete<ADecoration>("GpDecoration"), "Crate", FVector(10, 0, 0));
    Scene.SpawnNamed(Scene.Concrete<AZETH_ProbewandInfo>("GpProbeInfo"), "Clue", FVector(20, 0, 0));
    Scene.SpawnNamed(Scene.Concrete<AInventory>("GpInventory"), "Gun", FVector(30, 0, 0));
    Scene.Pawn("Guard", FVector(40, 0, 0));
    Scene.Point("Node", FVector(50, 0, 0));
    Scene.SpawnNamed(Scene.Concrete<ALight>("GpLight"), "Lamp", FVector(60, 0, 0));
    Scene.SpawnNamed(Scene.Concrete<ABrush>("GpBrush"), "Block", FVector(70, 0, 0));
    Scene.Pawn("Distant", FVector(200, 0, 0));
    // This native takes no class: the out actor comes first, so ClassOut, which writes a class
    // ahead of it, would shift every argument.
    Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_ProbewandActors, [](FScriptAssembler& Code, const UProperty* Out) {
        Code.Local(Out).FloatConst(150.f).Nothing();
    });
    EXPECT_EQ(GNoted, (FNames{"Crate", "Clue", "Gun", "Guard", "None"}));
}

// Adds ghosts and a loop over them to the scene. The base is built before the members, so Caller
// can already be made with the scene's own Actor.
struct FGhostScene : FGameplayScene
{
    AActor* Caller = Actor("Caller");

    // Turns the actor into a ghost through the level directly, so these tests do not depend on the
    // MakeGhost native. The order of calls is the order in the level's ghost list.
    AActor* Ghost(const char* Name, const char* Tag)
    {
        AActor* Made = Actor(Name, FVector(10, 0, 0));
        Made->Tag = FName(Tag);
        EXPECT_TRUE(Level->GhostActor(Made));
        return Made;
    }
    // With bKeep false, each ghost handed to the loop is also revived; with true the walk leaves
    // them as ghosts.
    void Loop(FName Tag, bool bKeep)
    {
        NoteEach(Caller, ENGINE_NATIVE_AActor_GhostActors, ClassOut(nullptr, [=](FScriptAssembler& Code) {
                     Code.NameConst(Tag);
                     bKeep ? Code.True() : Code.False();
                 }));
    }
};

FRESH_ENGINE_TEST(GameplayIterators, GhostActorsWithoutATagRefuseUnlessTheyKeepTheGhosts)
{
    FGhostScene Scene;
    AActor* A = Scene.Ghost("GhostA", "Pair");
    AActor* B = Scene.Ghost("GhostB", "Other");
    Scene.Caller->SetFlags(RF_TraceScript);
    // Marks the end of the log so far, so that only traces written from here on are compared.
    const size_t First = Scene.Log.Texts.size();
    Scene.Loop(NAME_None, false);
    EXPECT_EQ(GNoted, (FNames{"None"}));
    EXPECT_NE(std::find(Scene.Log.Texts.begin(), Scene.Log.Texts.end(),
                        "ERROR: Actor 'Caller' is iterating over ghost actors without specifying a Tag. All ghosts "
                        "would have been revived!"),
              Scene.Log.Texts.end());
    // The refused loop still writes its one trace line.
    EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execGhostActors (0)"}));

    GNoted.clear();
    Scene.Loop(NAME_None, true);
    // Both ghosts turning up here also shows that the refused loop before revived neither. Without
    // a tag, the differing tags Pair and Other make no difference.
    EXPECT_EQ(GNoted, (FNames{"GhostA", "GhostB", "None"}));
    EXPECT_TRUE(A->bIsGhost && B->bIsGhost) << "kept";
    EXPECT_EQ(Scene.Level->GhostActors.Num(), 2);
}

// Reviving a ghost takes it off the list and moves the next into its place: that one is not
// stepped over.
FRESH_ENGINE_TEST(GameplayIterators, GhostActorsReviveNeighbouringGhostsWithoutSkippingOne)
{
    FGhostScene Scene;
    Scene.Ghost("Lone", "Other");
    AActor* A = Scene.Ghost("GhostA", "Pair");
    AActor* B = Scene.Ghost("GhostB", "Pair");
    Scene.Ghost("After", "Other");
    // The ghost list is Lone, GhostA, GhostB, After at 0 to 3. Reviving GhostA at 1 moves GhostB
    // down to 1, so the walk has to look at 1 again; going on to 2 would find After and miss
    // GhostB.
    Scene.Loop(FName("Pair"), false);
    EXPECT_EQ(GNoted, (FNames{"GhostA", "GhostB", "None"}));
    EXPECT_FALSE(A->bIsGhost);
    EXPECT_FALSE(B->bIsGhost);
    ASSERT_EQ(Scene.Level->GhostActors.Num(), 2);
    // The ghosts left behind keep their relative order.
    EXPECT_STREQ(Scene.Level->GhostActors(0)->GetName(), "Lone");
    EXPECT_STREQ(Scene.Level->GhostActors(1)->GetName(), "After");
    EXPECT_NE(std::find(&Scene.Level->Actors(0), &Scene.Level->Actors(0) + Scene.Level->Actors.Num(), A),
              &Scene.Level->Actors(0) + Scene.Level->Actors.Num())
        << "back in the level";
}

FRESH_ENGINE_TEST(GameplayIterators, MakeGhostTakesTheActorOutAndBringsItBackLoggingFailures)
{
    FGameplayScene Scene;
    AActor* Actor = Scene.Actor("Shade");
    Actor->SetFlags(RF_TraceScript);
    // Calls the native on the actor itself, with the wanted state as its only argument.
    auto MakeGhost = [&](bool bGhost) {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_MakeGhost);
        bGhost ? Code.True() : Code.False();
        Scene.Call(Actor, Code.EndParms());
    };
    const size_t First = Scene.Log.Texts.size();
    MakeGhost(true);
    EXPECT_TRUE(Actor->bIsGhost);
    EXPECT_EQ(Scene.Level->GhostActors.Num(), 1);
    // The actor is a ghost already, so this second call must fail, and the failure shows only in
    // the log.
    MakeGhost(true);
    auto Logged = [&](const char* Line) {
        const FNames Lines = Scene.LogWithoutAnnouncements(NAME_Log);
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    };
    EXPECT_TRUE(Logged("ERROR: Failed to turn actor Shade into a ghost"));
    MakeGhost(false);
    EXPECT_FALSE(Actor->bIsGhost);
    EXPECT_EQ(Scene.Level->GhostActors.Num(), 0);
    MakeGhost(false);
    EXPECT_TRUE(Logged("ERROR: Failed to revive actor Shade from a ghost"));
    // Four calls give four traces: the two that fail are traced just like the two that succeed.
    EXPECT_EQ(Scene.TracesFrom(First), (FNames(4, "execMakeGhost (0)")));
}
}

namespace
{
// Each iterator writes one trace line when its loop ends, result "0".
FRESH_ENGINE_TEST(GameplayIterators, EveryIteratorTracesItsNameOnce)
{
    // One point and one pawn, both within the radius of 100, give the loops something to pass
    // over, so a trace written per pass instead of per loop could add lines.
    FGameplayScene Scene;
    AActor* Caller = Scene.Actor("Caller");
    Scene.Point("P1", FVector(10, 0, 0));
    Scene.Pawn("Q1", FVector(0, 10, 0));
    Caller->SetFlags(RF_TraceScript);
    auto Radius = [](FScriptAssembler& Code) { Code.FloatConst(100.f).Nothing(); };
    auto Tag = [](FScriptAssembler& Code) { Code.Nothing(); };
    struct FCase
    {
        int32_t Native;
        std::function<void(FScriptAssembler&)> Rest;
        const char* Trace;
    };
    const FCase Cases[] = {
        {ENGINE_NATIVE_AActor_AllPathNodes, Tag, "execAllPathNodes (0)"},
        {ENGINE_NATIVE_AActor_AllPawns, Tag, "execAllPawns (0)"},
        {ENGINE_NATIVE_AActor_RadiusPathNodes, Radius, "execRadiusPathNodes (0)"},
        {ENGINE_NATIVE_AActor_RadiusVisiblePathNodes, Radius, "execRadiusVisiblePathNodes (0)"},
        {ENGINE_NATIVE_AActor_RadiusPawns, Radius, "execRadiusPawns (0)"},
    };
    for (const FCase& Case : Cases)
    {
        // Taken anew for each case, so comparing with a list of one line proves that this loop
        // wrote exactly one trace.
        const size_t First = Scene.Log.Texts.size();
        Scene.NoteEach(Caller, Case.Native, ClassOut(nullptr, Case.Rest));
        EXPECT_EQ(Scene.TracesFrom(First), FNames{Case.Trace});
    }
    const size_t First = Scene.Log.Texts.size();
    // Kept out of the table because its arguments start with the out actor, while the table's
    // loops all go through ClassOut.
    Scene.NoteEach(Caller, ENGINE_NATIVE_AActor_ProbewandActors, [](FScriptAssembler& Code, const UProperty* Out) {
        Code.Local(Out).FloatConst(100.f).Nothing();
    });
    EXPECT_EQ(Scene.TracesFrom(First), FNames{"execProbewandActors (0)"});
}
}
