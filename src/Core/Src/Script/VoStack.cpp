/*
 * Starts a state frame in its object's class, which stands for no state, with all probe bits set,
 * and logs script messages with their code position.
 */
#include "VoStack.h"

#include "CoreGlobals.h"
#include "VoClass.h"

FStateFrame::FStateFrame(UObject* InObject)
    : FFrame(InObject, InObject->GetClass(), nullptr, nullptr)
    , StateNode(InObject->GetClass())
    , ProbeMask(~uint64_t(0))
    , LatentAction(0)
{
}

void FFrame::Serialize(const char* V, FName Event)
{
    // With no node or code the offset prints as 0000, just like the script's first byte.
    const int32_t CodeOffset = Node && Code ? static_cast<int32_t>(Code - Node->Script.GetData()) : 0;
    if (Event == NAME_Critical || GIsStrict)
    {
        GError->Logf("%s (%s:%04X) %s", UObject::QualifiedNameOf(Object), UObject::QualifiedNameOf(Node),
                     CodeOffset, V);
        return;
    }
    Object->NoteScriptWarning(V, Event);
    GLog->Logf(NAME_ScriptWarning, "%s (%s:%04X) %s", UObject::QualifiedNameOf(Object),
               UObject::QualifiedNameOf(Node), CodeOffset, V);
}
