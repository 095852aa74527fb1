// The joint, attach-point, rotation, attachment and IK natives of skeletal actors: placements
// in the bind pose, the relative and world forms, bone turns by axis name, attaching and
// detaching, and the IK records and targets the setters leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "VoEngineNatives.h"
#include "Y3DEngineFrames.h"
#include "../Y3DNativeScene.h"
#include "ToolSupport.h"

namespace
{
// The three components are checked separately with EXPECT, so one failing axis does not hide the
// others, and What names the case in the message. The tolerance leaves room for float rounding in
// the axis change and the added location.
void ExpectNear(const FVector& Actual, const FVector& Expected, const std::string& What)
{
    EXPECT_NEAR(Actual.X, Expected.X, 1e-4f) << What;
    EXPECT_NEAR(Actual.Y, Expected.Y, 1e-4f) << What;
    EXPECT_NEAR(Actual.Z, Expected.Z, 1e-4f) << What;
}

// Compares the nine entries of M and leaves T out, so a match speaks for the turn and says nothing
// about where the bone stands. A failure prints the row and column as two digits: "12" is row 1,
// column 2.
void ExpectSameMatrix(const Y3DTRMATRIX& A, const Y3DTRMATRIX& B, float Tolerance, const char* What)
{
    for (int32_t Row = 0; Row < 3; Row++)
        for (int32_t Column = 0; Column < 3; Column++)
            EXPECT_NEAR(A.M[Row][Column], B.M[Row][Column], Tolerance) << What << " " << Row << Column;
}

// The scene's actor in the bind pose of its skeleton, placed without a turn or scale.
void BindPose(FY3DNativeScene& Scene)
{
    UY3DMESHSTATE& State = Scene.State();
    // The walk starts at the root bone with a default matrix as its parent and poses the node tree
    // of this state. Tests that read a joint's place call this first, so that the expected points
    // follow from the mesh's bind data.
    State.Mesh->RootBone.PoseBind(State.RootNode, State, Y3DTRMATRIX());
}

// Builds the call the placement natives share: a name, then two out parameters. These are instance
// variables of the calling actor, which the tests read back as Velocity and DesiredRotation, so
// what the actor held there before is lost.
FScriptAssembler PlacementCall(FY3DNativeScene& Scene, int32_t Native, const char* Name)
{
    return FScriptAssembler()
        .Native(Native)
        .NameConst(FName(Name))
        .Instance(Scene.OutVector)
        .Instance(Scene.OutRotator)
        .EndParms();
}
} // namespace

// In the bind pose a joint stands at its bind placement, in engine axes (a library point
// (x, y, z) is the engine point (-z, -x, y)); the relative forms take out the bind rotation,
// the world forms add the actor's location.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, JointsInTheBindPoseInEveryForm)
{
    FY3DNativeScene Scene;
    BindPose(Scene);
    const FVector At = Scene.Dancer->Location;
    AActor* D = Scene.Dancer;
    struct FCase
    {
        int32_t Native;
        const char* Joint;
        FVector Location;
        // Set where the joint has no bind turn or the native takes it out. ArmL asked through a
        // plain form fits neither, so it is checked after the loop.
        bool bNoTurn;
    };
    // Spine's bind is (0, 1, 0) from the root; ArmL adds (1, 0, 0) and turns.
    const FCase Cases[] = {
        {ENGINE_NATIVE_AActor_Y3DGetJointLocalPos, "root", FVector(0, 0, 0), true},
        {ENGINE_NATIVE_AActor_Y3DGetJointLocalPos, "Spine", FVector(0, 0, 1), true},
        {ENGINE_NATIVE_AActor_Y3DGetJointLocalPosRel, "ArmL", FVector(0, -1, 1), true},
        {ENGINE_NATIVE_AActor_Y3DGetJointWorldPos, "Spine", At + FVector(0, 0, 1), true},
        {ENGINE_NATIVE_AActor_Y3DGetJointWorldPosRel, "ArmL", At + FVector(0, -1, 1), true},
    };
    // ArmL traced through: its library point is (0, 1, 0) + (1, 0, 0) = (1, 1, 0), which the axis
    // change (-z, -x, y) makes (0, -1, 1). The world forms then add At to it.
    for (const FCase& Case : Cases)
    {
        // The nines overwrite what the case before left, so a native that returns without writing
        // its out parameters cannot pass on old results.
        D->Velocity = FVector(9, 9, 9);
        D->DesiredRotation = FRotator(9, 9, 9);
        Scene.Call(D, PlacementCall(Scene, Case.Native, Case.Joint));
        EXPECT_TRUE(Scene.Warnings.empty()) << Case.Joint;
        ExpectNear(D->Velocity, Case.Location, std::to_string(Case.Native) + " " + Case.Joint);
        if (Case.bNoTurn)
        {
            // Rotators are compared exactly, without a tolerance, so the conversion from a matrix
            // must give true zeros here.
            EXPECT_EQ(Components(D->DesiredRotation), Components(FRotator(0, 0, 0))) << Case.Native << Case.Joint;
        }
    }
    // ArmL is the joint with a bind turn, so it tells the plain form from the relative one: the
    // place is the same, but the rotation that came out as zero above must now be something else.
    Scene.Call(D, PlacementCall(Scene, ENGINE_NATIVE_AActor_Y3DGetJointLocalPos, "ArmL"));
    ExpectNear(D->Velocity, FVector(0, -1, 1), "ArmL");
    EXPECT_NE(Components(D->DesiredRotation), Components(FRotator(0, 0, 0))) << "the plain form keeps the bind turn";
}

