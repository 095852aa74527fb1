// The once-a-tick update of an actor's mesh state: synchronisation with the actor's animation
// properties, the head animation event, IK records, attachments, the actor tick's groups and a
// dying host's attachments.
#include <gtest/gtest.h>

#include <algorithm>

#include "VoZoneClasses.h"
#include "Y3DEngineFrames.h"
#include "Y3DEngineScene.h"

namespace
{
// Checks how an actor's mesh state follows the actor: its animation properties, the scene's times,
// IK records, attachments and its destruction. The tests change the actor or the state directly,
// run one update step and read the state back. Script events sent on the way are collected in
// GEvents, which the tests that read it clear before the step they measure. Group 0 is the full
// body and takes its animation from the actor, while group 1 is played and ticked by itself.
size_t CountOf(const FEvents& Events, const std::string& Event)
{
    return static_cast<size_t>(std::count(Events.begin(), Events.end(), Event));
}

void ExpectNear(const Y3DVECT3& Actual, const Y3DVECT3& Expected, float Tolerance = 1e-3f)
{
    EXPECT_NEAR(Actual.x, Expected.x, Tolerance);
    EXPECT_NEAR(Actual.y, Expected.y, Tolerance);
    EXPECT_NEAR(Actual.z, Expected.z, Tolerance);
}

// Compares the nine rotation values and the translation but not the flags, so a test that cares
// about a flag checks it separately.
void ExpectSameMatrix(const Y3DTRMATRIX& A, const Y3DTRMATRIX& B, float Tolerance = 1e-4f)
{
    for (int32_t r = 0; r < 3; r++)
        for (int32_t c = 0; c < 3; c++)
            EXPECT_NEAR(A.M[r][c], B.M[r][c], Tolerance) << r << "," << c;
    ExpectNear(A.T, B.T, Tolerance);
}

// Relative follows from the pointer: 1 with an actor to follow, so that offset and rotation are
// read in its frame, and 0 without one, when they are world values.
Y3DIKTARVEX Record(const char* Chain, AActor* Followed, const FVector& Offset, const FRotator& Rotation)
{
    Y3DIKTARVEX Result;
    Result.ChainName = Chain;
    Result.Relative = Followed ? 1 : 0;
    Result.TargetActor = Followed;
    Result.TargetOffset = Offset;
    Result.TargetRotation = Rotation;
    return Result;
}
} // namespace

