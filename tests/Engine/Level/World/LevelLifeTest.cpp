// What a level owns and lets go of: its collision hash and its moving-brush tracker.
#include <gtest/gtest.h>

#include "../../FixtureActorSupport.h"
#include "VoCollisionHash.h"
#include "VoLevel.h"
#include "VoMovingBrushTracker.h"

namespace
{
// A tracker that counts its deletions.
class FCountingTracker : public FMovingBrushTrackerBase
{
public:
    // The count is held by reference because it is read after the tracker is gone; the counter
    // must outlive each tracker that points to it.
    explicit FCountingTracker(int32_t& InDeleted) : Deleted(InDeleted) {}
    ~FCountingTracker() override { Deleted++; }
    void UpdateMovingBrush(AActor*) override {}
    void RemoveMovingBrush(AActor*) override {}
    UBOOL IsDynamicSurface(int32_t) override { return 0; }
    void AccountMemory(FArchive&) override {}

private:
    int32_t& Deleted;
};
}

FRESH_ENGINE_TEST(LevelLife, ANewTrackerReplacesTheOldOneAndDestroyingTheLevelDeletesHashAndTracker)
{
    int32_t Deleted = 0;
    ULevel* Level = MakeFixtureObject<ULevel>("Owner");
    // The level owns the tracker from here on, so the test itself deletes neither of the two.
    Level->SetBrushTracker(new FCountingTracker(Deleted));
    auto* Second = new FCountingTracker(Deleted);
    Level->SetBrushTracker(Second);
    // One deletion so far can only be the first tracker's, since the level still holds the second.
    EXPECT_EQ(Deleted, 1);
    EXPECT_EQ(Level->BrushTracker, Second);
    Level->Hash = NewCollisionHash();

    // Takes the count from 1 to 2 and must also null both pointers, so that nothing reaches the
    // deleted objects through the level.
    Level->RouteDestroy();
    EXPECT_EQ(Deleted, 2);
    EXPECT_EQ(Level->BrushTracker, nullptr);
    EXPECT_EQ(Level->Hash, nullptr);
}
