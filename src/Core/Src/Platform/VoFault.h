// A hardware fault as the crash handler sees it, its description and its dump file.
//
// Everything here may run inside a signal handler: it allocates nothing and works in stack
// buffers; what it calls that is not async-signal-safe (formatting, dladdr, backtrace) was
// warmed up by appInstallCrashHandler.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdarg>

#include "CoreTypes.h"
#include "VoText.h"

struct FFault
{
    int32_t Signal;
    int32_t Code;                // si_code: negative or 0 when the signal was sent, not raised
    const void* Instruction;     // the faulting instruction
    const void* Accessed;        // the address that an access violation touched
    int32_t AccessKind;          // 0 reading, 1 writing, 8 executing
    bool StackOverflow;
    mcontext_t Machine;          // the registers at the fault
};

FFault appFaultFromSignal(int Signal, const siginfo_t* Info, const void* Context);

// A fault that fetched its instruction from a bad address leaves a saved program counter
// that no unwinder can walk from (it reads the code there). Such a fault most likely jumped
// through a bad pointer in a call, so the saved registers are turned back to the caller, as
// if the callee had returned at once; the fault's record keeps the real address.
void appMakeFaultUnwindable(const FFault& Fault, void* Context);

// "Access violation writing 0x10 at Tarvex+0x1234", "Integer divide by zero (0xC0000094) at
// ...": the fault's kind and Windows exception code, and the module and offset of the
// faulting instruction.
void appDescribeFault(const FFault& Fault, char* Text, int32_t Size);

// Writes the text dump to a native (UTF-8) path; whether the whole dump was written.
bool appWriteDumpFile(const FFault& Fault, const char* Description, const char* Path);

// Bounded formatting into a caller's buffer, cut and terminated as appFormatArgs does.
VO_PRINTF(3, 4) inline int32_t appFormatFixed(char* Buffer, int32_t Size, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    const int32_t Length = appFormatArgs(Buffer, Size, Fmt, Args);
    va_end(Args);
    return Length;
}
