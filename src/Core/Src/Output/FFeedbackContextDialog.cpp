/*
 * Shows user prompts and yes/no questions in message boxes when a client or editor runs. Without
 * either, prompts go to the log as warnings, like all other events, and questions get the answer
 * 0.
 */
#include "FFeedbackContextDialog.h"

#include "Config/VoLocalize.h"
#include "CoreGlobals.h"
#include "Platform/VoMessageBox.h"
#include "VoText.h"

static bool HasUser()
{
    return GIsClient || GIsEditor;
}

void FFeedbackContextDialog::Serialize(const char* V, FName Event)
{
    if (Event == NAME_UserPrompt && HasUser())
        appMessageBox(0, LocalizeError("Warning", "Core"), V);
    else
        GLog->Logf(NAME_Warning, "%s", V);
}

UBOOL FFeedbackContextDialog::AskYesNo(const char* Question, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Question);
    appFormatArgs(Text, sizeof(Text), Question, Args);
    va_end(Args);
    return HasUser() ? appMessageBox(2, LocalizeError("Question", "Core"), Text) : 0;
}

void FFeedbackContextDialog::BeginSlowTask(const char*, UBOOL, UBOOL)
{
    // Tasks nest: after two begins, the first end leaves the count at 1 and GIsSlowTask set; the
    // second clears it.
    SlowTaskCount++;
    GIsSlowTask = SlowTaskCount > 0;
}

void FFeedbackContextDialog::EndSlowTask()
{
    check(SlowTaskCount>0);
    SlowTaskCount--;
    GIsSlowTask = SlowTaskCount > 0;
}

UBOOL FFeedbackContextDialog::StatusUpdate(int32_t, int32_t, const char*, ...)
{
    return 1;
}

void FFeedbackContextDialog::Reserved5() {}
