// Mesh state objects: their stream, and how spawning, relinking and validation tie them to
// their actor and mesh.
#include <gtest/gtest.h>

#include <cstring>

#include "../../Y3D/Y3DTestArchive.h"
#include "Y3DEngineScene.h"

namespace
{
// A memory archive that also seeks and carries names as their index.
class FStateArchive : public FY3DMemoryArchive
{
public:
    using FY3DMemoryArchive::FY3DMemoryArchive;
    // Moving the position leaves Bytes alone, and nothing here checks the range.
    void Seek(int32_t InPos) override { Pos = InPos; }
    // Saving writes the name's index as one 32-bit word. Loading reads that word to stay in step
    // with the stream, then sets the name to None, so a loaded FName does not carry the saved
    // value.
    FArchive& operator<<(FName& Name) override
    {
        int32_t Index = Name.GetIndex();
        *this << Index;
        if (IsLoading())
            Name = NAME_None;
        return *this;
    }
};

// The copy goes through memcpy because a word in the stream may start at an odd offset. The caller
// must make sure that four bytes remain from Offset on.
int32_t WordAt(const FBytes& Bytes, size_t Offset)
{
    int32_t Word = 0;
    std::memcpy(&Word, Bytes.data() + Offset, 4);
    return Word;
}

// Tries each byte offset, since the tag follows data of varying length and need not be aligned.
// Without a match the result is the size of the stream, so callers can detect a missing tag.
// Writing the bound as i + 4 <= size also keeps a stream under four bytes from wrapping the
// unsigned arithmetic.
size_t TagOffset(const FBytes& Bytes)
{
    for (size_t i = 0; i + 4 <= Bytes.size(); i++)
        if (WordAt(Bytes, i) == UY3DMESHSTATE::STREAM_TAG)
            return i;
    return Bytes.size();
}

// The state lives in the transient package rather than under an actor, so the stream tests work on
// it without a scene or a link.
UY3DMESHSTATE* NewState(const char* Name)
{
    return static_cast<UY3DMESHSTATE*>(KeepForTest(UObject::ConstructObject(UY3DMESHSTATE::StaticClass(),
        UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError)));
}

FBytes Saved(UY3DMESHSTATE* State)
{
    FStateArchive Writer;
    State->Serialize(Writer);
    return Writer.Bytes;
}

// Each component of the offset and rotation differs, so a round trip that swapped two of them
// would show.
Y3DIKTARVEX Record(const char* Chain, const char* Actor, int32_t Relative = 0)
{
    Y3DIKTARVEX Result;
    Result.ChainName = Chain;
    Result.TargetActorName = Actor;
    Result.Relative = Relative;
    Result.TargetOffset = FVector(1, 2, 3);
    Result.TargetRotation = FRotator(100, 200, 300);
    return Result;
}

// Names the animation but leaves AnimIndex at its default; the relink test depends on the index
// being found from the name.
Y3DANIMGROUPSTATE Group(const char* Name, const char* Anim, float Time)
{
    Y3DANIMGROUPSTATE Result;
    Result.GroupName = Name;
    Result.AnimName = Anim;
    Result.Time = Time;
    Result.PlayMode = Y3DPLAY_Loop;
    Result.AnimType = Y3DANIM_Skeletal;
    return Result;
}
} // namespace

