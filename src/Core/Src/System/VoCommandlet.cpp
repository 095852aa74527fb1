// The compiled half of class Core.Commandlet.
#include "VoCommandlet.h"

#include <memory>

#include "CoreGlobals.h"
#include "VoScript.h"

UCommandlet::~UCommandlet() noexcept(false)
{
    // Comes first, while the help strings destroyed below are still alive.
    RouteDestroy();
    std::destroy(std::begin(HelpParms), std::end(HelpParms));
    std::destroy(std::begin(HelpDescriptions), std::end(HelpDescriptions));
    std::destroy(std::begin(HelpTexts), std::end(HelpTexts));
}

int32_t UCommandlet::Main(const char* Parms)
{
    const FString Copy(Parms);
    return CallMain(*Copy);
}

// The event's parameter block is laid out as script lays out "int Main(string Parms)".
int32_t UCommandlet::CallMain(const char* Parms)
{
    // The result is also 0 when scripts are off or no function is found.
    if (!GIsScriptable)
        return 0;
    UFunction* Function = FindFunctionOrFail(NAME_Main);
    if (!Function)
        return 0;
    struct
    {
        FString Parms;
        int32_t ReturnValue;
    } Parameters{FString(Parms), 0};
    // ReturnValue starts at 0, so that is the result unless the call writes another.
    CallEvent(Function, &Parameters);
    return Parameters.ReturnValue;
}

// Script's way into Main: the argument is read and the list closed before Main runs, and a null
// Result drops the value.
void UCommandlet::execMain(FFrame& Stack, void* Result)
{
    P_GET_STR(Parms);
    P_FINISH;
    const int32_t Value = Main(*Parms);
    if (Result)
        *static_cast<int32_t*>(Result) = Value;
}
