// The text crash dump, stand-in for the minidump: what faulted, the registers, the call stack
// and the memory map, enough to find the place again with addr2line or a debugger. Only
// system calls and stack buffers: it runs inside a signal handler.
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "VoFault.h"

namespace
{
class FDumpWriter
{
public:
    // Borrows the descriptor: whoever opened the file also closes it.
    explicit FDumpWriter(int InFile) : File(InFile) {}

    void Write(const char* Data, size_t Length)
    {
        // write may take only part of the data. With 4096 bytes asked and 1000 taken, Data moves
        // on by 1000 and the loop offers the remaining 3096.
        while (Length > 0)
        {
            const ssize_t Written = write(File, Data, Length);
            if (Written < 0 && errno == EINTR)
                continue;
            // A result of zero counts as a failure too, since retrying it could loop forever.
            // Complete is never set back to true, so one failed write marks the whole dump.
            if (Written <= 0)
            {
                Complete = false;
                return;
            }
            Data += Written;
            Length -= static_cast<size_t>(Written);
        }
    }

    VO_PRINTF(2, 3) void Linef(const char* Fmt, ...)
    {
        char Line[1024];
        va_list Args;
        va_start(Args, Fmt);
        // One byte is held back for the newline: at most 1022 characters, the newline and the
        // terminator fill the 1024 bytes.
        appFormatArgs(Line, sizeof(Line) - 1, Fmt, Args);
        va_end(Args);
        appStrcat(Line, "\n");
        Write(Line, appStrlen(Line));
    }

    const int File;
    bool Complete = true;
};

const char* SignalName(int32_t Signal)
{
    switch (Signal)
    {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "signal";
    }
}

void WriteRegisters(FDumpWriter& Dump, const mcontext_t& Machine)
{
#if defined(__x86_64__)
    // The order must match the register indices of gregs, where R8 is 0 and CR2 is 22, because the
    // loop pairs name and value by position.
    static constexpr const char* Names[NGREG] = {
        "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15", "RDI", "RSI", "RBP", "RBX",
        "RDX", "RAX", "RCX", "RSP", "RIP", "EFL", "CSGSFS", "ERR", "TRAPNO", "OLDMASK", "CR2",
    };
    for (int32_t Index = 0; Index < NGREG; Index++)
        Dump.Linef("%-8s0x%016llx", Names[Index], static_cast<unsigned long long>(Machine.gregs[Index]));
#else
    (void)Machine;
    Dump.Linef("(not recorded on this processor)");
#endif
}

void WriteBacktrace(FDumpWriter& Dump)
{
    void* Frames[64];
    const int Count = backtrace(Frames, 64);
    // Writes straight to the descriptor, where backtrace_symbols would allocate its result. Linef
    // buffers nothing between calls, so the frames land below their heading.
    backtrace_symbols_fd(Frames, Count, Dump.File);
}

void CopyMemoryMap(FDumpWriter& Dump)
{
    const int Maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    // A map that can't be opened leaves a note in the dump and does not count as an incomplete
    // dump.
    if (Maps < 0)
    {
        Dump.Linef("(unreadable)");
        return;
    }
    char Buffer[4096];
    ssize_t Read;
    while ((Read = read(Maps, Buffer, sizeof(Buffer))) > 0)
        Dump.Write(Buffer, static_cast<size_t>(Read));
    close(Maps);
}
}

bool appWriteDumpFile(const FFault& Fault, const char* Description, const char* Path)
{
    // A dump already at this path is emptied and replaced.
    const int File = open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (File < 0)
        return false;
    FDumpWriter Dump(File);
    // Each line reaches the file at once, so the sections already written remain if a later step
    // faults.
    Dump.Linef("Crash dump of process %d, thread %d", static_cast<int>(getpid()), static_cast<int>(gettid()));
    Dump.Linef("%s (%d), code %d: %s", SignalName(Fault.Signal), Fault.Signal, Fault.Code, Description);
    Dump.Linef("\nRegisters:");
    WriteRegisters(Dump, Fault.Machine);
    Dump.Linef("\nBacktrace:");
    WriteBacktrace(Dump);
    Dump.Linef("\nMemory map:");
    CopyMemoryMap(Dump);
    // Closed before Complete is looked at, so the descriptor is released after a failed write as
    // well; close can itself report a write error.
    const bool Closed = close(File) == 0;
    return Dump.Complete && Closed;
}
