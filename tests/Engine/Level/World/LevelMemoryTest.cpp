// A memory counter (the object list's) hears the level's own arrays: what each holds and
// what it has room for.
#include <gtest/gtest.h>

#include <utility>

#include "../../FixtureActorSupport.h"
#include "VoLevel.h"

namespace
{
// Serializing a level into this archive reports sizes through CountBytes; the overrides add up
// what is in use and what is allocated, both in bytes.
class FMemoryCounter : public FArchive
{
public:
    void CountBytes(uint64_t InNum, uint64_t InMax) override
    {
        Num += InNum;
        Max += InMax;
    }
    uint64_t Num = 0;
    uint64_t Max = 0;
};

// Uses a fresh counter for each call, so two results can be subtracted without the first pass
// leaking into the second.
std::pair<uint64_t, uint64_t> Counted(ULevel* Level)
{
    FMemoryCounter Counter;
    Level->Serialize(Counter);
    return {Counter.Num, Counter.Max};
}

// The expected figures in bytes: an array of three 8-byte pointers with room for four gives 24 and
// 32.
template<class T> std::pair<uint64_t, uint64_t> Figures(const TArray<T>& Array)
{
    return {uint64_t(Array.Num()) * sizeof(T), uint64_t(Array.Max()) * sizeof(T)};
}
}

FRESH_ENGINE_TEST(LevelMemory, ACounterHearsTheLevelsArrays)
{
    auto* Level = MakeFixtureObject<ULevel>("Counted");
    // Taken before anything is added, so that whatever else the level reports cancels out in the
    // differences below. This relies on the four arrays having no storage yet.
    const std::pair<uint64_t, uint64_t> Empty = Counted(Level);
    Level->Actors.AddZeroed(3);
    new (Level->ReachLinks) FReachLink();
    new (Level->ReachLinks) FReachLink();
    Level->GhostActors.AddZeroed(1);
    AddSoundRecord(Level->SoundRecords, nullptr, 7, "", 1.0f, 0.0f, 1.0f, 0.0f);
    const std::pair<uint64_t, uint64_t> Full = Counted(Level);

    uint64_t Num = 0, Max = 0;
    for (const std::pair<uint64_t, uint64_t>& Part :
         {Figures(Level->Actors), Figures(Level->ReachLinks), Figures(Level->GhostActors), Figures(Level->SoundRecords)})
    {
        Num += Part.first;
        Max += Part.second;
    }
    EXPECT_EQ(Full.first - Empty.first, Num);
    EXPECT_EQ(Full.second - Empty.second, Max);
    // Without spare room in at least one array the two sums would be equal, and a counter that
    // mixed them up would still pass.
    EXPECT_GT(Max, Num) << "room past the counts counts as allocated only";
}
