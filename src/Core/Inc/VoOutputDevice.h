// Output devices: every text the system produces leaves through one of these.
//
// A device receives a text and an event name (a log category) and decides what to do with
// it. The global device pointers hold placeholder devices from the first instruction of the
// process until Core start-up installs the real ones. Fatal errors are raised through
// `appError`, which writes them to `GError` and never returns; assertions report through
// `appFailAssert`, which raises them the same way. Categories that the name table flags
// with RF_Suppress are dropped by Log and Logf before anything is formatted.
// Devices run on the main thread and take no locks; none has a virtual destructor.
#pragma once

#include <cstdarg>

#include "CoreTypes.h"
#include "VoName.h"

class FOutputDevice
{
public:
    virtual void Serialize(const char* V, FName Event) = 0;

    void Log(const char* S);
    void Log(FName Event, const char* S);
    // One printf-style line, cut to 4095 characters; the first form logs under Log. The
    // category is a hard-coded name: a name made from text would make every call with a
    // text argument ambiguous.
    void Logf(const char* Fmt, ...) VO_PRINTF(2, 3);
    void Logf(EName Event, const char* Fmt, ...) VO_PRINTF(3, 4);
};

// An error device: writing to it is a fatal error.
class FOutputDeviceError : public FOutputDevice
{
public:
    virtual void HandleError() = 0;
};

// Warnings, questions to the user and slow-task progress.
class FFeedbackContext : public FOutputDevice
{
public:
    virtual UBOOL AskYesNo(const char* Question, ...) VO_PRINTF(2, 3) = 0;
    virtual void BeginSlowTask(const char* Task, UBOOL StatusWindow, UBOOL Cancelable) = 0;
    virtual void EndSlowTask() = 0;
    // Returns 1 to go on.
    virtual UBOOL StatusUpdate(int32_t Numerator, int32_t Denominator, const char* Fmt, ...) VO_PRINTF(4, 5) = 0;
    virtual void Reserved5() = 0;
};

extern FOutputDevice* GNull;          // drops everything
extern FOutputDevice* GLog;           // all logging
extern FOutputDevice* GThrow;         // throws what is written to it as a text
extern FOutputDeviceError* GError;    // assertions and fatal errors
extern FFeedbackContext* GWarn;       // null until start-up
extern FOutputDevice* GLogHook;       // second receiver of every log-file line, or null

// Whether lines of a category are dropped: only once the name table exists.
UBOOL appIsLogSuppressed(FName Event);

// Whether a line of the category written to Device reaches anyone: not when the category is
// suppressed, nor when Device is the built-in null device (GNull until someone installs a
// device of their own there). A caller whose line takes work to put together asks first.
UBOOL appIsLogHeard(const FOutputDevice* Device, FName Event);

// A fatal error: the text goes to `GError`, whose device unwinds to main's guarded section or
// ends the process (the placeholder before start-up ends it with the text on standard error).
// Should a device return all the same, the caller must not run on past the broken state: the
// text goes to standard error and the process ends with exit code 1.
[[noreturn]] void appError(const char* Text);
[[noreturn]] void appErrorf(const char* Fmt, ...) VO_PRINTF(1, 2);

// Raises a failed assertion as a fatal error.
[[noreturn]] void appFailAssert(const char* Expr, const char* File, int32_t Line);

#define check(expr) ((expr) ? (void)0 : appFailAssert(#expr, __FILE__, __LINE__))

// Throws a formatted text (at most 4095 characters) as a `const char*` exception. The
// pointer names one static buffer that the next throw overwrites: a catch site that keeps
// the text beyond another throw copies it into an FCaughtText first.
[[noreturn]] void appThrowf(const char* Fmt, ...) VO_PRINTF(1, 2);

// A catch site's own copy of a thrown text.
class FCaughtText
{
public:
    explicit FCaughtText(const char* Thrown);
    const char* operator*() const { return Text; }

private:
    char Text[4096];
};

// The device that writes lines to the debugger output and standard output.
FOutputDevice* appGetConsoleDevice();

// A warning the player must see however early it comes: a log line under Warning, and while
// the log has no terminal echo yet (start-up, before the engine's run), the same line on the
// terminal through the console device.
void appTerminalWarnf(const char* Fmt, ...) VO_PRINTF(1, 2);

// The terminal's copy of the log (GLogHook) left out while this lives: for lines that only
// someone reading the log file later wants, such as a table that gains a row every second.
class FLogFileOnly
{
public:
    FLogFileOnly();
    ~FLogFileOnly();
    FLogFileOnly(const FLogFileOnly&) = delete;
    FLogFileOnly& operator=(const FLogFileOnly&) = delete;

private:
    FOutputDevice* Echo;
};
