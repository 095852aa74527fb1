// The traced shadows' bookkeeping without a device: the frame's light records, the instance list
// with its custom indices and masks, the mesh cache, the top level's capacity, the scratch
// slices, the masks table and the surface and mesh records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Trace/VoTraceTables.h"

namespace
{
// Stand-in actors: the bookkeeping only tells actors apart by address.
AActor* ActorAt(uintptr_t Slot)
{
    // Zeroed storage in which no actor is ever constructed, so the pointers may be compared but
    // not used to reach an actor's members. Being static, a slot has the same address on every
    // call. Slots run from 0 to 9.
    alignas(AActor) static uint8_t Blocks[10][sizeof(AActor)] = {};
    return reinterpret_cast<AActor*>(Blocks[Slot]);
}

// Adds Count triangles that all use the same three vertices: two of them from First 0 give 0, 1,
// 2, 0, 1, 2. The tests count triangles and compare indices, so the shape doesn't matter.
void AddTriangles(TArray<int32_t>& Indices, int32_t Count, int32_t First = 0)
{
    for (int32_t i = 0; i < Count * 3; i++)
        Indices.AddItem(First + i % 3);
}

// Keeps the two arrays in step, three indices in Masked for each record in MaskedTris. The mask
// number is the triangle's position within this call.
void AddMaskedTriangles(FTraceGeometry& Geometry, int32_t Count)
{
    AddTriangles(Geometry.Masked, Count);
    for (int32_t i = 0; i < Count; i++)
    {
        FTraceMaskedTriangle Tri;
        Tri.Mask = i;
        Geometry.MaskedTris.AddItem(Tri);
    }
}

// Appends a mover whose index is its position in Movers, not its Slot: the tests' first mover has
// slot 1 and index 0. A Shown of 0 makes a hidden one, which keeps its place in the array.
FTraceMover& AddMover(FTracedScene& Scene, uintptr_t Slot, int32_t Opaque, int32_t Masked, int32_t Shown)
{
    FTraceMover& Mover = Scene.Movers(Scene.Movers.AddZeroed());
    Mover.Actor = reinterpret_cast<AMover*>(ActorAt(Slot));
    AddTriangles(Mover.Geometry.Opaque, Opaque);
    AddMaskedTriangles(Mover.Geometry, Masked);
    Mover.Shown = Shown;
    return Mover;
}

// Appends one drawn mesh whose triangles lie in the geometry shared by all meshes. Group is what
// its custom index is made from, so two calls with the same group stand for one actor drawn twice.
void AddMesh(FTracedScene& Scene, uintptr_t Slot, int32_t Group, int32_t Opaque, int32_t Masked)
{
    FTraceMeshInstance Mesh;
    Mesh.Actor = ActorAt(Slot);
    Mesh.Group = Group;
    Mesh.FirstVertex = 0;
    Mesh.NumVertices = 3;
    // The start of each range is read before the triangles are added; afterwards it would point
    // past them.
    Mesh.FirstOpaque = Scene.MeshGeometry.NumOpaque();
    Mesh.NumOpaque = Opaque;
    Mesh.FirstMasked = Scene.MeshGeometry.NumMasked();
    Mesh.NumMasked = Masked;
    AddTriangles(Scene.MeshGeometry.Opaque, Opaque);
    AddMaskedTriangles(Scene.MeshGeometry, Masked);
    Scene.Meshes.AddItem(Mesh);
}

// A light with fixed values that the tests can expect back in the record. Its red of 0.5 and blue
// of 1 make a scaled colour easy to work out.
FTraceLightInfo LightOf(AActor* Actor, uint8_t Effect = 0)
{
    FTraceLightInfo Light;
    Light.Actor = Actor;
    Light.Location = FVector(1, 2, 3);
    Light.Direction = FVector(0, 0, -1);
    Light.Color = FPlane(0.5f, 0.25f, 1.0f, 0.0f);
    Light.Radius = 300.0f;
    Light.Effect = Effect;
    return Light;
}

// One flag per mover, all set: every mover has its structure. A test clears a flag for a mover
// that has none yet.
TArray<uint8_t> AllBuilt(const FTracedScene& Scene)
{
    TArray<uint8_t> Built;
    for (int32_t i = 0; i < Scene.Movers.Num(); i++)
        Built.AddItem(1);
    return Built;
}
}

