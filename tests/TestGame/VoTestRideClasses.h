// Package TestGame: the skeletal actors of the animation scene that the harness runs (map
// RideMap). Kept apart from the package's other lists as the links' are (VoTestLinkClasses.h).
//
// Both update their mesh state once a tick from their script "Tick":
// Y3DUpdateAnimationState(Self).
// - TestAnimHost: its state "Performing" plays "Wave" on its mesh's second group ("Arms") at
//   TEST_RIDE_RATE with a tween of TEST_RIDE_TWEEN seconds, waits for it (Y3DFinishAnim) and
//   moves TEST_RIDE_STEP units along X (Move). Its "Y3DAnimEnd" is a native that logs
//   the event (VoTestEventLog.h).
// - TestAnimRider: its state "Riding" attaches its point "Fixed" to its Host's point "Tri"
//   (Y3DAttach), after which the host's update carries it.
#pragma once

#include "../Fixture/RideScene.h"
#include "VoTestGameClasses.h"
#include "VoTestRecorderClasses.h"

VO_DECLARE_PLAIN_CLASS(ATestAnimHost, AActor)

#define VO_PROPERTIES_ATestAnimRider(V, B, BOOLS) V(Object, AActor, Host, 1, 0, N)

class ATestAnimRider : public AActor
{
    DECLARE_CLASS(ATestAnimRider, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestAnimRider)
};
VO_CLASS_SCHEMA(ATestAnimRider)

// The classes, as VO_TESTGAME_CLASSES lists them.
#define VO_TESTGAME_RIDE_CLASSES(C)                                                                            \
    C(ATestAnimHost, AActor, 0, UObject, System, Default)                                                      \
    C(ATestAnimRider, AActor, 0, UObject, System, Default)

// Their script functions, as VO_TESTGAME_FUNCTIONS lists them; "Tick" gets its code from the
// fixture tool.
#define VO_TESTGAME_RIDE_FUNCTIONS(F)                                                                          \
    F(ATestAnimHost, Tick, 0, 0, FDeltaEventParms)                                                             \
    F(ATestAnimHost, Y3DAnimEnd, 0, FUNC_Native, FY3DAnimEndParms)                                            \
    F(ATestAnimRider, Tick, 0, 0, FDeltaEventParms)
