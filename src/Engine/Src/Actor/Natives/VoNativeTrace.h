// The trace line of an engine native: an object that carries RF_TraceScript logs each traced
// native with the milliseconds it took, the frame, its state and a short result text.
#pragma once

#include "CoreGlobals.h"
#include "VoObjBas.h"
#include "VoPlatform.h"

class FNativeTrace
{
public:
    explicit FNativeTrace(UObject* InObject)
        : Object(InObject), Start(InObject->GetFlags() & RF_TraceScript ? appClockSeconds() : 0.0)
    {
    }

    // At the native's normal end; ExecName as "execSleep".
    void Finish(const char* ExecName, const char* ResultText) const
    {
        if (Object->GetFlags() & RF_TraceScript)
            Object->TraceScriptf(0, "** [%.2f][%d] EXEC : %s - %s - %s (%s)", (appClockSeconds() - Start) * 1000.0,
                                 static_cast<int32_t>(GFrameCounter), Object->GetName(), *Object->GetStateName(),
                                 ExecName, ResultText);
    }

private:
    UObject* Object;
    double Start;
};
