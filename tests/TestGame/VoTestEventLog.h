// Recorded events as text, and the harness's log of the events a test class receives.
#pragma once

#include <string>

#include "VoTestRecorderClasses.h"

// "Event(parameters)": texts quoted, names bare in upper case (a name keeps the spelling the
// name table met first), numbers as %g, bools as true or false, objects by name.
std::string DescribeCall(const FRecordedEvent& Record);

// Reads and answers the event as the recorder does, without keeping it, and logs it for a
// harness run: "Harness event: <time> <receiver> <call>", the level's TimeSeconds as float bits.
FRecordedEvent RecordAndLog(UObject* Context, FFrame& Stack, void* Result, FName Event);