// The world forms of a turned and scaled actor: every joint's and the fixed attach point's
// model point (in the library's axes, as the posed state holds it) through python3's numpy
// model of the engine's frames: the point in engine axes, scaled, turned by the actor's
// rotator and moved to the actor.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, WorldPlacementsOfATurnedActorAgreeWithNumpy)
{
    FY3DNativeScene Scene;
    BindPose(Scene);
    AActor* D = Scene.Dancer;
    UY3DMESHSTATE& State = Scene.State();
    // One point to place: the native to ask, the name to pass, and the model-space transform whose
    // T the checking tool starts from. Model must belong to the same joint or attach point as
    // Name.
    struct FPoint
    {
        int32_t Native;
        const char* Name;
        Y3DTRMATRIX Model;
    };
    std::vector<FPoint> Points;
    for (const char* Joint : {"Spine", "ArmL"})
    {
        const Y3DBONENODE* Node = State.RootNode.Find(Joint);
        // ASSERT rather than EXPECT, because Node is dereferenced next. Stopping here leaves
        // nothing behind, as the temporary file is not open yet.
        ASSERT_NE(Node, nullptr) << Joint;
        Y3DTRMATRIX Posed;
        // The default matrix as the parent keeps the result in model space. The actor's turn,
        // scale and location must stay out of it, since the tool applies them itself.
        Node->GetWorldTransform(&Posed, Y3DTRMATRIX());
        Points.push_back({ENGINE_NATIVE_AActor_Y3DGetJointWorldPos, Joint, Posed});
        // Both world forms share one model transform: the file carries positions, and taking out
        // the bind rotation does not move the joint.
        Points.push_back({ENGINE_NATIVE_AActor_Y3DGetJointWorldPosRel, Joint, Posed});
    }
    Y3DTRMATRIX Fixed;
    // Index 1 has to be the point called "Fixed", because the native finds it by that name while
    // the expected transform is taken by index.
    State.Mesh->AttachPoints[1].GetTransform(*State.Mesh, State, &Fixed);
    Points.push_back({ENGINE_NATIVE_AActor_Y3DGetAttachPtCoords, "Fixed", Fixed});

    // The process id in the name keeps test processes that run at the same time from writing to
    // one file.
    const std::string Path = "/tmp/Y3DWorldTest" + std::to_string(getpid()) + ".txt";
    FILE* File = std::fopen(Path.c_str(), "w");
    ASSERT_NE(File, nullptr);
    // The first placement is a plain yaw at scale 1. The other two mix three angles of both signs
    // with a scale above and one below 1, so a wrong order of turns or a forgotten scale shows up.
    const struct
    {
        FRotator Turn;
        float Scale;
    } Placements[] = {{FRotator(0, 16384, 0), 1.0f}, {FRotator(2000, 12000, -3000), 2.0f},
                      {FRotator(-5000, -20000, 9000), 0.5f}};
    for (const auto& Placement : Placements)
    {
        // Setting the fields is enough: the pose is not redone, as the model points do not depend
        // on where the actor stands or how it is turned.
        D->Rotation = Placement.Turn;
        D->DrawScale = Placement.Scale;
        for (const FPoint& Point : Points)
        {
            Scene.Call(D, PlacementCall(Scene, Point.Native, Point.Name));
            EXPECT_TRUE(Scene.Warnings.empty()) << Point.Name;
            const FVector& At = D->Location;
            const FRotator& Turn = Placement.Turn;
            // One case is one line of 13 fields: location, pitch, yaw and roll, scale, model
            // point, then the native's answer. The tool reads them by position, so order and count
            // must stay in step with it. Nine significant digits bring a float back unchanged.
            std::fprintf(File, "%.9g %.9g %.9g %d %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", At.X, At.Y, At.Z,
                         Turn.Pitch, Turn.Yaw, Turn.Roll, Placement.Scale, Point.Model.T.x, Point.Model.T.y,
                         Point.Model.T.z, D->Velocity.X, D->Velocity.Y, D->Velocity.Z);
        }
    }
    // Closing writes out what is still buffered. The tool would otherwise read a file that is cut
    // short or empty.
    std::fclose(File);
    std::string Output;
    // An empty string is the result that passes; the tool's own output is printed with a failure.
    EXPECT_EQ(RunTool("y3d_ik_frames_oracle.py", "world " + Path, &Output), "") << Output;
    // Two joints in two forms and the fixed point make 5 points, times 3 placements gives "15
    // cases checked, 0 failed". Asking for the count keeps a run that read no lines from passing.
    EXPECT_NE(Output.find(std::to_string(Points.size() * std::size(Placements)) + " cases checked, 0 failed"),
              std::string::npos)
        << Output;
    unlink(Path.c_str());
}