FRESH_ENGINE_TEST(Y3DEngineUpdate, OncePerNoPauseTimeAndNoHeadEventWhilePaused)
{
    FY3DScene Scene;
    APawn* Pawn = Scene.Spawn<APawn>(Scene.AnimPawn);
    UY3DMESHSTATE* State = Pawn->Y3DOurMeshState;
    struct FCase
    {
        double NoPauseTime;
        const char* Pauser;
        bool bRuns;
        bool bHeadEvent;
    };
    // The order matters, because the state remembers the last time it ran. 1.0 runs, 1.0 again and
    // 0.5 do not since they are not later, 2.0 runs without the head event because a pauser is
    // set, and 3.0 runs with it.
    for (const FCase& Case : {FCase{1.0, "", true, true}, FCase{1.0, "", false, false},
             FCase{0.5, "", false, false}, FCase{2.0, "Someone", true, false}, FCase{3.0, "", true, true}})
    {
        GEvents.clear();
        Scene.Info->Pauser = Case.Pauser;
        Scene.SetTimes(1.0, Case.NoPauseTime);
        // A mark that the sync overwrites with the actor's frame; finding -1 afterwards means the
        // update did not run.
        State->GroupStates[0].Time = -1.0f;
        Y3DUpdateAnimationState(Pawn);
        EXPECT_EQ(State->GroupStates[0].Time != -1.0f, Case.bRuns) << Case.NoPauseTime;
        EXPECT_EQ(CountOf(GEvents, std::string(Pawn->GetName()) + " UpdateHeadAnimation"), Case.bHeadEvent ? 1u : 0u)
            << Case.NoPauseTime;
        // The time never goes back: after the case at 0.5 it is still 1.0, which is what the
        // maximum gives.
        EXPECT_EQ(State->LastUpdateTime, std::max(Case.NoPauseTime, 1.0));
    }
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, ThePlayerPawnKeepsItsGroupsAndRecomputesItsFxVertices)
{
    FY3DScene Scene;
    auto* Player = Scene.Spawn<AZETH_PlayerPawn>(Scene.AnimPlayer);
    ASSERT_NE(Player, nullptr);
    UY3DMESHSTATE* State = Player->Y3DOurMeshState;
    // The group plays Wave while the actor names Morph, so an update that synced this pawn like
    // other actors would show up as a changed index and play mode.
    Y3DFixture::Play(*State, 0, Y3DFixture::Wave, 0.3f, Y3DPLAY_Loop);
    Player->AnimSequence = FName("Morph");
    State->PoseSkeleton();
    const Y3DVECT3 Posed = State->FxVerts[2];
    // The expected vertex is copied out first; the overwritten ones can then match it only if the
    // update computes them anew.
    for (int32_t i = 0; i < State->FxVerts.Count; i++)
        State->FxVerts[i] = {99.0f, 99.0f, 99.0f};
    Scene.SetTimes(1.0, 1.0);
    Y3DUpdateAnimationState(Player);
    EXPECT_EQ(State->GroupStates[0].AnimIndex, Y3DFixture::Wave);
    EXPECT_EQ(State->GroupStates[0].PlayMode, Y3DPLAY_Loop);
    ExpectNear(State->FxVerts[2], Posed);
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, TheFullBodyGroupFollowsTheActorsAnimation)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    Y3DANIMGROUPSTATE& FullBody = State->GroupStates[0];
    struct FCase
    {
        const char* Sequence;
        int32_t AnimType;
        float AnimFrame;
        int32_t ExpectIndex;
        int32_t ExpectType;
        float ExpectTime;
    };
    // AnimType 0 lets the sequence decide, so Wave is skeletal and Morph, found in whatever case
    // it is written, is a vertex animation. 1 forces the vertex kind and 7 gives the skeletal one
    // even for Morph. An unknown name falls back to animation 0 and still takes the frame.
    for (const FCase& Case : {FCase{"Wave", 0, 0.5f, Y3DFixture::Wave, Y3DANIM_Skeletal, 0.5f},
             FCase{"MORPH", 0, 0.25f, Y3DFixture::Morph, Y3DANIM_Vertex, 0.25f},
             FCase{"Wave", 1, 0.0f, Y3DFixture::Wave, Y3DANIM_Vertex, 0.0f},
             FCase{"Morph", 7, 1.0f, Y3DFixture::Morph, Y3DANIM_Skeletal, 1.0f},
             FCase{"Nowhere", 0, 0.75f, 0, Y3DANIM_Skeletal, 0.75f}})
    {
        Actor->AnimSequence = FName(Case.Sequence);
        Actor->AnimType = Case.AnimType;
        Actor->AnimFrame = Case.AnimFrame;
        // Set to something else before each sync, so that the -1 read afterwards must come from
        // the sync and not from the case before.
        State->LastAnimSequence = 5;
        Y3DSyncActorAnimation(Actor);
        EXPECT_EQ(FullBody.AnimIndex, Case.ExpectIndex) << Case.Sequence;
        EXPECT_EQ(FullBody.AnimSource, 0) << Case.Sequence;
        EXPECT_EQ(FullBody.AnimType, Case.ExpectType) << Case.Sequence << " " << Case.AnimType;
        EXPECT_EQ(FullBody.PlayMode, Y3DPLAY_Once);
        EXPECT_EQ(FullBody.Time, Case.ExpectTime);
        EXPECT_EQ(State->LastAnimSequence, -1);
    }
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, TweensIntoASequenceFromThePoseDrawn)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    Y3DANIMGROUPSTATE& FullBody = State->GroupStates[0];
    Actor->AnimSequence = FName("Wave");
    // A negative frame asks for a tween into the sequence, and TweenAnimFrame is the frame it
    // arrives at. Both the immediate play and the tween below therefore end up with a Time of 0.5.
    Actor->AnimFrame = -1.0f / 60.0f;
    Actor->TweenRate = 2.0f;
    Actor->TweenAnimFrame = 0.5f;

    // Nothing posed yet: it plays at once.
    State->bHasPose = 0;
    Y3DSyncActorAnimation(Actor);
    EXPECT_EQ(FullBody.PlayMode, Y3DPLAY_Once);
    EXPECT_EQ(FullBody.Time, 0.5f);

    State->bHasPose = 1;
    // A recognisable value: the sync must move it into PrevTweenTime before it writes the new
    // progress, here 1/120 of a length of 1/60, which is half way.
    FullBody.TweenTime = 0.25f;
    Y3DSyncActorAnimation(Actor);
    EXPECT_EQ(FullBody.PlayMode, Y3DPLAY_TweenThenHold);
    EXPECT_FLOAT_EQ(FullBody.TweenLength, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(FullBody.TweenTime, 1.0f / 120.0f);
    EXPECT_EQ(FullBody.PrevTweenTime, 0.25f);
    EXPECT_EQ(FullBody.Time, 0.5f);
    // While a tween runs the state keeps the index of the sequence's name; a plain sync sets this
    // to -1 instead.
    EXPECT_EQ(State->LastAnimSequence, Actor->AnimSequence.GetIndex());

    // A tween rate of 0 holds the pose it starts from.
    Actor->TweenRate = 0.0f;
    Y3DSyncActorAnimation(Actor);
    EXPECT_EQ(FullBody.PlayMode, Y3DPLAY_TweenThenHold);
    // The exact numbers are left open. What counts is no progress over a remainder above zero, so
    // that a blend fraction made from them is 0 and not a division by zero.
    EXPECT_TRUE(std::isfinite(FullBody.TweenTime) && std::isfinite(FullBody.TweenLength));
    EXPECT_EQ(FullBody.TweenTime - FullBody.PrevTweenTime, 0.0f);
    EXPECT_GT(FullBody.TweenLength - FullBody.PrevTweenTime, 0.0f);
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, ASkeletalPoseTweensIntoAVertexAnimationInKeyUnits)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    Actor->AnimSequence = FName("Wave");
    Actor->AnimFrame = 0.3f;
    Y3DSyncActorAnimation(Actor);
    State->UpdateVertices();
    const float KeyScale = State->Mesh->KeyScale;
    // Copied out because the sync into the vertex animation rewrites PosedVerts in place.
    std::vector<Y3DVECT3> Skeletal(State->PosedVerts.Data, State->PosedVerts.Data + State->PosedVerts.Count);

    // The tween needs a pose to start from; with 0 here the sync would play Morph at once.
    State->bHasPose = 1;
    Actor->AnimSequence = FName("Morph");
    Actor->AnimFrame = -0.5f;
    Actor->TweenRate = 1.0f;
    Y3DSyncActorAnimation(Actor);
    EXPECT_EQ(State->GroupStates[0].AnimType, Y3DANIM_Vertex);
    EXPECT_EQ(State->GroupStates[0].AnimIndex, Y3DFixture::Morph);
    EXPECT_EQ(State->SkeletonPosed, 0);
    ASSERT_EQ(State->PosedVerts.Count, Y3DFixture::VertexCount);
    // The reverse of playing a key: x and y are counted in steps of KeyScale / 8 and z in steps of
    // KeyScale / 4. With a KeyScale of 2, a model point (1, 1, 1) becomes (4, 4, 2).
    for (int32_t v = 0; v < Y3DFixture::VertexCount; v++)
        ExpectNear(State->PosedVerts[v], {Skeletal[v].x * 8.0f / KeyScale, Skeletal[v].y * 8.0f / KeyScale,
            Skeletal[v].z * 4.0f / KeyScale}, 1e-5f);

    // Back into a skeletal animation: the tween blends on the vertices.
    Actor->AnimSequence = FName("Wave");
    Y3DSyncActorAnimation(Actor);
    EXPECT_EQ(State->GroupStates[0].TweenFromVertex, 1);
    // A frame that is not negative ends the tween, and the sync must then clear the flag left by
    // the step before.
    Actor->AnimFrame = 0.5f;
    Y3DSyncActorAnimation(Actor);
    EXPECT_EQ(State->GroupStates[0].TweenFromVertex, 0);
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, IkRecordsAimAtTheSameGoalFollowingAnActorOrNot)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor, FVector(10, 20, 30));
    Actor->Rotation = FRotator(0, 8192, 0);
    AActor* Followed = Scene.Spawn(Scene.AnimActor, FVector(-40, 5, 12));
    Followed->Rotation = FRotator(2000, 16384, -3000);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    Y3DIKTARGET& Target = State->IKTargets[0];
    const FVector Offset(3, -4, 5);
    // The followed actor's axes in the world. The goal is its location plus the offset measured
    // along them, worked out here without the code under test.
    const FCoords Axes = GMath.UnitCoords / Followed->Rotation;
    const FVector Goal = Followed->Location + Axes.XAxis * Offset.X + Axes.YAxis * Offset.Y + Axes.ZAxis * Offset.Z;

    // Position: relative to the followed actor, or the same world point given whole; any
    // Relative other than 1 counts as absolute.
    Target.TargetKind = Y3DIK_Position;
    std::vector<Y3DTRMATRIX> Results;
    for (const Y3DIKTARVEX& R : {Record("Reach", Followed, Offset, FRotator()), Record("Reach", nullptr, Goal, FRotator())})
    {
        // The followed record is run twice with 1 and the absolute one with 0 and then 3, which
        // makes four results that must all agree.
        for (int32_t Relative : {R.Relative, R.Relative ? 1 : 3})
        {
            State->IkTargetRecords.Empty();
            Y3DIKTARVEX Copy = R;
            Copy.Relative = Relative;
            State->IkTargetRecords.Add(Copy);
            // Cleared so that a record which is passed over cannot succeed with the target left by
            // the pass before.
            Target.Target = Y3DTRMATRIX();
            Y3DApplyIkTargets(Actor);
            EXPECT_EQ(Target.Target.Flags & Y3DTR_NoTranslation, 0);
            Results.push_back(Target.Target);
        }
    }
    for (const Y3DTRMATRIX& Result : Results)
        ExpectSameMatrix(Result, Results[0]);
    // The goal in model space is the world point seen from the actor.
    FVector World;
    FRotator Unused;
    // Takes the model-space target back to the world through the actor's own placement, which must
    // give the goal the records were made from.
    Y3DMatrixToWorldLocRot(Results[0], Y3DActorPlacement(*Actor), &World, &Unused);
    EXPECT_NEAR(World.X, Goal.X, 1e-3f);
    EXPECT_NEAR(World.Y, Goal.Y, 1e-3f);
    EXPECT_NEAR(World.Z, Goal.Z, 1e-3f);

    // Orientation: following with no turn of its own equals the followed actor's rotation given
    // whole; the record's turn comes first.
    Target.TargetKind = Y3DIK_Orientation;
    // Returns the target by value, so the result of one call stays as it was when the next call
    // overwrites the state's target.
    const auto Oriented = [&](const Y3DIKTARVEX& R) {
        State->IkTargetRecords.Empty();
        State->IkTargetRecords.Add(R);
        Y3DApplyIkTargets(Actor);
        return Target.Target;
    };
    ExpectSameMatrix(Oriented(Record("Reach", Followed, FVector(), FRotator())),
        Oriented(Record("Reach", nullptr, FVector(), Followed->Rotation)));
    // A roll of 4096 units, 22.5 degrees, is about another axis than the followed actor's large
    // yaw, so multiplying the two in the wrong order gives a different matrix.
    const FRotator Own(0, 0, 4096);
    Y3DTRMATRIX OwnFrame, Expected;
    Y3DMatrixFromCoords(&OwnFrame, GMath.UnitCoords / Own);
    Y3DTRMATRIX::Multiply(&Expected, OwnFrame, Oriented(Record("Reach", nullptr, FVector(), Followed->Rotation)));
    ExpectSameMatrix(Oriented(Record("Reach", Followed, FVector(), Own)), Expected);
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, AttachedActorsMoveToTheirHost)
{
    FY3DScene Scene;
    AActor* Host = Scene.Spawn(Scene.AnimActor, FVector(30, 40, 50));
    Host->Rotation = FRotator(0, 16384, 0);
    AActor* Child = Scene.Spawn(Scene.AnimActor, FVector(-100, 0, 0));
    AActor* Orphan = Scene.Spawn(Scene.AnimActor, FVector(-200, 0, 0));
    UY3DMESHSTATE* State = Host->Y3DOurMeshState;
    // Here To is the child that is hung on the host, not the host. The state is passed separately
    // so that a record can name an actor and yet carry no state.
    const auto Attach = [&](AActor* To, Y3DMESHSTATE* ChildState) {
        Y3DATTACHSTATE Result;
        Result.ChildName = To->GetName();
        Result.ChildState = ChildState;
        Result.ChildAttachPoint = "Fixed";
        Result.HostAttachPoint = "Fixed";
        State->AttachStates.Add(Result);
    };
    Attach(Orphan, nullptr); // a child without a state: passed over
    Attach(Child, Child->Y3DOurMeshState);
    Attach(Orphan, Orphan->Y3DOurMeshState);
    // Cuts the link from the state back to its actor. The attachment then has a state but nobody
    // to move, which must leave the orphan where it stood and write both log lines below.
    Orphan->Y3DOurMeshState->ActorOwner = nullptr;
    Y3DUpdateAttachments(Host);

    // Fixed to fixed: the child's frame is the host's model frame.
    FVector Location;
    FRotator Rotation;
    Y3DMatrixToWorldLocRot(Y3DTRMATRIX(), Y3DActorPlacement(*Host), &Location, &Rotation);
    EXPECT_NEAR(Child->Location.X, Location.X, 1e-2f);
    EXPECT_NEAR(Child->Location.Y, Location.Y, 1e-2f);
    EXPECT_NEAR(Child->Location.Z, Location.Z, 1e-2f);
    // The mask brings both yaws into one turn, so that -16384 and 49152 count as the same
    // direction.
    EXPECT_NEAR(static_cast<float>(Child->Rotation.Yaw & 0xFFFF), static_cast<float>(Rotation.Yaw & 0xFFFF), 2.0f);
    EXPECT_EQ(XYZ(Orphan->Location), XYZ(FVector(-200, 0, 0)));
    const FEvents Lines = Scene.LogOf(NAME_Log);
    const std::string Missing = "ERROR: MeshState '" + std::string(Orphan->Y3DOurMeshState->GetName()) +
        "' is not linked to its ActorOwner '" + Orphan->GetName() + "'";
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), Missing), Lines.end());
    const std::string Lost = "Could not find attach object " + std::string(Orphan->GetName()) + " to " + Host->GetName();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), Lost), Lines.end());
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, APlayOnceGroupEndsWithTheOwnersEvent)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    // With the link gone the event must still arrive, the actor being found by the state's
    // OwnerName; the last part changes that name to show that nothing is sent when it matches
    // nobody.
    for (bool bLinked : {true, false})
    {
        GEvents.clear();
        State->ActorOwner = bLinked ? Actor : nullptr;
        // Starting at 0.9, the tick of 0.5 goes past the end of the animation. Comparing the whole
        // list also shows that the event is sent once.
        Y3DFixture::Play(*State, 1, Y3DFixture::Wave, 0.9f, Y3DPLAY_Once);
        State->TickGroup(1, 0.5f);
        EXPECT_EQ(GEvents, FEvents{std::string(Actor->GetName()) + " Y3DAnimEnd Arms"}) << bLinked;
    }
    // Without an owner, a name that finds nobody sends nothing.
    GEvents.clear();
    State->OwnerName = "Nobody";
    Y3DFixture::Play(*State, 1, Y3DFixture::Wave, 0.9f, Y3DPLAY_Once);
    State->TickGroup(1, 0.5f);
    EXPECT_TRUE(GEvents.empty());
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, TheActorTickAdvancesTheUpperGroupsWithTheirNotifies)
{
    FY3DScene Scene;
    // The notifies belong to the plain mesh's sequence, while the group plays the skeletal Wave;
    // the shared name is what joins them.
    FMeshSequence Sequence;
    Sequence.SeqName = FName("Wave");
    Sequence.SeqFrameCount = 30;
    Sequence.Rate = 30.0f;
    Sequence.Notifies.AddItem(FMeshNotify{0.25f, FName("NotifyA")});
    Sequence.Notifies.AddItem(FMeshNotify{0.75f, FName("NotifyB")});
    Scene.Mesh->Sequences.AddItem(Sequence);
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    const std::string A = std::string(Actor->GetName()) + " NotifyA", B = std::string(Actor->GetName()) + " NotifyB";
    struct FCase
    {
        const char* What;
        float Time;
        float Delta;
        int32_t Frames;
        FEvents Expected;
    };
    // A notify fires when passed or landed on, but not when the step starts on it: 0.2 + 0.05
    // reaches 0.25 and fires A, while 0.25 + 0.1 does not. 0.8 + 0.5 wraps to 0.3 and passes A. In
    // the last wrap B is passed first, yet the events are expected in the sequence's order, A
    // before B.
    for (const FCase& Case : std::vector<FCase>{{"forward past A", 0.2f, 0.1f, 30, {A}},
             {"landing on A", 0.2f, 0.05f, 30, {A}},
             {"starting on A", 0.25f, 0.1f, 30, {}},
             {"a wrap", 0.8f, 0.5f, 30, {A}},
             {"a wrap past both", 0.7f, 0.6f, 30, {A, B}},
             {"no frames", 0.2f, 0.1f, 0, {}}})
    {
        GEvents.clear();
        // With no frames the notifies stay silent, but the group's time must still move on, as the
        // check on group 1 shows.
        Scene.Mesh->Sequences(0).SeqFrameCount = Case.Frames;
        Y3DFixture::Play(*State, 1, Y3DFixture::Wave, Case.Time, Y3DPLAY_Loop);
        const float FullBodyTime = State->GroupStates[0].Time;
        Actor->AnimSequence = NAME_None;
        Actor->Tick(Case.Delta, TICKTYPE_All);
        FEvents Notifies;
        // Keeps the notifies alone, so that other events recorded during the tick do not disturb
        // the comparison.
        for (const std::string& Event : GEvents)
            if (Event.find(" Notify") != std::string::npos)
                Notifies.push_back(Event);
        EXPECT_EQ(Notifies, Case.Expected) << Case.What;
        EXPECT_NE(State->GroupStates[1].Time, Case.Time) << Case.What;
        EXPECT_EQ(State->GroupStates[0].Time, FullBodyTime) << Case.What;
    }
}

