// The error device of the running program: writing to it is a fatal error.
//
// The first fatal error is logged under Critical, kept in `GErrorHist` and then either
// thrown as the integer 1, when main's guarded section will catch it (`GIsGuarded`) and
// call HandleError, or handled here at once, after which the process ends with exit code 1.
// A fatal error raised while one is handled only logs "Error reentered: %s" and unwinds or
// exits the same way. HandleError shows the error in a message box for a client, an editor
// or before start-up has finished; a dedicated server after start leaves it in the log.
#pragma once

#include "VoOutputDevice.h"

class FOutputDeviceDialogError : public FOutputDeviceError
{
public:
    void Serialize(const char* Msg, FName Event) override;
    // Never throws.
    void HandleError() override;

private:
    void BeginError(const char* Msg, FName Event);

    int32_t ErrorPos = 0;         // length of the text copied into GErrorHist
    FName ErrorType = NAME_None;  // category of the error being handled
};
