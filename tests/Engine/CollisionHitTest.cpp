/*
 * Checks that a default-built record reads as no hit, with time 1 and item -1, and that the
 * two-argument constructor keeps its time and next link.
 */
#include <gtest/gtest.h>

#include "VoCollisionHit.h"

TEST(CollisionHit, AFreshRecordHitNothing)
{
    FCollisionHit Link;
    const FCollisionHit Hit(0.5f, &Link);
    EXPECT_EQ(Link.Time, 1.f);
    EXPECT_EQ(Link.Item, -1);
    EXPECT_EQ(Link.Next, nullptr);
    EXPECT_EQ(Link.Actor, nullptr);
    EXPECT_EQ(Link.Primitive, nullptr);
    for (const FVector& V : {Link.Location, Link.Normal})
        EXPECT_TRUE(V.X == 0.f && V.Y == 0.f && V.Z == 0.f);
    EXPECT_EQ(Hit.Time, 0.5f);
    EXPECT_EQ(Hit.Next, &Link);
}