// Attach-point placements: the fixed point's offset and a preset's transform in the world,
// the offset form in model space; the count of points.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, AttachPointsPresetsAndOffsets)
{
    FY3DNativeScene Scene;
    Y3DATTACHPRE Preset;
    Preset.Name = "Holster";
    Preset.Transform = Y3DFixture::Translation(1.0f, 2.0f, 3.0f);
    // The preset joins the list after the scene was built and is still found, so the native
    // searches the mesh's list at the time of the call.
    Scene.Mesh->SkeletalMesh->AttachPresets.Add(Preset);
    AActor* D = Scene.Dancer;
    const FVector At = D->Location;
    Scene.Call(D, PlacementCall(Scene, ENGINE_NATIVE_AActor_Y3DGetAttachPtCoordsPrecomputed, "holster"));
    EXPECT_TRUE(Scene.Warnings.empty());
    // The library translation (1, 2, 3) becomes (-3, -1, 2) in engine axes, and the actor's
    // location is added. The call wrote "holster" for a preset stored as "Holster", so letter case
    // does not matter.
    ExpectNear(D->Velocity, At + FVector(-3, -1, 2), "preset");
    Scene.Call(D, PlacementCall(Scene, ENGINE_NATIVE_AActor_Y3DGetAttachPtCoords, "FIXED"));
    ExpectNear(D->Velocity, At + FVector(-1, 0, 0), "fixed point");
    Scene.Call(D, PlacementCall(Scene, ENGINE_NATIVE_AActor_Y3DGetAttachPtOffset, "Fixed"));
    // The same point as above without At, which is the difference between the offset and the
    // coordinate form.
    ExpectNear(D->Velocity, FVector(-1, 0, 0), "fixed point's offset");
    EXPECT_EQ(Components(D->DesiredRotation), Components(FRotator(0, 0, 0)));
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DGetNumAttachPts).Instance(Scene.OutInt).EndParms());
    // The count lands in OtherTag. The two are the attach points "Tri" and "Fixed"; the preset
    // added above is not counted.
    EXPECT_EQ(D->OtherTag, 2);
}

