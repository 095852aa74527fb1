// Names: 32-bit indices into one global, case-insensitive table of texts.
//
// SEAM: this header holds only what the output devices need until the name table lands:
// the `FName` value type and the log categories among the hard-coded names.
#pragma once

#include "CoreTypes.h"

enum EName : int32_t
{
    NAME_None = 0,
    NAME_Log = 760, NAME_Critical, NAME_Init, NAME_Exit, NAME_Cmd, NAME_Play, NAME_Console,
    NAME_Warning, NAME_ExecWarning, NAME_ScriptWarning, NAME_ScriptLog, NAME_Dev, NAME_DevNet,
    NAME_DevPath, NAME_DevNetTraffic, NAME_DevAudio, NAME_DevLoad, NAME_DevSave, NAME_DevGarbage,
    NAME_DevKill, NAME_DevReplace, NAME_DevMusic, NAME_DevSound, NAME_DevCompile, NAME_DevBind,
    NAME_Localization, NAME_Compatibility, NAME_NetComeGo, NAME_Title, NAME_Error, NAME_Heading,
    NAME_SubHeading, NAME_FriendlyError, NAME_Progress, NAME_UserPrompt,
};

class FName
{
public:
    constexpr FName() : Index(NAME_None) {}
    constexpr FName(EName N) : Index(N) {}
    constexpr int32_t GetIndex() const { return Index; }
    constexpr bool operator==(const FName& Other) const { return Index == Other.Index; }

private:
    int32_t Index;
};
