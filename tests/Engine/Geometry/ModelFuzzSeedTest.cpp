// The seeds of the model loader's fuzz target (fuzz/Model) are the builder's models as the
// target reads them: one byte of options, then the model's record. The checked-in seeds must
// be what the builder makes today and read back whole; with TARVEX_WRITE_FUZZ_SEEDS naming a
// folder, the test writes them there instead (fuzz/Model/corpus when the builder changes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "Client/LazyMemoryArchive.h"
#include "VoModel.h"

namespace
{
struct FSeed
{
    const char* Name;
    uint8_t Options; // bit 0: version 73 (else 61); bit 1: queries in an owner's space
    std::function<void(UModel&)> Build;
};

std::vector<uint8_t> SeedBytes(const FSeed& Seed)
{
    UModel* Model = MakeFixtureObject<UModel>((std::string("Seed-") + Seed.Name).c_str());
    Seed.Build(*Model);
    FLazyMemoryArchive Ar(Seed.Options & 1 ? 73 : 61);
    Model->Serialize(Ar);
    std::vector<uint8_t> Bytes{Seed.Options};
    Bytes.insert(Bytes.end(), Ar.Bytes.begin(), Ar.Bytes.end());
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
        // At 73 the record holds the whole tree; at 61 the tree lives in database objects.
        UModel* Read = MakeFixtureObject<UModel>((std::string("Read-") + Seed.Name).c_str());
        FLazyMemoryArchive Ar(Bytes.data() + 1, Bytes.size() - 1, Seed.Options & 1 ? 73 : 61);
        Read->Serialize(Ar);
        EXPECT_FALSE(Ar.IsError());
        EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
        UModel* Made = MakeFixtureObject<UModel>((std::string("Made-") + Seed.Name).c_str());
        Seed.Build(*Made);
        EXPECT_EQ(Read->Nodes.Num(), Seed.Options & 1 ? Made->Nodes.Num() : 0);
        EXPECT_EQ(Read->LeafHulls.Num(), Made->LeafHulls.Num());
    }
}
}
