// Stand-in for Windows exception records: a fault's signal, si_code and registers are read
// as the exception code, address and access kind the crash handler reports.
#include "VoFault.h"

#include <dlfcn.h>

namespace
{
struct FFaultKind
{
    int32_t Signal;
    int32_t Code;   // si_code; 0 matches any code of the signal
    const char* Text;
    uint32_t ExceptionCode;
};

constexpr uint32_t ACCESS_VIOLATION = 0xC0000005;
constexpr uint32_t STACK_OVERFLOW = 0xC00000FD;

// The first entry that matches decides, so each signal's catch-all comes last.
constexpr FFaultKind FaultKinds[] = {
    {SIGSEGV, SEGV_BNDERR, "Array bounds exceeded", 0xC000008C},
    {SIGSEGV, 0, "Access violation", ACCESS_VIOLATION},
    {SIGBUS, BUS_ADRALN, "Misaligned data", 0x80000002},
    {SIGBUS, 0, "Page fault", 0xC0000006},
    {SIGILL, ILL_PRVOPC, "Privileged instruction", 0xC0000096},
    {SIGILL, ILL_PRVREG, "Privileged instruction", 0xC0000096},
    {SIGILL, 0, "Illegal instruction", 0xC000001D},
    {SIGFPE, FPE_INTDIV, "Integer divide by zero", 0xC0000094},
    {SIGFPE, FPE_INTOVF, "Integer overflow", 0xC0000095},
    {SIGFPE, FPE_FLTDIV, "Floating-point divide by zero", 0xC000008E},
    {SIGFPE, FPE_FLTOVF, "Floating-point overflow", 0xC0000091},
    {SIGFPE, FPE_FLTUND, "Floating-point underflow", 0xC0000093},
    {SIGFPE, FPE_FLTRES, "Floating-point inexact result", 0xC000008F},
    {SIGFPE, FPE_FLTINV, "Floating-point invalid operation", 0xC0000090},
    {SIGFPE, FPE_FLTSUB, "Array bounds exceeded", 0xC000008C},
};

// A signal sent by another process (si_code 0 or below) is no hardware fault: "Exception"
// with the signal's number.
FFaultKind KindOf(const FFault& Fault)
{
    if (Fault.Code <= 0)
        return {Fault.Signal, Fault.Code, "Exception", static_cast<uint32_t>(Fault.Signal)};
    if (Fault.StackOverflow)
        return {Fault.Signal, Fault.Code, "Stack overflow", STACK_OVERFLOW};
    for (const FFaultKind& Kind : FaultKinds)
        if (Kind.Signal == Fault.Signal && (Kind.Code == 0 || Kind.Code == Fault.Code))
            return Kind;
    return {Fault.Signal, Fault.Code, "Exception", static_cast<uint32_t>(Fault.Signal)};
}

// The module holding the address and the offset in it, or the bare address.
void DescribePlace(const void* Address, char* Text, int32_t Size)
{
    Dl_info Module;
    if (!dladdr(Address, &Module) || !Module.dli_fbase)
    {
        appFormatFixed(Text, Size, "%p", Address);
        return;
    }
    const char* Name = Module.dli_fname && *Module.dli_fname ? Module.dli_fname : "unknown module";
    for (const char* C = Name; *C; C++)
        if (*C == '/')
            Name = C + 1;
    const size_t Offset = static_cast<const char*>(Address) - static_cast<const char*>(Module.dli_fbase);
    appFormatFixed(Text, Size, "%s+0x%zx", Name, Offset);
}

const char* AccessWord(int32_t AccessKind)
{
    return AccessKind == 0 ? "reading" : AccessKind == 8 ? "executing" : "writing";
}
}

FFault appFaultFromSignal(int Signal, const siginfo_t* Info, const void* Context)
{
    FFault Fault{};
    Fault.Signal = Signal;
    Fault.Code = Info->si_code;
    Fault.Instruction = Info->si_addr;
    Fault.Accessed = Info->si_addr;
    Fault.Machine = static_cast<const ucontext_t*>(Context)->uc_mcontext;
#if defined(__x86_64__)
    // The page-fault error code tells writes (bit 1) and instruction fetches (bit 4). A
    // fault within 64 KB of the stack pointer hit the stack's guard: nothing else near it is
    // unmapped.
    const greg_t* Registers = Fault.Machine.gregs;
    Fault.Instruction = reinterpret_cast<const void*>(Registers[REG_RIP]);
    const greg_t Error = Registers[REG_ERR];
    Fault.AccessKind = (Error & 0x10) ? 8 : (Error & 0x2) ? 1 : 0;
    const uintptr_t StackPointer = static_cast<uintptr_t>(Registers[REG_RSP]);
    const uintptr_t Accessed = reinterpret_cast<uintptr_t>(Info->si_addr);
    Fault.StackOverflow = Signal == SIGSEGV && Fault.Code > 0 && Accessed + 65536 >= StackPointer &&
                          Accessed <= StackPointer + 65536;
#endif
    return Fault;
}

void appMakeFaultUnwindable(const FFault& Fault, void* Context)
{
#if defined(__x86_64__)
    if (Fault.Signal != SIGSEGV || Fault.Code <= 0 || Fault.AccessKind != 8)
        return;
    // Inside the call instruction, where the unwinder looks up the caller's handlers.
    greg_t* Registers = static_cast<ucontext_t*>(Context)->uc_mcontext.gregs;
    const greg_t ReturnAddress = *reinterpret_cast<const greg_t*>(Registers[REG_RSP]);
    Registers[REG_RIP] = ReturnAddress - 1;
    Registers[REG_RSP] += sizeof(greg_t);
#else
    (void)Fault;
    (void)Context;
#endif
}

void appDescribeFault(const FFault& Fault, char* Text, int32_t Size)
{
    const FFaultKind Kind = KindOf(Fault);
    char Place[512];
    DescribePlace(Fault.Instruction, Place, sizeof(Place));
    if (Kind.ExceptionCode == ACCESS_VIOLATION)
        appFormatFixed(Text, Size, "%s %s %p at %s", Kind.Text, AccessWord(Fault.AccessKind), Fault.Accessed, Place);
    else
        appFormatFixed(Text, Size, "%s (0x%08lX) at %s", Kind.Text, static_cast<unsigned long>(Kind.ExceptionCode),
                       Place);
}