// Round trip through the tagged format: save, check the words after the tag, load into a second
// state, then save that one and compare bytes.
FRESH_ENGINE_TEST(Y3DEngineStream, SavedStatesCarryTheTagVersionsAndRecords)
{
    UY3DMESHSTATE* State = NewState("Saved");
    State->MeshName = "AnimFixture";
    State->GroupStates.Add(Group("FullBody", "Wave", 0.5f));
    State->GroupStates.Add(Group("Arms", "Wave", 0.25f));
    State->FinishAnimGroup = 1;
    State->LastAnimSequence = 7;
    Y3DIKTARVEX Kept = Record("Reach", "Somebody", 1);
    // A kind of 9 is put in so that the value 1 found after loading shows the kind was not simply
    // carried through.
    Kept.RecordKind = 9;
    State->IkTargetRecords.Add(Kept);
    // Whatever the state was loaded with, a save writes the current words.
    State->StateVersion = 1;
    const FBytes Bytes = Saved(State);
    const size_t Tag = TagOffset(Bytes);
    // The last word looked at covers Tag + 8 to Tag + 11. With no tag in the stream, Tag equals
    // the size and the test stops here instead of reading past the end.
    ASSERT_LT(Tag + 12, Bytes.size());
    EXPECT_EQ(WordAt(Bytes, Tag + 4), 2);
    EXPECT_EQ(WordAt(Bytes, Tag + 8), Y3D_NEWEST_VERSION);

    FStateArchive Reader(Bytes);
    // Starts the reader at another data version, so the check after loading proves that the
    // version came from the stream.
    Reader.SetY3DVersion(3);
    UY3DMESHSTATE* Loaded = NewState("Loaded");
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(Reader.GetY3DVersion(), Y3D_NEWEST_VERSION);
    // Ending exactly at the last byte shows that reader and writer agree on the length of each
    // field.
    EXPECT_EQ(Reader.Pos, static_cast<int32_t>(Bytes.size()));
    EXPECT_EQ(Loaded->StateVersion, 2);
    EXPECT_STREQ(Loaded->MeshName.Text, "AnimFixture");
    EXPECT_EQ(Loaded->FinishAnimGroup, 1);
    EXPECT_EQ(Loaded->LastAnimSequence, 7);
    ASSERT_EQ(Loaded->IkTargetRecords.Count, 1);
    const Y3DIKTARVEX& R = Loaded->IkTargetRecords[0];
    EXPECT_EQ(R.RecordKind, 1);
    EXPECT_STREQ(R.ChainName.Text, "Reach");
    EXPECT_STREQ(R.TargetActorName.Text, "Somebody");
    EXPECT_EQ(R.Relative, 1);
    EXPECT_EQ(XYZ(R.TargetOffset), XYZ(FVector(1, 2, 3)));
    EXPECT_EQ(R.TargetRotation.Pitch, 100);
    EXPECT_EQ(R.TargetRotation.Yaw, 200);
    EXPECT_EQ(R.TargetRotation.Roll, 300);
    ASSERT_EQ(Loaded->GroupStates.Count, 2);
    EXPECT_STREQ(Loaded->GroupStates[1].AnimName.Text, "Wave");
    EXPECT_EQ(Loaded->GroupStates[1].Time, 0.25f);
    // Saved again, the bytes are the same.
    EXPECT_EQ(Saved(Loaded), Bytes);
}

// Builds an old stream by hand, by cutting a new one at its tag and appending the older layout.
// Loading must recognise the absent tag and set both versions itself.
FRESH_ENGINE_TEST(Y3DEngineStream, AnUntaggedStreamIsVersionOneAtDataVersionEleven)
{
    UY3DMESHSTATE* Old = NewState("Old");
    Old->GroupStates.Add(Group("FullBody", "Wave", 0.75f));
    const FBytes Full = Saved(Old);
    // Before the tag: the object's own part, then a name and the library part at version 11.
    FBytes Bytes(Full.begin(), Full.begin() + TagOffset(Full));
    // Written as a 32-bit index because that is how FStateArchive reads a name. The loader
    // consumes it without keeping it: MeshName ends up empty.
    PutInt32(Bytes, FName("Dropped").GetIndex());
    FStateArchive Library;
    Library.SetY3DVersion(11);
    // The cast picks the library's own operator for the base part, which leaves out the object's
    // fields and the tag.
    Library << static_cast<Y3DMESHSTATE&>(*Old);
    Bytes.insert(Bytes.end(), Library.Bytes.begin(), Library.Bytes.end());

    FStateArchive Reader(Bytes);
    UY3DMESHSTATE* Loaded = NewState("Loaded");
    // A value set beforehand shows that loading clears the name rather than leaving it untouched.
    Loaded->MeshName = "Stale";
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(Reader.Pos, static_cast<int32_t>(Bytes.size()));
    EXPECT_EQ(Loaded->StateVersion, 1);
    EXPECT_EQ(Reader.GetY3DVersion(), 11);
    EXPECT_STREQ(Loaded->MeshName.Text, "");
    ASSERT_EQ(Loaded->GroupStates.Count, 1);
    EXPECT_EQ(Loaded->GroupStates[0].Time, 0.75f);
}

