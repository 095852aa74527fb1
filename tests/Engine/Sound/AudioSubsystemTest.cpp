// The audio interface's own state: the list of sample records every implementation keeps.
#include <gtest/gtest.h>

#include "../FixtureActorSupport.h"
#include "../FixtureGameSupport.h"
#include "VoClientClasses.h"
#include "VoTestHostClasses.h"

namespace
{
FRESH_ENGINE_TEST(AudioSubsystem, TheSampleRecordListEmptiesWhenTheSubsystemGoes)
{
    auto* Audio = MakeTestHostObject<UTestAudio>(UObject::GetTransientPackage(), "Audio");
    // The interface never looks inside a record: it only holds and lets go of the pointers.
    int32_t Records[2] = {};
    Audio->Samples.AddItem(reinterpret_cast<FSampleRecord*>(&Records[0]));
    Audio->Samples.AddItem(reinterpret_cast<FSampleRecord*>(&Records[1]));
    ASSERT_EQ(Audio->Samples.Num(), 2);
    Audio->RouteDestroy();
    EXPECT_EQ(Audio->Samples.Num(), 0);
}
}