FRESH_ENGINE_TEST(Y3DEngineUpdate, ADyingActorTakesAlongWhatItOwnsAndIsForgotten)
{
    FY3DScene Scene;
    AActor* Host = Scene.Spawn(Scene.AnimActor);
    AActor* Third = Scene.Spawn(Scene.AnimActor);
    // Ownership decides who dies with the host: Owned belongs to it and Free to nobody, and both
    // go; Others belongs to Third and stays, although all three are attached to the host.
    AActor* Owned = Scene.Spawn(Scene.AnimActor, FVector(), Host);
    AActor* Free = Scene.Spawn(Scene.AnimActor);
    AActor* Others = Scene.Spawn(Scene.AnimActor, FVector(), Third);
    const auto Attach = [](AActor* To, AActor* Child) {
        Y3DATTACHSTATE Result;
        Result.ChildName = Child->GetName();
        Result.ChildState = Child->Y3DOurMeshState;
        To->Y3DOurMeshState->AttachStates.Add(Result);
    };
    for (AActor* Child : {Owned, Free, Others})
        Attach(Host, Child);
    // Another host that holds the dying actor as its child, and follows a dying one with IK.
    Attach(Third, Host);
    // Follows Free, which dies as an attachment of the host and not by a call of its own; its
    // pointer must be cleared all the same.
    Third->Y3DOurMeshState->IkTargetRecords.Add(Record("Reach", Free, FVector(1, 0, 0), FRotator()));
    Scene.Level->DestroyActor(Host);
    EXPECT_TRUE(Owned->bDeleteMe);
    EXPECT_TRUE(Free->bDeleteMe);
    EXPECT_FALSE(Others->bDeleteMe);
    EXPECT_EQ(Third->Y3DOurMeshState->AttachStates[0].ChildState, nullptr);
    EXPECT_EQ(Third->Y3DOurMeshState->IkTargetRecords[0].TargetActor, nullptr);
    // The host's update no longer reaches the dead state.
    Scene.SetTimes(1.0, 1.0);
    // Nothing is compared after this call: it has to get through the cleared child and target
    // pointers. The time was moved on first because the update does nothing at a time it has
    // already seen.
    Y3DUpdateAnimationState(Third);
}