// "Yaw" in any letters turns about Y, "pitch" about X, "roll" about Z, before the bone's local
// transform; two turns of 90 equal one of 180. Every turn asks for a new pose.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, BonesTurnAboutTheNamedAxis)
{
    FY3DNativeScene Scene;
    AActor* D = Scene.Dancer;
    // Points into the state's own node tree, so LocalTransform shows what the natives write
    // without another lookup. The calls below use "spine" and still reach this node.
    Y3DBONENODE* Spine = Scene.State().RootNode.Find("Spine");
    auto Turn = [&](const char* Axis, float Degrees) {
        Scene.Call(D, FScriptAssembler()
                          .Native(ENGINE_NATIVE_AActor_Y3DApplyRotation)
                          .NameConst(FName("spine"))
                          .NameConst(FName(Axis))
                          .FloatConst(Degrees)
                          .EndParms());
    };
    const struct
    {
        const char* Axis;
        // The library's own rotation builder for the axis, taking radians, against which the
        // native's result is measured.
        Y3DTRMATRIX* (*Rotation)(Y3DTRMATRIX*, float);
    } Axes[] = {{"YaW", Y3DTRMATRIX::RotationY}, {"Pitch", Y3DTRMATRIX::RotationX}, {"ROLL", Y3DTRMATRIX::RotationZ}};
    for (const auto& Axis : Axes)
    {
        // A copy is needed, as the native changes the matrix in place. The bone is not reset
        // between axes, so Before holds the turns of the passes already made.
        const Y3DTRMATRIX Before = Spine->LocalTransform;
        // Cleared before the call, so that the 1 checked afterwards can come from this turn and
        // not from an earlier one.
        Scene.State().NeedsRepose = 0;
        Turn(Axis.Axis, 30.0f);
        Y3DTRMATRIX R;
        // The native takes degrees and the builder radians: 30 * 0.017453292 is about 0.5236.
        Axis.Rotation(&R, 30.0f * 0.017453292f);
        // The new turn stands on the left of the product. With the operands swapped, the result
        // would differ as soon as the bone has a turn about another axis, as it does from the
        // second pass on.
        ExpectSameMatrix(Spine->LocalTransform, R * Before, 1e-6f, Axis.Axis);
        EXPECT_EQ(Scene.State().NeedsRepose, 1) << Axis.Axis;
    }
    const Y3DTRMATRIX Start = Spine->LocalTransform;
    Turn("yaw", 90.0f);
    Turn("yaw", 90.0f);
    const Y3DTRMATRIX Twice = Spine->LocalTransform;
    // Puts the bone back to where the two quarter turns began; otherwise the half turn would come
    // on top of them and the comparison would mean nothing.
    Spine->LocalTransform = Start;
    Turn("yaw", 180.0f);
    // The tolerance is wider than for a single turn, since two products round more than one.
    ExpectSameMatrix(Twice, Spine->LocalTransform, 1e-5f, "90 twice");

    // A world turn of nothing leaves the bone; removing turns asks for a new pose too.
    const Y3DTRMATRIX Kept = Spine->LocalTransform;
    Scene.State().NeedsRepose = 0;
    Scene.Call(D, FScriptAssembler()
                      .Native(ENGINE_NATIVE_AActor_Y3DApplyWorldRotation)
                      .NameConst(FName("Spine"))
                      .RotationConst(0, 0, 0)
                      .EndParms());
    ExpectSameMatrix(Spine->LocalTransform, Kept, 1e-5f, "world turn of nothing");
    // Even a turn that changes nothing sets the flag: the native does not compare the bone before
    // and after.
    EXPECT_EQ(Scene.State().NeedsRepose, 1);
    Scene.State().NeedsRepose = 0;
    Scene.Call(D, FScriptAssembler()
                      .Native(ENGINE_NATIVE_AActor_Y3DRemoveRotation)
                      .NameConst(FName("Spine"))
                      .True()
                      .True()
                      .True()
                      .EndParms());
    EXPECT_EQ(Scene.State().NeedsRepose, 1);
    EXPECT_TRUE(Scene.Warnings.empty());
}

// One attach state per child however often it attaches; a failed point lookup takes back the
// state of this call only (another child's stays); detaching removes the child's state.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, AttachReusesOneStateAndAFailureTakesBackOnlyItsOwn)
{
    FY3DNativeScene Scene;
    AActor* Host = Scene.Dancer;
    AActor* First = Scene.Spawn(Scene.AnimActor, FVector(0, 10, 0));
    AActor* Second = Scene.Spawn(Scene.AnimActor, FVector(0, 20, 0));
    // The child is the caller and the host is a parameter. A null name is passed as None, which
    // stands for the first attach point of the mesh on that side.
    auto Attach = [&](AActor* Child, const char* HostPoint, const char* ChildPoint) {
        Scene.Call(Child, FScriptAssembler()
                              .Native(ENGINE_NATIVE_AActor_Y3DAttach)
                              .ObjectConst(Host)
                              .NameConst(HostPoint ? FName(HostPoint) : FName(NAME_None))
                              .NameConst(ChildPoint ? FName(ChildPoint) : FName(NAME_None))
                              .EndParms());
    };
    // A reference to the host's live list, so the counts below follow each attach and detach
    // without being fetched again.
    const Y3DTARRAY<Y3DATTACHSTATE>& States = Scene.State(Host).AttachStates;
    Attach(First, "fixed", nullptr);
    Attach(First, "Fixed", "Tri");
    // The second call reached the host with the same child, so it rewrote the two point names in
    // the state it found. ASSERT guards the indexing that follows.
    ASSERT_EQ(States.Count, 1);
    EXPECT_STREQ(States[0].ChildName.Text, First->GetName());
    EXPECT_EQ(States[0].ChildState, First->Y3DOurMeshState);
    EXPECT_STREQ(States[0].HostAttachPoint.Text, "Fixed");
    EXPECT_STREQ(States[0].ChildAttachPoint.Text, "Tri");

    // "Hand" is not a point of the host. Second had no state yet, so the one made for this call
    // has to go again.
    Attach(Second, "Hand", nullptr);
    // The wording tells the sides apart: "to point" is a name missing on the host, "from point"
    // one missing on the child. The object named in the message changes with it.
    EXPECT_EQ(Scene.Warnings, std::vector<std::string>{std::string("Y3DAttach: Attach to point Hand doesn't exist on object ") +
                                                       Host->GetName()});
    ASSERT_EQ(States.Count, 1) << "the new state goes, the first child's stays";
    EXPECT_EQ(States[0].ChildState, First->Y3DOurMeshState);
    // The host side resolves through None here, so the failure comes from the child's side and
    // must clean up just the same.
    Attach(Second, nullptr, "Foot");
    EXPECT_EQ(Scene.Warnings, std::vector<std::string>{std::string("Y3DAttach: Attach from point Foot doesn't exist on object ") +
                                                       Second->GetName()});
    Attach(Second, nullptr, nullptr);
    ASSERT_EQ(States.Count, 2);
    EXPECT_STREQ(States[1].HostAttachPoint.Text, "Tri") << "the first point of each mesh";
    EXPECT_STREQ(States[1].ChildAttachPoint.Text, "Tri");
    // Here the lookup fails on a state that existed before. It is removed as well, so a failed
    // attach also ends the child's earlier attachment, and Second's state moves from index 1 to 0.
    Attach(First, "Hand", nullptr);
    ASSERT_EQ(States.Count, 1) << "the reused state goes";
    EXPECT_EQ(States[0].ChildState, Second->Y3DOurMeshState);

    Scene.Call(Second, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DDetach).ObjectConst(Host).EndParms());
    EXPECT_EQ(States.Count, 0);
    EXPECT_TRUE(Scene.Warnings.empty());
}

