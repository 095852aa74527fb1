// Process-wide state of the running program.
//
// The run flags are 32-bit booleans written by start-up, the main loop and the fatal-error
// path, and read everywhere; all of them are 0 at load. Main thread only.
#pragma once

#include "CoreTypes.h"

extern UBOOL GIsStarted;        // start-up has begun and shutdown has not ended
extern UBOOL GIsRunning;        // the engine runs its main loop
extern UBOOL GIsRequestingExit; // an orderly exit is wanted; the main loop ends
extern UBOOL GIsCriticalError;  // a fatal error is being handled; stays set afterwards
extern UBOOL GIsGuarded;        // main's guarded section will catch a thrown fatal error
extern UBOOL GIsClient;
extern UBOOL GIsServer;
extern UBOOL GIsEditor;
extern UBOOL GIsSlowTask;       // a slow task of the feedback context is open
extern UBOOL GIsStrict;         // the STRICT switch: script warnings are fatal
extern UBOOL GIsScriptable;     // script may run
extern UBOOL GLazyLoad;         // lazy arrays load on first use, not with their package

// The text of the fatal error being handled, shown by the error device's message box.
inline constexpr int32_t ERROR_HIST_SIZE = 4096;
extern char GErrorHist[ERROR_HIST_SIZE];

// The localised words "None", "True", "False", "Yes" and "No"; a language switch refills them.
inline constexpr int32_t LOCALIZED_WORD_SIZE = 64;
extern char GNone[LOCALIZED_WORD_SIZE];
extern char GTrue[LOCALIZED_WORD_SIZE];
extern char GFalse[LOCALIZED_WORD_SIZE];
extern char GYes[LOCALIZED_WORD_SIZE];
extern char GNo[LOCALIZED_WORD_SIZE];

// Game frames since start, counting from 1; the game engine's tick adds one per frame.
extern uint64_t GFrameCounter;

// The test harness's fixed clock: while it is on, readers of the current time take
// GFixedClock (seconds) instead of the real clock.
extern UBOOL GFixedClockOn;
extern double GFixedClock;
