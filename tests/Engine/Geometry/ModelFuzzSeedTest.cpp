// The seeds of the model loader's fuzz target (fuzz/Model) are the builder's models as the
// target reads them: one byte of options, then the model's record (ModelRecordSupport.h). The
// checked-in seeds must be what the builder makes today and read back whole; with
// TARVEX_WRITE_FUZZ_SEEDS naming a folder, the test writes them there instead
// (fuzz/Model/corpus when the builder changes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "ModelRecordSupport.h"
#include "VoModel.h"

namespace
{
struct FSeed
{
    const char* Name;
    uint8_t Options; // bit 0: version 73 (else 61); bit 1: queries in an owner's space
    std::function<void(UModel&)> Build;
};

int32_t VersionOf(const FSeed& Seed)
{
    return Seed.Options & 1 ? 73 : LAST_DATABASE_MODEL_VERSION;
}

FModelDatabases MakeDatabases(const std::string& Prefix)
{
    return {MakeFixtureObject<UVectors>((Prefix + "Vectors").c_str()),
            MakeFixtureObject<UVectors>((Prefix + "Points").c_str()),
            MakeFixtureObject<UBspNodes>((Prefix + "Nodes").c_str()),
            MakeFixtureObject<UBspSurfs>((Prefix + "Surfs").c_str()),
            MakeFixtureObject<UVerts>((Prefix + "Verts").c_str())};
}

// A database object's record: the count twice, then the records.
template<class T> void WriteItems(FArchive& Ar, TArray<T>& Items)
{
    int32_t Count = Items.Num();
    Ar << Count << Count;
    for (int32_t i = 0; i < Count; i++)
        Ar << Items(i);
}

// The records an old package keeps the model's arrays in. The engine never writes them, so the
// seed does: what UBspNodes, UBspSurfs, UVectors and UVerts read.
void WriteDatabases(FLazyMemoryArchive& Ar, UModel& Model)
{
    WriteItems(Ar, Model.Vectors);
    WriteItems(Ar, Model.Points);
    WriteItems(Ar, Model.Nodes);
    Ar.SerializePackedIndex(Model.NumZones);
    for (int32_t i = 0; i < Model.NumZones; i++)
        Ar << Model.Zones[i];
    WriteItems(Ar, Model.Surfs);
    WriteItems(Ar, Model.Verts);
    Ar.SerializePackedIndex(Model.NumSharedSides);
}

std::vector<uint8_t> SeedBytes(const FSeed& Seed)
{
    UModel* Model = MakeFixtureObject<UModel>((std::string("Seed-") + Seed.Name).c_str());
    Seed.Build(*Model);
    const FModelDatabases Databases = MakeDatabases(std::string("Seed-") + Seed.Name);
    const std::vector<UObject*> References = Databases.ReferenceTable(Model->Polys, nullptr, nullptr);
    FLazyMemoryArchive Ar(VersionOf(Seed));
    Ar.References = &References;
    const bool Old = VersionOf(Seed) <= LAST_DATABASE_MODEL_VERSION;
    if (Old)
        WriteDatabases(Ar, *Model);
    Ar.NoneAt.clear();
    Model->Serialize(Ar);
    // A model saves its database references as none, the first five it stores: they name the
    // records before it, the table's first five objects.
    for (uint8_t i = 0; Old && i < 5; i++)
        Ar.Bytes[Ar.NoneAt[i]] = i + 1;
    // Sized at once: GCC 12 takes a one-byte vector's insert for a copy past its end.
    std::vector<uint8_t> Bytes(1 + Ar.Bytes.size(), Seed.Options);
    std::copy(Ar.Bytes.begin(), Ar.Bytes.end(), Bytes.begin() + 1);
    return Bytes;
}

FRESH_ENGINE_TEST(ModelFuzzSeeds, AreTheBuildersModelsAndReadBack)
{
    const auto Convex = [](UModel& Model) {
        FBox Box;
        Box.Min = FVector(-120, -120, -120);
        Box.Max = FVector(120, 120, 120);
        BuildConvexSolidModel(Model, SpherePlanes(12, 100.0f), Box);
    };
    const FSeed Seeds[] = {
        {"box-room-73", 1, [](UModel& Model) { BuildRoomModel(Model, BoxRoom()); }},
        {"pillar-room-73-owner", 3, [](UModel& Model) { BuildRoomModel(Model, PillarRoom()); }},
        {"two-zones-73", 1, [](UModel& Model) { BuildRoomModel(Model, TwoZoneRoom()); }},
        {"convex-12-73", 1, Convex},
        {"pillar-room-61", 0, [](UModel& Model) { BuildRoomModel(Model, PillarRoom()); }},
    };
    const char* WriteTo = std::getenv("TARVEX_WRITE_FUZZ_SEEDS");
    const std::filesystem::path Corpus = std::filesystem::path(TARVEX_ENGINE_TEST_DIR) / "../../fuzz/Model/corpus";
    for (const FSeed& Seed : Seeds)
    {
        SCOPED_TRACE(Seed.Name);
        const std::vector<uint8_t> Bytes = SeedBytes(Seed);
        if (WriteTo)
        {
            std::ofstream(std::filesystem::path(WriteTo) / Seed.Name, std::ios::binary)
                .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
            continue;
        }
        std::ifstream File(Corpus / Seed.Name, std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()), Bytes)
            << "the builder changed: write the seeds again";
        // At 73 the record holds the whole tree; at 61 the model takes it from the databases.
        UModel* Read = MakeFixtureObject<UModel>((std::string("Read-") + Seed.Name).c_str());
        const FModelDatabases Databases = MakeDatabases(std::string("Read-") + Seed.Name);
        const std::vector<UObject*> References = Databases.ReferenceTable(nullptr, nullptr, nullptr);
        FLazyMemoryArchive Ar(Bytes.data() + 1, Bytes.size() - 1, VersionOf(Seed));
        Ar.References = &References;
        LoadModelRecord(Ar, *Read, Databases);
        EXPECT_FALSE(Ar.IsError());
        EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
        UModel* Made = MakeFixtureObject<UModel>((std::string("Made-") + Seed.Name).c_str());
        Seed.Build(*Made);
        EXPECT_EQ(Read->Vectors.Num(), Made->Vectors.Num());
        EXPECT_EQ(Read->Points.Num(), Made->Points.Num());
        EXPECT_EQ(Read->Nodes.Num(), Made->Nodes.Num());
        EXPECT_EQ(Read->Surfs.Num(), Made->Surfs.Num());
        EXPECT_EQ(Read->Verts.Num(), Made->Verts.Num());
        EXPECT_EQ(Read->NumZones, Made->NumZones);
        EXPECT_EQ(Read->LeafHulls.Num(), Made->LeafHulls.Num());
    }
}
}
