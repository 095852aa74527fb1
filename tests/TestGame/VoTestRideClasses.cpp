/*
 * Registers the ride scene's two actor classes with package TestGame and hands the host's
 * animation-end event to the recorder.
 */
#include "VoTestRideClasses.h"

#include "VoClassRegistration.h"
#include "VoScript.h"
#include "VoStack.h"
#include "VoTestEventLog.h"

#define VO_IMPLEMENT_TESTGAME_RIDE_CLASS(...) VO_IMPLEMENT_CLASS(GTestGamePackage, __VA_ARGS__)
VO_TESTGAME_RIDE_CLASSES(VO_IMPLEMENT_TESTGAME_RIDE_CLASS)

VO_IMPLEMENT_NATIVE("TestGame", ATestAnimHost, Y3DAnimEnd, -1)
{
    RecordAndLog(Context, Stack, Result, FName("Y3DAnimEnd"));
}
