// The parsing helpers: every reader of values, tokens, lines and fields over one text, and the
// same text as a command line whose unread arguments are named.
#include "FuzzSupport.h"

#include <string>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoName.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoTemplate.h"

namespace
{
// A value that is no whole number in range is a fatal error: here it throws its text.
class FThrowingError final : public FOutputDeviceError
{
public:
    void Serialize(const char* Text, FName) override { throw std::string(Text); }
    void HandleError() override {}
};

void ParseNumber(const char* Stream)
{
    FOutputDeviceError* SavedError = GError;
    FThrowingError Error;
    GError = &Error;
    int32_t Number = 0;
    try
    {
        ParseWholeNumber(Stream, "Number=", 1, 65535, "the number", Number);
    }
    catch (const std::string&)
    {
        // the refusal of a bad value
    }
    try
    {
        ParseWholeNumber(Stream, "Whole=", INT32_MIN, INT32_MAX, "the number", Number);
    }
    catch (const std::string&)
    {
        // the refusal of a bad value
    }
    GError = SavedError;
    // A value of the wrong kind is only warned of.
    ParseNumberOrWarn(Stream, "Count=", 0, "the count", Number);
}

// The text as the stored command line, read by a switch and a setting, its other arguments
// named; the terminal's copy of the warnings is held off.
void CheckCommandLine(const char* Stream)
{
    FOutputDevice* SavedHook = GLogHook;
    GLogHook = GNull;
    appStoreCmdLine(Stream);
    ParseParam(appCmdLine(), "Param");
    int32_t Int = 0;
    Parse(appCmdLine(), "Int=", Int);
    appWarnUnreadCmdLine();
    appStoreCmdLine("");
    GLogHook = SavedHook;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const char* Stream = Text.c_str();

    char Value[64];
    FString String;
    FName Name;
    int32_t Int = 0;
    uint32_t Unsigned = 0;
    float Float = 0;
    FGuid Guid;
    UBOOL OnOff = 0;
    Parse(Stream, "Key=", Value, sizeof(Value));
    Parse(Stream, "Key=", String);
    Parse(Stream, "Name=", Name);
    Parse(Stream, "Int=", Int);
    Parse(Stream, "Unsigned=", Unsigned);
    Parse(Stream, "Float=", Float);
    Parse(Stream, "Guid=", Guid);
    ParseUBOOL(Stream, "On=", OnOff);
    ParseParam(Stream, "Param");
    ParseNumber(Stream);
    CheckCommandLine(Stream);

    for (const char* Tokens = Stream; ParseToken(Tokens, Value, sizeof(Value), 1);)
        ;
    for (const char* Tokens = Stream; ParseToken(Tokens, String, 0);)
        ;
    for (const char* Lines = Stream; ParseLine(Lines, Value, sizeof(Value), 0);)
        ;
    for (const char* Lines = Stream; ParseLine(Lines, String, 1);)
        ;
    for (const char* Fields = Stream; *Fields && ParseTabField(Fields, Value, sizeof(Value) - 1);)
        ;
    const char* Commands = Stream;
    ParseCommand(Commands, "Command");
    SkipBlanksAndComments(Commands);
    return 0;
}