// Overwrites one word at a time in a good stream. A bad record count must put the archive in
// error, while a bad finish group is replaced by 0 and loading goes on.
FRESH_ENGINE_TEST(Y3DEngineStream, DamagedCountsAndGroupIndicesAreRefused)
{
    UY3DMESHSTATE* State = NewState("Saved");
    State->GroupStates.Add(Group("FullBody", "Wave", 0.0f));
    State->FinishAnimGroup = 0;
    State->IkTargetRecords.Add(Record("Reach", ""));
    const FBytes Bytes = Saved(State);
    const size_t Tag = TagOffset(Bytes);
    // Tag, version, data version, mesh name (2), finish group, then the record count.
    const size_t FinishAt = Tag + 12 + 2, CountAt = FinishAt + 4;
    // The finish group therefore sits at Tag + 14 and the record count at Tag + 18.
    struct FCase
    {
        const char* What;
        size_t Offset;
        int32_t Value;
        bool bError;
    };
    for (const FCase& Case : {FCase{"a record count beyond the bytes", CountAt, 0x10000000, true},
             FCase{"a negative record count", CountAt, -1, true},
             FCase{"a finish group past the groups", FinishAt, 5, false},
             FCase{"a negative finish group", FinishAt, -3, false}})
    {
        // Each case damages a fresh copy, so one case's bad word does not reach the next.
        FBytes Damaged = Bytes;
        std::memcpy(Damaged.data() + Case.Offset, &Case.Value, 4);
        FStateArchive Reader(Damaged);
        UY3DMESHSTATE* Loaded = NewState("Damaged");
        Loaded->Serialize(Reader);
        EXPECT_EQ(Reader.IsError() != 0, Case.bError) << Case.What;
        // The good stream holds one record, so a larger count would mean the damaged number had
        // been used to size the array.
        EXPECT_LE(Loaded->IkTargetRecords.Count, 1) << Case.What;
        // The state has one group, which makes 0 the sole valid index; 5 and -3 both come back as
        // 0. In the two count cases this word is undamaged.
        EXPECT_EQ(Loaded->FinishAnimGroup, 0) << Case.What;
    }
}

// Checks what a spawn leaves behind: a state owned by the actor, linked to its mesh and posed,
// with groups and IK targets built from the mesh data.
FRESH_ENGINE_TEST(Y3DEngineLink, SpawningLinksAndPosesTheStateOnce)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    ASSERT_NE(Actor, nullptr);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    ASSERT_NE(State, nullptr);
    EXPECT_EQ(State->GetOuter(), Actor);
    EXPECT_TRUE(State->bLinked);
    EXPECT_EQ(State->ActorOwner, Actor);
    EXPECT_STREQ(State->MeshName.Text, "AnimFixture");
    EXPECT_STREQ(State->OwnerName.Text, Actor->GetName());
    EXPECT_EQ(State->Mesh, Scene.Mesh->SkeletalMesh);
    ASSERT_EQ(State->GroupStates.Count, 2);
    const Y3DANIMGROUPSTATE& FullBody = State->GroupStates[0];
    EXPECT_STREQ(FullBody.AnimName.Text, "Wave");
    EXPECT_EQ(FullBody.AnimIndex, 0);
    EXPECT_EQ(FullBody.AnimType, Y3DANIM_Skeletal);
    EXPECT_STREQ(State->GroupStates[1].GroupName.Text, "Arms");
    // The own chain, then the alternative mesh's, each with its mesh.
    ASSERT_EQ(State->IKTargets.Count, 2);
    EXPECT_STREQ(State->IKTargets[0].ChainName.Text, "Reach");
    EXPECT_EQ(State->IKTargets[0].ChainMesh, Scene.Mesh->SkeletalMesh);
    EXPECT_STREQ(State->IKTargets[1].ChainName.Text, "AltReach");
    EXPECT_EQ(State->IKTargets[1].ChainMesh, Scene.AltMesh->SkeletalMesh);
    // ChainIndex counts within the chain's own mesh: this target is second in the state's list but
    // first in the alternative mesh.
    EXPECT_EQ(State->IKTargets[1].ChainIndex, 0);
    // Linking also stores the mesh object found by name in the mesh data itself, which is shared
    // by the actors showing that mesh.
    EXPECT_EQ(Scene.Mesh->SkeletalMesh->AltMeshes[0].MeshObject, Scene.AltMesh);
    EXPECT_EQ(State->PosedVerts.Count, 0);
    EXPECT_LE(State->Bounds.Min.x, State->Bounds.Max.x);
    EXPECT_EQ(State->SweptBounds.Min, State->Bounds.Min);
    EXPECT_EQ(State->FxVerts.Count, 3);

    // A second init of a linked state changes nothing.
    State->GroupStates[0].Time = 0.4f;
    // Were the state linked again, this name would differ from the actor's mesh, bringing warnings
    // and a rewrite. Its survival shows that init returned early.
    State->MeshName = "Elsewhere";
    Y3DActorInit(Actor);
    EXPECT_EQ(State->GroupStates[0].Time, 0.4f);
    EXPECT_STREQ(State->MeshName.Text, "Elsewhere");
    EXPECT_TRUE(Scene.Warnings.Lines.empty());
}