// The setters keep one record per chain (fresh records start from defaults) and activate the
// library target; a chain only the alternative mesh holds is found. Clearing a chain without
// a record warns and still deactivates its target.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, IkSettersKeepOneRecordPerChain)
{
    FY3DNativeScene Scene;
    AActor* D = Scene.Dancer;
    AActor* Target = Scene.Spawn(Scene.AnimActor, FVector(0, 30, 0));
    UY3DMESHSTATE& State = Scene.State();
    const int32_t Reach = 0;
    // The checks below index the library targets with Reach, so the test stops if the first target
    // belongs to another chain.
    ASSERT_STREQ(State.IKTargets[Reach].ChainName.Text, "Reach");
    // The optional weight is left out, which is why the blend weight is expected to be 0 further
    // down.
    Scene.Call(D, FScriptAssembler()
                      .Native(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition)
                      .NameConst(FName("reach"))
                      .ObjectConst(Target)
                      .VectorConst(1, 2, 3)
                      .EndParms());
    EXPECT_TRUE(Scene.Warnings.empty());
    ASSERT_EQ(State.IkTargetRecords.Count, 1);
    // A reference into the record array, so it shows later changes to the same chain. Use it only
    // until the AltReach call adds a second record, since an array that grows may move its
    // elements.
    const Y3DIKTARVEX& Record = State.IkTargetRecords[0];
    EXPECT_STREQ(Record.ChainName.Text, "reach") << "as the script wrote it";
    EXPECT_EQ(Record.TargetIndex, Reach);
    // The form with a target actor marks the record as relative and keeps both the actor and its
    // name; the Abs form below undoes the three together.
    EXPECT_EQ(Record.Relative, 1);
    EXPECT_EQ(Record.TargetActor, Target);
    EXPECT_STREQ(Record.TargetActorName.Text, Target->GetName());
    EXPECT_EQ(Components(Record.TargetOffset), Components(FVector(1, 2, 3)));
    EXPECT_EQ(Components(Record.TargetRotation), Components(FRotator(0, 0, 0))) << "a fresh record";
    EXPECT_EQ(State.IKTargets[Reach].Active, 1);
    EXPECT_EQ(State.IKTargets[Reach].TargetKind, Y3DIK_Position);
    EXPECT_EQ(State.IKTargets[Reach].BlendWeight, 0.0f) << "no weight given";

    Scene.Call(D, FScriptAssembler()
                      .Native(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientationAbs)
                      .NameConst(FName("Reach"))
                      .RotationConst(10, 20, 30)
                      .FloatConst(0.5f)
                      .EndParms());
    // "Reach" finds the record written as "reach", so the chain is matched without regard to
    // letter case and no second record appears.
    ASSERT_EQ(State.IkTargetRecords.Count, 1) << "one record per chain";
    EXPECT_EQ(Record.Relative, 0);
    EXPECT_EQ(Record.TargetActor, nullptr);
    EXPECT_STREQ(Record.TargetActorName.Text, "");
    EXPECT_EQ(Components(Record.TargetOffset), Components(FVector(1, 2, 3))) << "the other value stays";
    EXPECT_EQ(Components(Record.TargetRotation), Components(FRotator(10, 20, 30)));
    // The chain has one library target with one kind, so the later setter wins, although the
    // record still holds the offset of the earlier one.
    EXPECT_EQ(State.IKTargets[Reach].TargetKind, Y3DIK_Orientation);
    EXPECT_EQ(State.IKTargets[Reach].BlendWeight, 0.5f);

    Scene.Call(D, FScriptAssembler()
                      .Native(ENGINE_NATIVE_AActor_Y3DSetIkTargetPositionAbs)
                      .NameConst(FName("AltReach"))
                      .VectorConst(4, 5, 6)
                      .FloatConst(1.0f)
                      .EndParms());
    EXPECT_TRUE(Scene.Warnings.empty()) << "the alternative mesh's chain";
    ASSERT_EQ(State.IkTargetRecords.Count, 2);
    // TargetIndex leads from the record to the library target. The state's target list therefore
    // covers the chains of the alternative mesh too.
    EXPECT_EQ(State.IKTargets[State.IkTargetRecords[1].TargetIndex].Active, 1);

    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DApplyIKOnBasePose).NameConst(FName("Reach")).False().EndParms());
    EXPECT_EQ(State.IKTargets[Reach].ResetChain, 0);
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DClearIkTarget).NameConst(FName("REACH")).EndParms());
    EXPECT_TRUE(Scene.Warnings.empty());
    EXPECT_EQ(State.IKTargets[Reach].Active, 0);
    // The record that goes is the one for Reach; the one for AltReach remains.
    EXPECT_EQ(State.IkTargetRecords.Count, 1);
    // The target is switched on by hand with no record behind it. The clear that follows can then
    // show that it resets the target even though it reports the chain as not active.
    State.IKTargets[Reach].Active = 1;
    State.IKTargets[Reach].TargetKind = Y3DIK_Orientation;
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DClearIkTarget).NameConst(FName("Reach")).EndParms());
    // Names keep the letters of their first use in the name table.
    EXPECT_EQ(Scene.Warnings,
              std::vector<std::string>{std::string("Y3DClearIkTarget: Ik Chain '") + *FName("Reach") + "' not active."});
    EXPECT_EQ(State.IKTargets[Reach].Active, 0);
    EXPECT_EQ(State.IKTargets[Reach].TargetKind, Y3DIK_Position);
    // An unknown chain gives two messages in this order: the failed name lookup does not end the
    // native, which goes on to look for a record.
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DClearIkTarget).NameConst(FName("Grab")).EndParms());
    EXPECT_EQ(Scene.Warnings, (std::vector<std::string>{"Y3DClearIkTarget: No such Ik chain name.",
                                                        "Y3DClearIkTarget: Ik Chain 'Grab' not active."}));
}

