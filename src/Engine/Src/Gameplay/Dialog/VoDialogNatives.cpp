// The actor natives that give script the level's dialog engine: start a request, find the best
// line without playing it, ask after a thread or a line, the camera view of the playing dialog,
// and a condition test. Each asks the dialog engine of the actor's own level with the actor as
// the one asking; an actor in no level gets the answers of an empty engine.
#include <cmath>
#include <string>

#include "CoreGlobals.h"
#include "VoDialogEngine.h"
#include "VoDialogPrivate.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoText.h"
#include "Actor/Natives/VoNativeTrace.h"

namespace
{
FDialogEngine* DialogEngineOf(const AActor* Actor)
{
    return Actor->XLevel ? &Actor->XLevel->DialogEngine : nullptr;
}

const char* BoolText(bool bValue)
{
    return bValue ? "1" : "0";
}

// A yes-or-no question of the level's dialog engine about one number (a thread id, an entry):
// no for an actor in no level.
void AnswerAboutNumber(UObject* Context, FFrame& Stack, void* Result, const char* ExecName,
                       bool (FDialogEngine::*Question)(int32_t) const)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_INT(Number);
    P_FINISH;
    const FDialogEngine* Engine = DialogEngineOf(Actor);
    const bool bYes = Engine && (Engine->*Question)(Number);
    *static_cast<UBOOL*>(Result) = bYes;
    Trace.Finish(ExecName, BoolText(bYes));
}
}

VO_ENGINE_NATIVE(AActor, StartDialog)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_STR(Type);
    P_GET_NAME(Tag);
    P_GET_NAME(Listener);
    P_GET_NAME(Speaker);
    P_GET_STR_OPTX(Number, "");
    P_FINISH;
    FDialogEngine* Engine = DialogEngineOf(Actor);
    *static_cast<int32_t*>(Result) = Engine ? Engine->RequestDialog(Actor, *Type, Tag, Listener, Speaker, *Number) : 0;
    Trace.Finish("execStartDialog", *Type);
}

// Without a type, listener or speaker in the pattern and without a tag nothing is searched.
VO_ENGINE_NATIVE(AActor, FindBestDialogLine)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_INT_REF(Line);
    P_GET_STR(Type);
    P_GET_NAME(Tag);
    P_GET_NAME(Listener);
    P_GET_NAME(Speaker);
    P_GET_STR_OPTX(Number, "");
    P_FINISH;
    const FString Pattern = FDialogEngine::BuildQueryKey(Actor, *Type, Listener, Speaker, *Number);
    FDialogEngine* Engine = DialogEngineOf(Actor);
    int32_t Count = 0;
    *Line = -1;
    if (Engine && (Pattern.Len() > DIALOG_CODE_LENGTH || Tag != NAME_None))
        Count = Engine->ChooseLine(Actor, *Pattern, Tag, DEF_Continuation, *Line);
    *static_cast<int32_t*>(Result) = Count;
    Trace.Finish("execFindBestDialogLine", BoolText(Count != 0));
}

VO_ENGINE_NATIVE(AActor, IsDialogThreadPlaying)
{
    AnswerAboutNumber(Context, Stack, Result, "execIsDialogThreadPlaying", &FDialogEngine::IsThreadPlaying);
}

VO_ENGINE_NATIVE(AActor, IsDialogLineSpecial)
{
    AnswerAboutNumber(Context, Stack, Result, "execIsDialogLineSpecial", &FDialogEngine::IsLineSpecial);
}

// The out variables go in as the view's inputs (the point looked at, the current view) and
// come back changed only where the shot changes them. A cut's number is a float of the shot;
// the script's variable is an int.
VO_ENGINE_NATIVE(AActor, GetDialogueCameraData)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR_REF(CameraLocation);
    P_GET_ROTATOR_REF(CameraRotation);
    P_GET_FLOAT_REF(CameraFOV);
    P_GET_INT_REF(CameraRef);
    P_FINISH;
    const FDialogEngine* Engine = DialogEngineOf(Actor);
    float CutNumber = NAN; // stays NaN unless the shot is a cut
    const int32_t Flags = Engine ? Engine->GetCameraView(*CameraLocation, *CameraRotation, *CameraFOV, CutNumber) : 0;
    if (!std::isnan(CutNumber))
        *CameraRef = appTrunc(CutNumber);
    *static_cast<int32_t*>(Result) = Flags;
    Trace.Finish("execGetDialogueCameraData", std::to_string(Flags).c_str());
}

// A condition that cannot be evaluated is false, with a line in the log; the trace shows the
// evaluation's own answer (-1 for that case).
VO_ENGINE_NATIVE(AActor, TestCondition)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_STR(Condition);
    P_FINISH;
    FDialogEngine* Engine = DialogEngineOf(Actor);
    FString Expression = Condition; // the evaluation blanks out its brackets and commas
    const int32_t Outcome = Engine ? Engine->TestConditional(Actor, Expression) : -1;
    if (Outcome < 0)
        GLog->Logf("Test Failed");
    *static_cast<UBOOL*>(Result) = Outcome > 0;
    Trace.Finish("execTestCondition", *FString::Printf("%s - %d", *Condition, Outcome));
}
