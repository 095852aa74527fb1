// The figures of the animation scene on map RideMap (tests/TestGame/VoTestRideClasses.h),
// shared with the launch test that checks the scene.
#pragma once

// The host plays its animation at this rate after a tween of this many seconds, then steps
// this far along X.
inline constexpr float TEST_RIDE_RATE = 0.8f;
inline constexpr float TEST_RIDE_TWEEN = 0.25f;
inline constexpr float TEST_RIDE_STEP = 64.0f;