// Fills a state with a mix of entries that still resolve and entries that do not, relinks it, and
// checks which survive and in what order.
FRESH_ENGINE_TEST(Y3DEngineLink, RelinkKeepsWhatStillNamesTheMesh)
{
    FY3DScene Scene;
    AActor* Host = Scene.Spawn(Scene.AnimActor);
    AActor* Child = Scene.Spawn(Scene.AnimActor);
    AActor* Follower = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Host->Y3DOurMeshState;
    // As a load leaves a state saved for an older mesh.
    State->GroupStates.Empty();
    // The groups are added out of order on purpose. After the relink they follow the mesh,
    // FullBody then Arms, with the extra Skin group kept behind them.
    State->GroupStates.Add(Group("Arms", "wave", 0.3f)); // found without regard to case
    State->GroupStates[0].InheritBoneName = "Spine";
    State->GroupStates.Add(Group("FullBody", "Gone", 0.6f)); // an animation nowhere
    State->GroupStates.Add(Group("Skin", "Smile", 0.2f)); // past the mesh's groups
    State->IKTargets.Empty();
    Y3DIKTARGET Old;
    Old.ChainName = "AltReach";
    Old.Active = 1;
    Old.ResetChain = 0;
    Old.TargetKind = Y3DIK_Orientation;
    Old.Target = Y3DFixture::Translation(1, 2, 3);
    Old.BlendWeight = 0.5f;
    // Unlike the other settings of this target, the node pointer is not carried over; the relinked
    // target has a null BaseNode.
    Old.BaseNode = &State->RootNode;
    State->IKTargets.Add(Old);
    const auto Attach = [](const char* ChildName, const char* ChildPoint, const char* HostPoint) {
        Y3DATTACHSTATE Result;
        Result.ChildName = ChildName;
        Result.ChildAttachPoint = ChildPoint;
        Result.HostAttachPoint = HostPoint;
        return Result;
    };
    State->AttachStates.Empty();
    // Of these four, the second alone survives. The others fail on an unknown child, a missing
    // child point and a host point that differs in case.
    State->AttachStates.Add(Attach("Nobody", "Tri", "Fixed"));
    State->AttachStates.Add(Attach(Child->GetName(), "Tri", "Fixed"));
    State->AttachStates.Add(Attach(Child->GetName(), "Missing", "Fixed"));
    State->AttachStates.Add(Attach(Child->GetName(), "Tri", "tri")); // names match with case
    // This record goes because no mesh has its chain, and the next because its actor cannot be
    // found. The remaining two stay in their order.
    State->IkTargetRecords.Add(Record("Gone", ""));
    State->IkTargetRecords.Add(Record("AltReach", "Nobody", 1));
    State->IkTargetRecords.Add(Record("AltReach", Follower->GetName(), 1));
    State->IkTargetRecords.Add(Record("Reach", ""));
    // Index 2 fits the state's three groups but not the mesh's two, and the relink sets it back to
    // 0.
    State->FinishAnimGroup = 2;

    Y3DRelinkMeshState(Host);

    ASSERT_EQ(State->GroupStates.Count, 3);
    EXPECT_STREQ(State->GroupStates[0].GroupName.Text, "FullBody");
    EXPECT_STREQ(State->GroupStates[0].AnimName.Text, "Wave"); // the initial pose's animation
    const Y3DANIMGROUPSTATE& Arms = State->GroupStates[1];
    EXPECT_STREQ(Arms.GroupName.Text, "Arms");
    EXPECT_EQ(Arms.AnimIndex, Y3DFixture::Wave);
    EXPECT_EQ(Arms.AnimSource, 0);
    EXPECT_EQ(Arms.Time, 0.3f);
    // The bone name is resolved to a node in this state's own tree.
    EXPECT_EQ(Arms.InheritNode, State->RootNode.Find("Spine"));
    EXPECT_STREQ(State->GroupStates[2].GroupName.Text, "Skin");
    EXPECT_EQ(State->GroupStates[2].Time, 0.2f);
    ASSERT_EQ(State->IKTargets.Count, 2);
    const Y3DIKTARGET& Kept = State->IKTargets[1];
    EXPECT_EQ(Kept.ChainMesh, Scene.AltMesh->SkeletalMesh);
    EXPECT_EQ(Kept.Active, 1);
    EXPECT_EQ(Kept.ResetChain, 0);
    EXPECT_EQ(Kept.TargetKind, Y3DIK_Orientation);
    EXPECT_EQ(Kept.Target.T, (Y3DVECT3{1, 2, 3}));
    EXPECT_EQ(Kept.BlendWeight, 0.5f);
    EXPECT_EQ(Kept.BaseNode, nullptr);
    EXPECT_EQ(State->IKTargets[0].Active, 0);
    ASSERT_EQ(State->AttachStates.Count, 1);
    EXPECT_EQ(State->AttachStates[0].ChildState, static_cast<Y3DMESHSTATE*>(Child->Y3DOurMeshState));
    ASSERT_EQ(State->IkTargetRecords.Count, 2);
    EXPECT_EQ(State->IkTargetRecords[0].TargetActor, Follower);
    // TargetIndex is the position in IKTargets, where AltReach is second and Reach first.
    EXPECT_EQ(State->IkTargetRecords[0].TargetIndex, 1);
    EXPECT_EQ(State->IkTargetRecords[1].TargetActor, nullptr);
    EXPECT_EQ(State->IkTargetRecords[1].TargetIndex, 0);
    EXPECT_EQ(State->FinishAnimGroup, 0);
    EXPECT_TRUE(Scene.Warnings.Lines.empty());
}

