// Script execution frames.
//
// A frame is the running position of script code: the function or state whose `Script` runs
// (Node), the object it runs for, the next token (Code) and the block of parameters and
// locals. It is also the output device of script errors, which it reports with the object,
// the node and the code offset. A state frame is an object's position in its state code,
// owned by the object. Main thread only. Step and the readers are defined in VoScript.h,
// which code that runs script includes.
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
    // A fatal script error: the text with the object, the node and the code offset, raised
    // through appError.
    [[noreturn]] void Fatalf(const char* Fmt, ...) VO_PRINTF(2, 3);

    // Runs the token at Code in Context, its value (if any) written to Result.
    void Step(UObject* Context, void* Result);
    // Operands at Code, unaligned; each advances Code past what it read.
    uint8_t ReadByte();
    uint16_t ReadWord();
    int32_t ReadInt();
    float ReadFloat();
    FName ReadName();
    UObject* ReadObject(); // null for an index outside GObjObjects
    // Moves Code to an offset of Node's Script, or past Count bytes of code. Code comes from
    // packages: a target outside Node's Script is a fatal script error, never followed.
    void JumpTo(int32_t Offset);
    void SkipCode(int32_t Count);
    // Fatal: Code would leave Node's Script.
    [[noreturn]] void ReportCodeOutOfRange(int32_t Offset);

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
