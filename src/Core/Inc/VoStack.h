// Script execution frames.
//
// A frame is the running position of script code: the function or state whose `Script` runs
// (Node), the object it runs for, the next token (Code) and the block of parameters and
// locals. It is also the output device of script errors, which it reports with the object,
// the node and the code offset. A state frame is an object's position in its state code,
// owned by the object. Main thread only.
#pragma once

#include "VoOutputDevice.h"

class UObject;
class UState;
class UStruct;

struct FFrame : public FOutputDevice
{
    FFrame(UObject* InObject, UStruct* InNode, uint8_t* InCode, uint8_t* InLocals)
        : Node(InNode), Object(InObject), Code(InCode), Locals(InLocals) {}

    // Critical events (or any event under "STRICT") are fatal; others are script warnings.
    void Serialize(const char* V, FName Event) override;

    UStruct* Node;   // the function or state whose code runs
    UObject* Object; // the object the code runs for
    uint8_t* Code;   // the next token; null stops a state's code
    uint8_t* Locals; // parameters and locals, null in a state frame
};

struct FStateFrame : public FFrame
{
    // In no state yet: node and state are the object's class, every probe enabled.
    explicit FStateFrame(UObject* InObject);

    UState* StateNode;    // the current state; the object's class when in none
    uint64_t ProbeMask;   // bit n: the probe event of name 300 + n is enabled
    int32_t LatentAction; // the polling native state code waits on, 0 for none
};