// Checks the values MakeTraceLight works out rather than copies: the colour's scale by effect, the
// cone term and the motion flag.
TEST(VulkanTraceTables, LightColourDirectionAndMotion)
{
    struct FCase
    {
        uint8_t Effect, Cone, Motion;
        // Scale is the dimming expected for the effect, so effect 2 turns the red of 0.5 into
        // 0.45. ConeTerm follows 1 - Cone / 256: 64 gives 0.75, 128 gives 0.5, and 255 still
        // leaves 1/256.
        float Scale, ConeTerm;
        // Set for motion 2 alone; motion 1 expects 0, so the flag isn't simply "motion is not
        // zero".
        uint32_t Moves;
    } Cases[] = {
        {0, 0, 0, 1.0f, 1.0f, 0}, {1, 64, 1, 0.975f, 0.75f, 0}, {2, 128, 2, 0.9f, 0.5f, 1},
        {3, 255, 0, 0.8f, 1.0f / 256.0f, 0}, {4, 0, 2, 1.0f, 1.0f, 1},
    };
    for (const FCase& Case : Cases)
    {
        FTraceLightInfo Light = LightOf(nullptr, Case.Effect);
        Light.Cone = Case.Cone;
        Light.Motion = Case.Motion;
        Light.Phase = 1.5f;
        const FTraceLight Record = MakeTraceLight(Light, TraceKind::None, nullptr);
        EXPECT_FLOAT_EQ(Record.Color[0], 0.5f * Case.Scale) << int(Case.Effect);
        EXPECT_FLOAT_EQ(Record.Color[2], 1.0f * Case.Scale) << int(Case.Effect);
        EXPECT_EQ(Record.Color[3], 0.0f);
        EXPECT_FLOAT_EQ(Record.Direction[3], Case.ConeTerm) << int(Case.Cone);
        EXPECT_EQ(Record.Moves, Case.Moves);
        EXPECT_EQ(Record.Effect, Case.Effect);
        EXPECT_EQ(Record.Location[3], 300.0f);
        EXPECT_EQ(Record.Phase, 1.5f);
    }
}

// Fills the same light twice, first with Rooms empty and then with one room for it. An empty Rooms
// has to leave the record's room fields zero.
TEST(VulkanTraceTables, LightRoomsOnlyWithSoftShadows)
{
    FTracedScene Scene;
    Scene.Lights.AddItem(LightOf(nullptr));
    std::vector<FTraceLight> Out(1);
    FillTraceLights(Scene, Out.data());
    for (int32_t k = 0; k < 4; k++)
        EXPECT_EQ(Out[0].RoomLo[k] + Out[0].RoomHi[k], 0.0f) << "no rooms without soft shadows";

    // The six distances become 1, 3, 5, 7, 9 and 11. The first three are expected in RoomLo and
    // the last three in RoomHi, so swapped or shifted sides show.
    FTraceRoom& Room = Scene.Rooms(Scene.Rooms.AddZeroed());
    for (int32_t Side = 0; Side < 6; Side++)
        Room.Free[Side] = 2.0f * Side + 1.0f;
    FillTraceLights(Scene, Out.data());
    const float Lo[4] = {1, 3, 5, 24}, Hi[4] = {7, 9, 11, 0};
    for (int32_t k = 0; k < 4; k++)
    {
        EXPECT_EQ(Out[0].RoomLo[k], Lo[k]);
        EXPECT_EQ(Out[0].RoomHi[k], Hi[k]);
    }
}

