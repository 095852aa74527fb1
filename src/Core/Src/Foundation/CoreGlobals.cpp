/*
 * Defines the process-wide state flags, error history, common words and clock values, with their
 * contents at program start.
 */
#include "CoreGlobals.h"

UBOOL GIsStarted = 0;
UBOOL GIsRunning = 0;
UBOOL GIsRequestingExit = 0;
UBOOL GIsCriticalError = 0;
UBOOL GIsGuarded = 0;
UBOOL GIsClient = 0;
UBOOL GIsServer = 0;
UBOOL GIsEditor = 0;
UBOOL GIsSlowTask = 0;
UBOOL GIsStrict = 0;
UBOOL GIsScriptable = 0;
UBOOL GLazyLoad = 0;

char GErrorHist[ERROR_HIST_SIZE] = "";

// These words are writable arrays: a replacement must fit LOCALIZED_WORD_SIZE with its terminator.
char GNone[LOCALIZED_WORD_SIZE] = "None";
char GTrue[LOCALIZED_WORD_SIZE] = "True";
char GFalse[LOCALIZED_WORD_SIZE] = "False";
char GYes[LOCALIZED_WORD_SIZE] = "Yes";
char GNo[LOCALIZED_WORD_SIZE] = "No";

uint64_t GFrameCounter = 1;

UBOOL GFixedClockOn = 0;
double GFixedClock = 0.0;
