// The feedback context of the running program.
//
// Warnings go to the log, except user prompts, which a client or an editor shows in a
// message box. Questions are asked in a message box by a client or an editor and answered
// No everywhere else. Slow tasks only keep count; progress is not shown.
#pragma once

#include "VoOutputDevice.h"

class FFeedbackContextDialog : public FFeedbackContext
{
public:
    void Serialize(const char* V, FName Event) override;
    VO_PRINTF(2, 3) UBOOL AskYesNo(const char* Question, ...) override;
    void BeginSlowTask(const char* Task, UBOOL StatusWindow, UBOOL Cancelable) override;
    void EndSlowTask() override;
    VO_PRINTF(4, 5) UBOOL StatusUpdate(int32_t Numerator, int32_t Denominator, const char* Fmt, ...) override;
    void Reserved5() override;

private:
    int32_t SlowTaskCount = 0;
};