// A light must not be shadowed by the actor it belongs to, so its record names the custom index to
// ignore. FillTraceLights finds it by looking for the light's actor among the movers and meshes.
TEST(VulkanTraceTables, LightIgnoresItsOwnActor)
{
    FTracedScene Scene;
    AddMover(Scene, 1, 2, 0, 1);
    AddMover(Scene, 2, 2, 0, 0); // hidden
    AddMover(Scene, 3, 2, 0, 1);
    AddMesh(Scene, 4, 5, 1, 0);
    struct FCase
    {
        uintptr_t Slot;
        // Slot 3 is the third mover and gets 0x100002, because the hidden one before it still
        // counts. Slot 2 is hidden and has nothing to ignore. The mesh in slot 4 goes by its
        // group, 5, and slot 9 belongs to no mover or mesh.
        uint32_t Ignore;
    } Cases[] = {{1, 0x100000}, {2, 0xFFFFFFFF}, {3, 0x100002}, {4, 0x200005}, {9, 0xFFFFFFFF}};
    for (const FCase& Case : Cases)
        Scene.Lights.AddItem(LightOf(ActorAt(Case.Slot)));
    Scene.Lights.AddItem(LightOf(nullptr));
    std::vector<FTraceLight> Out(Scene.Lights.Num());
    FillTraceLights(Scene, Out.data());
    for (size_t i = 0; i < std::size(Cases); i++)
        EXPECT_EQ(Out[i].Ignore, Cases[i].Ignore) << "actor slot " << Cases[i].Slot;
    EXPECT_EQ(Out.back().Ignore, 0xFFFFFFFFu) << "a light without an actor";
}

// Checks the order and every field of the planned instances: the level first, then the movers,
// then the meshes, with hidden and unbuilt movers left out.
TEST(VulkanTraceTables, InstanceOrderMasksAndGeometry)
{
    // What one planned instance should hold. Geometry is the place of the masked triangles inside
    // the instance's own structure: 1 when opaque ones come before them, 0 when they are alone,
    // all ones when there are none. NumTris counts the masked triangles only.
    struct FExpected
    {
        ETraceSource Source;
        int32_t Index;
        uint32_t CustomIndex;
        uint8_t Mask;
        uint32_t Geometry;
        int32_t NumTris;
    };
    struct FCase
    {
        const char* Name;
        int32_t LevelOpaque, LevelMasked;
        std::vector<FExpected> Expected;
    };
    // Movers and meshes follow the level's instances alike.
    const std::vector<FExpected> Rest = {
        {ETraceSource::Mover, 0, 0x100000, 0x02, 0xFFFFFFFF, 0}, {ETraceSource::Mover, 2, 0x100002, 0x02, 1, 3},
        {ETraceSource::Mover, 3, 0x100003, 0x02, 0, 1},          {ETraceSource::Mesh, 0, 0x200007, 0x04, 1, 2},
        {ETraceSource::Mesh, 1, 0x200007, 0x04, 0xFFFFFFFF, 0},  {ETraceSource::Mesh, 2, 0x200009, 0x04, 0, 1}};
    // Without opaque triangles the level's first instance is missing, but the masked one keeps
    // custom index 1: the number tells the part of the level, not the position in the list.
    FCase Cases[] = {
        {"opaque and masked level", 4, 2,
         {{ETraceSource::LevelOpaque, 0, 0, 0x01, 0xFFFFFFFF, 0}, {ETraceSource::LevelMasked, 0, 1, 0x08, 0, 2}}},
        {"masked level only", 0, 3, {{ETraceSource::LevelMasked, 0, 1, 0x08, 0, 3}}},
    };
    // Both cases end in the same movers and meshes, so a change in the level's part must not
    // disturb them.
    for (FCase& Case : Cases)
        Case.Expected.insert(Case.Expected.end(), Rest.begin(), Rest.end());
    for (const FCase& Case : Cases)
    {
        FTracedScene Scene;
        AddTriangles(Scene.LevelGeometry.Opaque, Case.LevelOpaque);
        AddMaskedTriangles(Scene.LevelGeometry, Case.LevelMasked);
        AddMover(Scene, 1, 1, 0, 1);
        AddMover(Scene, 2, 1, 0, 0); // hidden
        // Stands between two shown movers to prove that the indices aren't closed up: the next one
        // is still 0x100002.
        AddMover(Scene, 3, 2, 3, 1);
        AddMover(Scene, 4, 0, 1, 1);
        AddMover(Scene, 5, 1, 0, 1); // no structure yet
        // This mesh and the next are one actor drawn twice: two instances that share 0x200007, so
        // a light that ignores the actor ignores both.
        AddMesh(Scene, 6, 7, 1, 2);
        AddMesh(Scene, 6, 7, 2, 0);
        AddMesh(Scene, 8, 9, 0, 1);
        TArray<uint8_t> Built = AllBuilt(Scene);
        // The flag at index 4 is that of the mover in slot 5, the last one added.
        Built(4) = 0;
        TArray<FTraceInstancePlan> Plan;
        PlanTraceInstances(Scene, Built, Plan);
        ASSERT_EQ(Plan.Num(), int32_t(Case.Expected.size())) << Case.Name;
        for (int32_t i = 0; i < Plan.Num(); i++)
        {
            const FExpected& Want = Case.Expected[i];
            EXPECT_EQ(Plan(i).Source, Want.Source) << Case.Name << " #" << i;
            EXPECT_EQ(Plan(i).Index, Want.Index) << Case.Name << " #" << i;
            EXPECT_EQ(Plan(i).CustomIndex, Want.CustomIndex) << Case.Name << " #" << i;
            EXPECT_EQ(Plan(i).Mask, Want.Mask) << Case.Name << " #" << i;
            EXPECT_EQ(Plan(i).Geometry, Want.Geometry) << Case.Name << " #" << i;
            EXPECT_EQ(Plan(i).NumTris, Want.NumTris) << Case.Name << " #" << i;
            // An instance without masked triangles carries no pointer to any.
            EXPECT_EQ(Plan(i).Tris != nullptr, Want.NumTris > 0) << Case.Name << " #" << i;
        }
    }
}

