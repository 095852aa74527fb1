// The seeds of the level loader's fuzz target (fuzz/Level) must read whole: a seed that stops
// at a load error reaches nothing past it, and the target would fuzz only that check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "Level/LevelRecordReader.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoPolys.h"
#include "VoZoneClasses.h"

namespace
{
// The first byte of a seed picks the version its level is read with, modulo the seven entries: a
// first byte of 9 gives 9 % 7 = 2 and so version 69. Adding, removing or reordering entries
// changes which version the existing seeds are read with.
constexpr int32_t VERSIONS[] = {61, 63, 69, 70, 71, 72, 73};

FRESH_ENGINE_TEST(LevelFuzzSeeds, ReadWhole)
{
    FLevelRecordReferences References;
    auto* Zone = MakeFixtureObject<AZoneInfo>("SeedZone");
    References.Model = MakeFixtureObject<UModel>("SeedModel");
    References.Level = {MakeFixtureObject<APathNode>("SeedNodeA"), MakeFixtureObject<APathNode>("SeedNodeB"), Zone,
                        References.Model};
    References.Databases = {MakeFixtureObject<UVectors>("SeedVectors"), MakeFixtureObject<UVectors>("SeedPoints"),
                            MakeFixtureObject<UBspNodes>("SeedNodes"), MakeFixtureObject<UBspSurfs>("SeedSurfs"),
                            MakeFixtureObject<UVerts>("SeedVerts")};
    // Built last because it takes the databases and the first entry of Level, which must be filled
    // in by then.
    References.ModelTable =
        References.Databases.ReferenceTable(MakeFixtureObject<UPolys>("SeedPolys"), Zone, References.Level[0]);
    const std::filesystem::path Corpus = std::filesystem::path(TARVEX_ENGINE_TEST_DIR) / "../../fuzz/Level/corpus";
    int32_t Seeds = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Corpus))
    {
        const std::string Name = Entry.path().filename().string();
        SCOPED_TRACE(Name);
        std::ifstream File(Entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
        // Byte 0 is indexed and the size less one is passed on below, so an empty file has to end
        // the test here.
        ASSERT_FALSE(Bytes.empty());
        ULevel* Level = MakeFixtureObject<ULevel>(("Seed-" + Name).c_str());
        // The reader starts after the version byte, so a seed of 100 bytes leaves it 99 to read,
        // and TotalSize is compared against those alone.
        FLevelRecordReader Ar(Bytes.data() + 1, static_cast<int32_t>(Bytes.size() - 1),
                              VERSIONS[Bytes[0] % std::size(VERSIONS)], References);
        try
        {
            Level->Serialize(Ar);
        }
        catch (const char* Error)
        {
            // Recorded rather than asserted, so that the seeds after a broken one are still tried.
            ADD_FAILURE() << "load error: " << Error;
        }
        EXPECT_FALSE(Ar.IsError());
        EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
        EXPECT_GT(Level->Actors.Num(), 0);
        // One model object serves all the seeds, so what this one loaded into it is cleared before
        // the next is read.
        References.Model->ClearModel(1, 0);
        Seeds++;
    }
    // An empty corpus would pass the loop without checking anything; the minimum count makes that
    // a failure.
    EXPECT_GE(Seeds, 8);
}
} // namespace