// A differing mesh name discards the saved records, while a differing owner name gives a warning
// and keeps them. In each case both names are then rewritten to match the actor.
FRESH_ENGINE_TEST(Y3DEngineLink, AStateOfAnotherMeshIsClearedOneOfAnotherActorOnlyWarns)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    const std::string Name = Actor->GetName();
    struct FCase
    {
        const char* MeshName;
        const char* OwnerName;
        std::vector<std::string> Lines;
        int32_t RecordsLeft;
    };
    // The mesh warning quotes the qualified name and the owner warning the plain one.
    for (const FCase& Case : std::vector<FCase>{
             {"OtherMesh", "", {"MeshState for '" + std::string(Actor->GetQualifiedName()) +
                                   "' was initialised for a different Mesh than the one currently being referenced.",
                                   "This actor may have been switched to use a different Mesh or the name of the "
                                   "Mesh changed.", "Clearing all serialized info in this MeshState."}, 0},
             {"AnimFixture", "Someone", {"MeshState for '" + Name + "' was initialised for a different named actor "
                                         "than the one currently being referenced.", "This should not happen."}, 1},
             {"", "", {}, 1}})
    {
        // The recorder and the state are shared by all cases, so the lines, the record and both
        // names are set up again each time.
        Scene.Warnings.Lines.clear();
        State->IkTargetRecords.Empty();
        State->IkTargetRecords.Add(Record("Reach", ""));
        State->MeshName = Case.MeshName;
        State->OwnerName = Case.OwnerName;
        Y3DRelinkMeshState(Actor);
        EXPECT_EQ(Scene.Warnings.Lines, Case.Lines) << Case.MeshName;
        EXPECT_EQ(State->IkTargetRecords.Count, Case.RecordsLeft) << Case.MeshName;
        EXPECT_STREQ(State->OwnerName.Text, Name.c_str());
        EXPECT_STREQ(State->MeshName.Text, "AnimFixture");
        EXPECT_EQ(State->ActorOwner, Actor);
    }
}