// Bits 20 and up of a custom index are its kind: an index that needs them would read as
// another kind, so it gets no instance and nothing ignores it.
TEST(VulkanTraceTables, CustomIndicesPastTwentyBitsAreDropped)
{
    // The index has 20 bits, so 0xFFFFF is the last that fits. A mover with index 0x100000 would
    // add up to 0x200000, which reads as mesh group 0; it gets all ones instead, as does a
    // negative index.
    struct FCase
    {
        uint32_t Kind;
        int32_t Index;
        uint32_t Expected;
    } Cases[] = {
        {TraceKind::Mover, 0, 0x100000}, {TraceKind::Mover, 0xFFFFF, 0x1FFFFF}, {TraceKind::Mover, 0x100000, 0xFFFFFFFF},
        {TraceKind::Mesh, 0xFFFFF, 0x2FFFFF}, {TraceKind::Mesh, 0x100000, 0xFFFFFFFF}, {TraceKind::Mesh, -1, 0xFFFFFFFF},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(TraceCustomIndex(Case.Kind, Case.Index), Case.Expected) << std::hex << Case.Kind << "+" << Case.Index;

    FTracedScene Scene;
    // Its group is one past the limit, so the plan leaves the mesh out and the light on the same
    // actor has nothing to ignore. The second mesh has the largest group that fits and stays.
    AddMesh(Scene, 1, 0x100000, 1, 0);
    AddMesh(Scene, 2, 0xFFFFF, 1, 0);
    Scene.Lights.AddItem(LightOf(ActorAt(1)));
    TArray<FTraceInstancePlan> Plan;
    PlanTraceInstances(Scene, AllBuilt(Scene), Plan);
    ASSERT_EQ(Plan.Num(), 1);
    EXPECT_EQ(Plan(0).CustomIndex, 0x2FFFFFu);
    std::vector<FTraceLight> Out(1);
    FillTraceLights(Scene, Out.data());
    EXPECT_EQ(Out[0].Ignore, 0xFFFFFFFFu);
}

// Covers how a cache entry is found again (same actor, same key, not yet used in this build), when
// its structure is refitted and when it counts as stale.
TEST(VulkanTraceTables, MeshCacheMatchesRefitsAndAges)
{
    FTracedScene Scene;
    AddMesh(Scene, 1, 0, 2, 1);
    FTraceMeshKey Lod0 = TraceMeshKeyOf(Scene.MeshGeometry, Scene.Meshes(0));
    // Changes the first index from 0 to 2 in place. The counts stay equal, so the keys can differ
    // only if the triangles themselves are part of them.
    Scene.MeshGeometry.Opaque(0) = 2; // another level of detail: same sizes, other triangles
    FTraceMeshKey Lod1 = TraceMeshKeyOf(Scene.MeshGeometry, Scene.Meshes(0));
    EXPECT_FALSE(Lod0 == Lod1);

    TArray<FTraceCacheEntry> Cache;
    // One mesh drawn twice a frame: two entries, each refitted on later frames.
    for (int32_t Build = 1; Build <= 3; Build++)
    {
        // The first use in a build takes entry 0, which makes it unavailable to the second, so
        // that one gets entry 1. Build 1 creates both; in builds 2 and 3 each call finds its own
        // entry again and may refit.
        const FTraceCacheUse First = UseTraceCacheEntry(Cache, ActorAt(1), Lod0, Build);
        const FTraceCacheUse Second = UseTraceCacheEntry(Cache, ActorAt(1), Lod0, Build);
        EXPECT_EQ(First.Entry, 0);
        EXPECT_EQ(Second.Entry, 1);
        EXPECT_EQ(First.Refit, Build > 1);
        EXPECT_EQ(Second.Refit, Build > 1);
    }
    // Another actor or key is another entry.
    EXPECT_EQ(UseTraceCacheEntry(Cache, ActorAt(2), Lod0, 4).Entry, 2);
    EXPECT_EQ(UseTraceCacheEntry(Cache, ActorAt(1), Lod1, 4).Entry, 3);
    // Entry 0 was last used in build 3. At build 63 it is 60 builds old and kept, at 64 it is
    // stale. Entry 3 was used in build 4 and is still fresh at 64.
    EXPECT_FALSE(TraceCacheEntryStale(Cache(0), 3 + 60));
    EXPECT_TRUE(TraceCacheEntryStale(Cache(0), 3 + 61));
    EXPECT_FALSE(TraceCacheEntryStale(Cache(3), 3 + 61));

    // 30 refits in place, then a full build, then refits again.
    TArray<FTraceCacheEntry> One;
    std::vector<bool> Refits;
    for (int32_t Build = 1; Build <= 33; Build++)
        Refits.push_back(UseTraceCacheEntry(One, ActorAt(1), Lod0, Build).Refit);
    // Refits[i] belongs to build i + 1: build 1 is a full build, 2 to 31 are the 30 refits, 32 is
    // full again, and 33 shows that the count started over.
    EXPECT_FALSE(Refits[0]);
    for (int32_t i = 1; i <= 30; i++)
        EXPECT_TRUE(Refits[i]) << i;
    EXPECT_FALSE(Refits[31]);
    EXPECT_TRUE(Refits[32]);
}

// Capacity is twice the count but at least 256, so 128 instances still get 256 and 129 get 258.
TEST(VulkanTraceTables, CapacityKeepsTheFirstAndWarnsOnce)
{
    struct FCase
    {
        uint32_t Count, Capacity;
    } Cases[] = {{0, 256}, {1, 256}, {128, 256}, {129, 258}, {1000, 2000}};
    for (const FCase& Case : Cases)
        EXPECT_EQ(TraceCapacityFor(Case.Count), Case.Capacity) << Case.Count;

    // Warned is carried from call to call, while WarnNow is the answer for one call. The third
    // call drops instances again, yet leaves WarnNow false because Warned is already set.
    bool Warned = false, WarnNow = false;
    EXPECT_EQ(KeepTraceInstances(256, 200, Warned, WarnNow), 200u);
    EXPECT_FALSE(WarnNow);
    EXPECT_EQ(KeepTraceInstances(256, 300, Warned, WarnNow), 256u);
    EXPECT_TRUE(WarnNow);
    EXPECT_EQ(KeepTraceInstances(600, 900, Warned, WarnNow), 600u);
    EXPECT_FALSE(WarnNow) << "the line is logged once for the device's life";
    EXPECT_TRUE(Warned);
}

// Checks where each build's slice of the shared scratch buffer starts, with the top level's slice
// after them all.
TEST(VulkanTraceTables, ScratchSlicesAndGrowth)
{
    struct FCase
    {
        std::vector<uint64_t> Builds;
        uint64_t Top, Alignment;
        std::vector<uint64_t> Offsets;
        uint64_t TopOffset, Total;
    } Cases[] = {
        {{100, 28, 256}, 40, 128, {0, 128, 256}, 512, 640},
        {{100, 28}, 40, 0, {0, 100}, 128, 168}, // a device reporting 0 aligns to 1
        {{}, 1000, 256, {}, 0, 1024},
    };
    for (const FCase& Case : Cases)
    {
        TArray<uint64_t> Sizes;
        for (uint64_t Size : Case.Builds)
            Sizes.AddItem(Size);
        const FTraceScratchPlan Plan = PlanTraceScratch(Sizes, Case.Top, Case.Alignment);
        ASSERT_EQ(Plan.Offsets.Num(), int32_t(Case.Offsets.size()));
        for (int32_t i = 0; i < Plan.Offsets.Num(); i++)
            EXPECT_EQ(Plan.Offsets(i), Case.Offsets[i]);
        EXPECT_EQ(Plan.TopOffset, Case.TopOffset);
        EXPECT_EQ(Plan.Total, Case.Total);
    }
    // The answers are the larger of the need and twice the present size: from 800, a need of 1000
    // grows to 1600, but a need of 5000 is taken as it is.
    EXPECT_EQ(GrownTraceScratch(1000, 0), 1000u);
    EXPECT_EQ(GrownTraceScratch(1000, 800), 1600u);
    EXPECT_EQ(GrownTraceScratch(5000, 800), 5000u);
}

// Writes the table for no masks and for three. It holds one 16-byte record per mask and then a
// word of all ones; without masks there is still one record, which uses that word as its 1 by 1
// mask.
TEST(VulkanTraceTables, MasksTableEndsWithAnOpaqueWord)
{
    TArray<FTraceMaskTexture> Masks;
    // Made-up addresses of the mask bits and of the table itself, far enough apart to tell from a
    // record which of the two it was based on.
    const uint64_t Bits = 0x10000, Array = 0x20000;
    for (int32_t Count : {0, 3})
    {
        Masks.Empty();
        for (int32_t i = 0; i < Count; i++)
        {
            FTraceMaskTexture& Mask = Masks(Masks.AddZeroed());
            Mask.USize = 32 << i;
            Mask.VSize = 2;
            // One bit per texel, rounded up to whole words: 32 by 2, 64 by 2 and 128 by 2 take 2,
            // 4 and 8 words.
            for (int32_t w = 0; w < (Mask.USize * Mask.VSize + 31) / 32; w++)
                Mask.Bits.AddItem(w);
        }
        TArray<uint32_t> Offsets;
        const uint32_t Words = TraceMaskOffsets(Masks, Offsets);
        EXPECT_EQ(Words, Count ? 2u + 4u + 8u : 0u);
        std::vector<uint8_t> Out(TraceMaskTableBytes(Count));
        const uint32_t Records = WriteTraceMasks(Masks, Offsets, Bits, Array, Out.data());
        EXPECT_EQ(Records, Count ? uint32_t(Count) : 1u);
        ASSERT_EQ(Out.size(), Records * 16 + 4);
        uint32_t Last;
        std::memcpy(&Last, &Out[Records * 16], 4);
        EXPECT_EQ(Last, 0xFFFFFFFFu);
        std::vector<FTraceMask> Table(Records);
        std::memcpy(Table.data(), Out.data(), Records * 16);
        if (Count == 0)
        {
            EXPECT_EQ(Table[0].Bits, Array + 16) << "the always-opaque record points at the last word";
            EXPECT_EQ(Table[0].USize, 1u);
            EXPECT_EQ(Table[0].VSize, 1u);
            continue;
        }
        // The masks start at words 0, 2 and 6, which as byte addresses are 0, 8 and 24 past the
        // start of the bits.
        const uint64_t Expected[] = {Bits, Bits + 8, Bits + 24};
        for (int32_t i = 0; i < Count; i++)
        {
            EXPECT_EQ(Table[i].Bits, Expected[i]);
            EXPECT_EQ(Table[i].USize, uint32_t(32 << i));
            EXPECT_EQ(Table[i].VSize, 2u);
        }
    }
}

// Checks a surface's record and the list of light numbers behind it, which together take 144 bytes
// for three lights.
TEST(VulkanTraceTables, SurfaceRecord)
{
    FTraceSurfaceInfo Info;
    Info.View.Origin = FVector(1, 2, 3);
    Info.View.CentreX = 320;
    Info.View.CentreY = 240;
    Info.Normal = FVector(0, 0, 1);
    Info.Bounce = FVector(0.1f, 0.2f, 0.3f);
    Info.NumLights = 3;
    Info.Lights[0] = 4;
    Info.Lights[1] = 7;
    Info.Lights[2] = 9;
    // Marks the second light as baked, which sets the top bit of its word: light 7 becomes
    // 0x80000007.
    Info.Baked[1] = 1;
    // Any value but zero would do: the record holds only 1 for masked.
    Info.Masked = 5;
    const FTraceRecordFrame Frame{0x1000, 0x2000, 2, 12};
    struct FCase
    {
        int32_t Ignore;
        float Perspective;
        uint32_t RecordIgnore;
        float InvPerspective;
    } Cases[] = {{-1, 0.0f, 0xFFFFFFFF, 0.0f}, {0, 2.0f, 0x100000, 0.5f}, {6, 400.0f, 0x100006, 0.0025f}};
    for (const FCase& Case : Cases)
    {
        Info.Ignore = Case.Ignore;
        Info.View.Perspective = Case.Perspective;
        std::vector<uint8_t> Bytes(TraceSurfaceBytes(Info.NumLights));
        ASSERT_EQ(Bytes.size(), 144u);
        WriteTraceSurface(Info, Frame, Bytes.data());
        FTraceSurface Record;
        std::memcpy(static_cast<void*>(&Record), Bytes.data(), TRACE_SURFACE_BYTES);
        uint32_t Lights[3];
        // The light words start right after the fixed part, so they are read from the bytes and
        // not from the struct.
        std::memcpy(Lights, Bytes.data() + TRACE_SURFACE_BYTES, sizeof(Lights));
        EXPECT_EQ(Record.Ignore, Case.RecordIgnore);
        EXPECT_FLOAT_EQ(Record.View.ZAxis[3], Case.InvPerspective);
        EXPECT_EQ(Record.View.XAxis[3], 320.0f);
        EXPECT_EQ(Record.View.YAxis[3], 240.0f);
        EXPECT_EQ(Record.View.Origin[3], 0.0f);
        EXPECT_EQ(Record.Normal[2], 1.0f);
        EXPECT_EQ(Record.Bounce[1], 0.2f);
        EXPECT_EQ(Record.Lights, 0x1000u);
        EXPECT_EQ(Record.Frame, 0x2000u);
        EXPECT_EQ(Record.Debug, 2u);
        EXPECT_EQ(Record.FrameLights, 12u);
        EXPECT_EQ(Record.NumLights, 3u);
        EXPECT_EQ(Record.Masked, 1u);
        EXPECT_EQ(Lights[0], 4u);
        EXPECT_EQ(Lights[1], 0x80000007u);
        EXPECT_EQ(Lights[2], 9u);
    }
}

// Checks that a mesh's record keeps at most four lights and leaves the unused places zero.
TEST(VulkanTraceTables, MeshRecord)
{
    FTraceMeshInfo Info;
    Info.Group = 3;
    Info.View.Perspective = 4.0f;
    for (int32_t k = 0; k < MAX_TRACE_MESH_LIGHTS; k++)
    {
        Info.Lights[k] = 10 + k;
        Info.Colors[k] = FPlane(0.1f * k, 0.2f, 0.3f, k == 1 ? 1.0f : 0.0f);
    }
    const FTraceRecordFrame Frame{0x1000, 0x2000, 1, 30};
    // No lights, some, exactly four, and more than fit; a count of 9 has to come out as 4.
    for (int32_t Count : {0, 2, 4, 9})
    {
        Info.NumLights = Count;
        const FTraceMesh Record = MakeTraceMesh(Info, Frame);
        const int32_t Kept = std::min(Count, 4);
        EXPECT_EQ(Record.NumLights, uint32_t(Kept));
        for (int32_t k = 0; k < 4; k++)
        {
            EXPECT_EQ(Record.Light[k], k < Kept ? uint32_t(10 + k) : 0u);
            EXPECT_EQ(Record.Color[k][3], k < Kept && k == 1 ? 1.0f : 0.0f) << "w 1 for a NoBounce light";
            EXPECT_FLOAT_EQ(Record.Color[k][0], k < Kept ? 0.1f * k : 0.0f);
        }
        EXPECT_EQ(Record.Ignore, 0x200003u);
        EXPECT_EQ(Record.View.ZAxis[3], 0.25f);
        EXPECT_EQ(Record.Frame, 0x2000u);
        EXPECT_EQ(Record.FrameLights, 30u);
    }
    // A negative group has no custom index, so nothing is ignored.
    Info.Group = -1;
    EXPECT_EQ(MakeTraceMesh(Info, Frame).Ignore, 0xFFFFFFFFu);
}
