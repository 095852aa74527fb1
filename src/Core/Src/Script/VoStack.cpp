#include "VoStack.h"

#include <cstdarg>

#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoText.h"

FStateFrame::FStateFrame(UObject* InObject)
    : FFrame(InObject, InObject->GetClass(), nullptr, nullptr)
    , StateNode(InObject->GetClass())
    , ProbeMask(~uint64_t(0))
    , LatentAction(0)
{
}

namespace
{
int32_t CodeOffset(const FFrame& Frame)
{
    return Frame.Node && Frame.Code ? static_cast<int32_t>(Frame.Code - Frame.Node->Script.GetData()) : 0;
}

[[noreturn]] void RaiseScriptError(const FFrame& Frame, const char* Text)
{
    appErrorf("%s (%s:%04X) %s", UObject::QualifiedNameOf(Frame.Object), UObject::QualifiedNameOf(Frame.Node),
              CodeOffset(Frame), Text);
}
}

void FFrame::Serialize(const char* V, FName Event)
{
    if (Event == NAME_Critical || GIsStrict)
        RaiseScriptError(*this, V);
    Object->NoteScriptWarning(V, Event);
    GLog->Logf(NAME_ScriptWarning, "%s (%s:%04X) %s", UObject::QualifiedNameOf(Object),
               UObject::QualifiedNameOf(Node), CodeOffset(*this), V);
}

void FFrame::Fatalf(const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    RaiseScriptError(*this, Text);
}
