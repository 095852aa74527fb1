/*
 * Checks that a name made from NAME_Log has index 760.
 */
#include <gtest/gtest.h>
#include "VoName.h"
TEST(Smoke, Names) { EXPECT_EQ(FName(NAME_Log).GetIndex(), 760); }