// A traced actor's attach, rotation and IK setter natives write their line after their work and
// after each of their messages too: detail the host's name, the bone or the chain.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, AttachRotationAndIkSettersTraceAfterAMessageToo)
{
    FY3DNativeScene Scene;
    AActor* Child = Scene.Spawn(Scene.AnimActor, FVector(0, 10, 0));
    const std::string Dancer = Scene.Dancer->GetName();
    const std::string Plain = Scene.Plain->GetName();
    // The helpers from here on return finished code instead of running it, so the table below can
    // pair each script with its caller and its expected output.
    auto Attach = [&](AActor* Host, const char* HostPoint, const char* ChildPoint) {
        return FScriptAssembler()
            .Native(ENGINE_NATIVE_AActor_Y3DAttach)
            .ObjectConst(Host)
            .NameConst(HostPoint ? FName(HostPoint) : FName(NAME_None))
            .NameConst(ChildPoint ? FName(ChildPoint) : FName(NAME_None))
            .EndParms();
    };
    auto Detach = [&](AActor* Host) {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_Y3DDetach);
        // A missing host is written as the script's own empty object and not as an object
        // constant. Its trace detail is then "None".
        Host ? Code.ObjectConst(Host) : Code.NoObject();
        return Code.EndParms();
    };
    // Rest adds the parameters after the chain name and before the closing token, as the setters
    // differ just in that part.
    auto Ik = [](int32_t Native, const char* Chain, const std::function<void(FScriptAssembler&)>& Rest) {
        FScriptAssembler Code;
        Code.Native(Native).NameConst(FName(Chain));
        Rest(Code);
        return Code.EndParms();
    };
    auto Rotate = [](const char* Bone, const char* Axis) {
        return FScriptAssembler()
            .Native(ENGINE_NATIVE_AActor_Y3DApplyRotation)
            .NameConst(FName(Bone))
            .NameConst(FName(Axis))
            .FloatConst(90)
            .EndParms();
    };
    auto RotateWorld = [](const char* Bone) {
        return FScriptAssembler()
            .Native(ENGINE_NATIVE_AActor_Y3DApplyWorldRotation)
            .NameConst(FName(Bone))
            .RotationConst(0, 16384, 0)
            .EndParms();
    };
    auto Unrotate = [](const char* Bone) {
        return FScriptAssembler()
            .Native(ENGINE_NATIVE_AActor_Y3DRemoveRotation)
            .NameConst(FName(Bone))
            .True()
            .False()
            .False()
            .EndParms();
    };
    // The six fillers match the parameter lists of the setters: with an actor, with no actor, and
    // without an actor parameter, once for a vector and once for a rotation. None of them gives a
    // weight.
    auto Follow = [&](FScriptAssembler& C) { C.ObjectConst(Scene.Dancer).VectorConst(1, 2, 3); };
    auto Nobody = [](FScriptAssembler& C) { C.NoObject().VectorConst(1, 2, 3); };
    auto Where = [](FScriptAssembler& C) { C.VectorConst(1, 2, 3); };
    auto Turn = [](FScriptAssembler& C) { C.RotationConst(1, 2, 3); };
    auto FollowTurn = [&](FScriptAssembler& C) { C.ObjectConst(Scene.Dancer).RotationConst(1, 2, 3); };
    auto NobodyTurn = [](FScriptAssembler& C) { C.NoObject().RotationConst(1, 2, 3); };
    const struct
    {
        AActor* Caller;
        FScriptAssembler Code;
        // The label and detail without the common prefix. It is compared letter by letter, so the
        // detach label "execY3Detach" has to stay as the native writes it.
        std::string Traced;
        std::string Warning; // none when empty
    } Cases[] = {
        {Child, Attach(Scene.Dancer, nullptr, nullptr), "execY3DAttach (" + Dancer + ")", ""},
        {Child, Attach(Scene.Plain, nullptr, nullptr), "execY3DAttach (" + Plain + ")",
         "Y3DAttach: Actor is not a Y3D mesh"},
        {Scene.Plain, Attach(Scene.Dancer, nullptr, nullptr), "execY3DAttach (" + Dancer + ")",
         "Y3DAttach: Actor is not a Y3D mesh"},
        {Child, Attach(Scene.Dancer, "Hand", nullptr), "execY3DAttach (" + Dancer + ")",
         "Y3DAttach: Attach to point Hand doesn't exist on object " + Dancer},
        {Child, Attach(Scene.Dancer, nullptr, "Foot"), "execY3DAttach (" + Dancer + ")",
         "Y3DAttach: Attach from point Foot doesn't exist on object " + std::string(Child->GetName())},
        {Child, Detach(Scene.Dancer), "execY3Detach (" + Dancer + ")", ""},
        {Child, Detach(Scene.Plain), "execY3Detach (" + Plain + ")", "Y3DDetach: Actor is not a Y3D mesh"},
        {Child, Detach(nullptr), "execY3Detach (None)", "Y3DDetach: Actor is not a Y3D mesh"},
        {Scene.Dancer, Rotate("Spine", "Yaw"), "execY3DApplyRotation (Spine)", ""},
        {Scene.Plain, Rotate("Spine", "Yaw"), "execY3DApplyRotation (Spine)",
         "Y3DApplyRotation: This Actor is not a Y3D mesh"},
        {Scene.Dancer, Rotate("Tail", "Yaw"), "execY3DApplyRotation (Tail)", "Y3DApplyRotation: Bone doesn't exist."},
        {Scene.Dancer, Rotate("Spine", "Twist"), "execY3DApplyRotation (Spine)", "Y3DApplyRotation: Invalid axis."},
        {Scene.Dancer, RotateWorld("Spine"), "execY3DApplyWorldRotation (Spine)", ""},
        {Scene.Plain, RotateWorld("Spine"), "execY3DApplyWorldRotation (Spine)",
         "Y3DApplyWorldRotation: This Actor is not a Y3D mesh"},
        {Scene.Dancer, RotateWorld("Tail"), "execY3DApplyWorldRotation (Tail)",
         "Y3DApplyWorldRotation: Bone doesn't exist."},
        {Scene.Dancer, Unrotate("Spine"), "execY3DRemoveRotation (Spine)", ""},
        {Scene.Plain, Unrotate("Spine"), "execY3DRemoveRotation (Spine)",
         "Y3DRemoveRotation: This Actor is not a Y3D mesh"},
        {Scene.Dancer, Unrotate("Tail"), "execY3DRemoveRotation (Tail)", "Y3DRemoveRotation: Bone doesn't exist."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, "Reach", Follow), "execY3DSetIkTargetPosition (Reach)",
         ""},
        {Scene.Plain, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, "Reach", Follow),
         "execY3DSetIkTargetPosition (Reach)", "Y3DSetIkTargetPosition: Actor is not a Y3D mesh."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, "Grab", Follow), "execY3DSetIkTargetPosition (Grab)",
         "Y3DSetIkTargetPosition: No such Ik chain name."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, "Reach", Nobody), "execY3DSetIkTargetPosition (Reach)",
         "Y3DSetIkTargetPosition: No target actor."},
        {Scene.Plain, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetPositionAbs, "Reach", Where),
         "execY3DSetIkTargetPositionAbs (Reach)", "Y3DSetIkTargetPositionAbs: Actor is not a Y3D mesh."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetPositionAbs, "Grab", Where),
         "execY3DSetIkTargetPositionAbs (Grab)", "Y3DSetIkTargetPositionAbs: No such Ik chain name."},
        {Scene.Plain, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientation, "Reach", FollowTurn),
         "execY3DSetIkTargetOrientation (Reach)", "Y3DSetIkTargetOrientation: Actor is not a Y3D mesh."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientation, "Grab", FollowTurn),
         "execY3DSetIkTargetOrientation (Grab)", "Y3DSetIkTargetOrientation: No such Ik chain name."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientation, "Reach", NobodyTurn),
         "execY3DSetIkTargetOrientation (Reach)", "Y3DSetIkTargetOrientation: No target actor."},
        {Scene.Plain, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientationAbs, "Reach", Turn),
         "execY3DSetIkTargetOrientationAbs (Reach)", "Y3DSetIkTargetOrientationAbs: Actor is not a Y3D mesh."},
        {Child, Ik(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientationAbs, "Grab", Turn),
         "execY3DSetIkTargetOrientationAbs (Grab)", "Y3DSetIkTargetOrientationAbs: No such Ik chain name."},
    };
    // The cases share one scene and run in order. The two failing attaches to Dancer take back the
    // child's state, so the detach after them finds nothing to remove and is still expected to
    // give no message.
    for (const auto& Case : Cases)
    {
        // The flag goes on the calling actor, since its line is the one expected; a host or target
        // passed as a parameter adds none of its own.
        Case.Caller->SetFlags(RF_TraceScript);
        Scene.Call(Case.Caller, Case.Code);
        const std::string Prefix = std::string(Case.Caller->GetName()) + " - " + *Case.Caller->GetStateName() + " - ";
        // The whole list is compared, so a native that returns early after its message without
        // tracing fails, and so does one that traces twice.
        EXPECT_EQ(Scene.Traced, std::vector<std::string>{Prefix + Case.Traced});
        EXPECT_EQ(Scene.Warnings, Case.Warning.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{Case.Warning})
            << Case.Traced;
    }
}