// Validation compares the state with the actor's present mesh, and rebuilds the state in place
// when they differ.
FRESH_ENGINE_TEST(Y3DEngineLink, ValidationRebuildsForASwappedMeshAndKeepsTheCallback)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    // A rebuild would reset this time, so finding 0.5 again shows that nothing was done.
    State->GroupStates[1].Time = 0.5f;
    // The same mesh: nothing to do.
    Y3DValidateMeshState(Actor);
    EXPECT_EQ(State->GroupStates[1].Time, 0.5f);

    Actor->Mesh = Scene.AltMesh;
    // Marks a pose as present, so the check below shows that a rebuild drops the pose of the
    // former mesh.
    State->bHasPose = 1;
    Y3DValidateMeshState(Actor);
    // The same object is reused, so pointers to the state held elsewhere stay valid across a mesh
    // swap.
    EXPECT_EQ(Actor->Y3DOurMeshState, State);
    EXPECT_STREQ(State->MeshName.Text, "AltMesh");
    EXPECT_EQ(State->Mesh, Scene.AltMesh->SkeletalMesh);
    EXPECT_EQ(State->bHasPose, 0);
    EXPECT_EQ(State->GroupStates.Count, 1);
    EXPECT_STREQ(State->OwnerName.Text, Actor->GetName());
    EXPECT_EQ(State->AnimEndCallback, &Y3DAnimEndCallback);

    // A state that validation had to make has no owner until a relink.
    AActor* Bare = Scene.Spawn(Scene.AnimActor);
    Bare->Y3DOurMeshState = nullptr;
    Y3DValidateMeshState(Bare);
    ASSERT_NE(Bare->Y3DOurMeshState, nullptr);
    EXPECT_EQ(Bare->Y3DOurMeshState->ActorOwner, nullptr);
    EXPECT_EQ(Bare->Y3DOurMeshState->GetOuter(), Bare);
}

// The name is spoiled after a successful spawn, so the relink must look the mesh up again rather
// than rely on the earlier link.
FRESH_ENGINE_TEST(Y3DEngineLink, AnAlternativeMeshThatIsMissingIsAnError)
{
    FY3DScene Scene;
    AActor* Actor = Scene.Spawn(Scene.AnimActor);
    Scene.Mesh->SkeletalMesh->AltMeshes[0].Name = "NoSuchMesh";
    std::string Error;
    try
    {
        Y3DRelinkMeshState(Actor);
    }
    catch (const char* Text)
    {
        // The error is thrown as plain text. If nothing is thrown, Error stays empty and the
        // comparison below fails.
        Error = Text;
    }
    EXPECT_EQ(Error, "ERROR - Couldn't find AltMesh 'NoSuchMesh', or mesh is not a Y3DMesh.");
}

// Takes a mesh with no animations, then with no groups, through spawn, update, mesh swaps and
// skinning.
FRESH_ENGINE_TEST(Y3DEngineLink, AMeshWithoutAnimationsOrGroupsLinksAndPoses)
{
    FY3DScene Scene;
    Y3DMESH& Data = *Scene.Mesh->SkeletalMesh;
    double Time = 1.0;
    // Both passes edit the same mesh data and nothing is restored, so the second runs without
    // animations as well as without groups.
    for (const char* Lacking : {"animations", "groups"})
    {
        if (std::strcmp(Lacking, "animations") == 0)
            Data.AnimInfos.Empty();
        else
            Data.Groups.Empty();
        AActor* Actor = Scene.Spawn(Scene.AnimActor);
        ASSERT_NE(Actor, nullptr) << Lacking;
        UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
        EXPECT_TRUE(State->bLinked) << Lacking;
        EXPECT_EQ(State->GroupStates.Count, Data.Groups.Count) << Lacking;
        Scene.SetTimes(Time, Time);
        // The clocks move on between passes, so the second update does not run at the first one's
        // time.
        Time += 1.0;
        Y3DUpdateAnimationState(Actor);
        // Going to the other mesh and back makes validation rebuild twice, the second time for the
        // mesh that lacks data.
        Actor->Mesh = Scene.AltMesh;
        Y3DValidateMeshState(Actor);
        Actor->Mesh = Scene.Mesh;
        Y3DValidateMeshState(Actor);
        // All 12 vertices must still come out, even with nothing to animate them.
        EXPECT_EQ(Scene.WorldVerts(Actor).size(), 12u) << Lacking;
    }
}
