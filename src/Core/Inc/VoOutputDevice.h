// Output devices: every text the system produces leaves through one of these.
//
// A device receives a text and an event name (a log category) and decides what to do with
// it. The global device pointers hold placeholder devices from the first instruction of the
// process until Core start-up installs the real ones. Fatal errors are texts written to
// `GError`; assertions report through `appFailAssert`.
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
    void Logf(const char* Fmt, ...) VO_PRINTF(2, 3);
    void Logf(FName Event, const char* Fmt, ...) VO_PRINTF(3, 4);
};

class FOutputDeviceError : public FOutputDevice
{
public:
    virtual void HandleError() = 0;
};

class FFeedbackContext : public FOutputDevice
{
public:
    virtual UBOOL AskYesNo(const char* Question, ...) VO_PRINTF(2, 3) = 0;
    virtual void BeginSlowTask(const char* Task, UBOOL StatusWindow, UBOOL Cancelable) = 0;
    virtual void EndSlowTask() = 0;
    virtual UBOOL StatusUpdate(int32_t Numerator, int32_t Denominator, const char* Fmt, ...) VO_PRINTF(4, 5) = 0;
    virtual void Reserved5() = 0;
};

extern FOutputDevice* GNull;
extern FOutputDevice* GLog;
extern FOutputDevice* GThrow;
extern FOutputDeviceError* GError;
extern FFeedbackContext* GWarn;
extern FOutputDevice* GLogHook;

// Reports a failed assertion to `GError`; with a real error device it does not return.
void appFailAssert(const char* Expr, const char* File, int32_t Line);

#define check(expr) ((expr) ? (void)0 : appFailAssert(#expr, __FILE__, __LINE__))