// The state natives: the first link of a spawned state does nothing twice, alternative meshes
// resolve and validate, and the update runs once a no-pause time.
FRESH_ENGINE_TEST(Y3DEngineNativesJoint, StateNativesLinkAndUpdateOncePerTime)
{
    FY3DNativeScene Scene;
    AActor* D = Scene.Dancer;
    // Fixes the scene's times, so that both updates below happen at the same moment.
    Scene.SetTimes(5.0, 5.0);
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DActorInit).EndParms());
    EXPECT_TRUE(Scene.State().bLinked);
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DInitAltMeshes).ObjectConst(Scene.Mesh).EndParms());
    // The native fills in the object behind the first alternative mesh entry, and the later
    // lookups in that mesh depend on it.
    EXPECT_EQ(Scene.Mesh->SkeletalMesh->AltMeshes[0].MeshObject, Scene.AltMesh);
    auto Update = [&](AActor* Other) {
        Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DUpdateAnimationState).ObjectConst(Other).EndParms());
    };
    Update(D);
    EXPECT_EQ(Scene.State().LastUpdateTime, 5.0);
    Scene.State().LastUpdateTime = 5.0;
    // A marker value: an update that ran again could move the group's time away from 0.4.
    Scene.State().GroupStates[0].Time = 0.4f;
    Update(D);
    EXPECT_FLOAT_EQ(Scene.State().GroupStates[0].Time, 0.4f) << "no second update at the same time";
    // Set to something other than 2 first, so that the value checked must come from the native.
    D->AnimType = 0;
    Scene.Call(D, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DSetFullBodyAnimType).IntConst(2).EndParms());
    EXPECT_EQ(D->AnimType, 2);
    EXPECT_TRUE(Scene.Warnings.empty());
}
