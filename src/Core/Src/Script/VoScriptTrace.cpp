// The per-object script trace: one log line per call, event, state and label change of an
// object with RF_TraceScript, indented by nesting. A "++" line is held back until the next
// line: when that is its own "--" line, the two fold into one "**" line with the time.
#include <algorithm>
#include <cstdarg>

#include "CoreGlobals.h"
#include "VoScriptPrivate.h"

namespace
{
constexpr int32_t TRACE_LINE_SIZE = 1024;
constexpr int32_t TRACE_MAX_INDENT = 255;

// What the trace keeps between two lines; plain storage, so nothing runs at exit.
struct FTraceState
{
    int32_t Depth = 0;
    uint32_t Frame = 0;
    const UObject* Object = nullptr;
    char PreviousLine[TRACE_LINE_SIZE + TRACE_MAX_INDENT] = {};
    bool Held = false;
};

constinit FTraceState GTrace;
}

void TraceCall(UObject* Object, int32_t IndentChange, const char* Prefix, const char* Kind, FName Function)
{
    Object->TraceScriptf(IndentChange, "%s [-.--][%d] %s: %s - %s - %s", Prefix, static_cast<int32_t>(GFrameCounter),
                         Kind, Object->GetName(), *Object->GetStateName(), *Function);
}

void UObject::TraceScriptf(int32_t IndentChange, const char* Fmt, ...)
{
    FTraceState& State = GTrace;
    if (IndentChange < 0)
        State.Depth += IndentChange;
    const uint32_t Frame = static_cast<uint32_t>(GFrameCounter);
    if (Frame != State.Frame || this != State.Object)
        State.Depth = 0;
    State.Frame = Frame;
    State.Object = this;

    char Line[TRACE_LINE_SIZE];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Line, sizeof(Line), Fmt, Args);
    va_end(Args);

    if (State.Held)
    {
        State.Held = false;
        if (appStrncmp(Line, "--", 2) == 0)
            Line[0] = Line[1] = '*';
        else
            GLog->Log(State.PreviousLine);
    }
    const bool Hold = appStrncmp(Line, "++", 2) == 0;
    const int32_t Blanks = State.Depth > 0 ? std::min(State.Depth * 2, TRACE_MAX_INDENT) : 0;
    appMemset(State.PreviousLine, ' ', Blanks);
    appStrcpy(State.PreviousLine + Blanks, Line);
    State.Held = Hold;
    if (!Hold)
        GLog->Log(State.PreviousLine);
    if (IndentChange > 0)
        State.Depth += IndentChange;
}