// The children's death events run script, which may collect garbage (here at every call, as in
// a stress build) while the dying host is in no list the collector walks.
FRESH_ENGINE_TEST(Y3DEngineUpdate, ADyingHostOutlivesACollectionInItsChildrensEvents)
{
    GGarbageStress = true; // the fixtures root what they make from here on
    FY3DScene Scene;
    AActor* Host = Scene.Spawn(Scene.AnimActor);
    AActor* Owned = Scene.Spawn(Scene.AnimActor, FVector(), Host);
    Y3DATTACHSTATE Attach;
    Attach.ChildName = Owned->GetName();
    Attach.ChildState = Owned->Y3DOurMeshState;
    Host->Y3DOurMeshState->AttachStates.Add(Attach);
    GEvents.clear();
    EXPECT_TRUE(Scene.Level->DestroyActor(Host));
    EXPECT_TRUE(Owned->bDeleteMe);
    EXPECT_EQ(Host->Y3DOurMeshState, nullptr);
    // The host is still read after its destruction. It waits in the level's list of deleted
    // actors, and its mesh state is already unhooked.
    EXPECT_EQ(Scene.Level->FirstDeleted, Host);
    // The host's event comes before its child's, and each is sent once even with a collection at
    // every call.
    EXPECT_EQ(GEvents, (FEvents{"AnimActor0 Destroyed", "AnimActor1 Destroyed"}));
}
