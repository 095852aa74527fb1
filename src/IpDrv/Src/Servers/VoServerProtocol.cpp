// The token form of the servers' messages: "\token\token\...", 8-bit text without terminator.
#include <cstring>

#include "Servers/VoServers.h"
#include "VoParse.h"

UBOOL ParseNextToken(const char*& Message, FString& Token)
{
    Token = FString();
    const char* Start = std::strchr(Message, '\\');
    if (!Start)
        return 0;
    const char* End = std::strchr(Start + 1, '\\');
    if (!End)
    {
        // Callers that ignore the result still get a last value left unclosed, as 7777 in
        // "\heartbeat\7777".
        Token = FString(Start + 1);
        return 0;
    }
    Token = FString(static_cast<int32_t>(End - Start - 1), Start + 1);
    // The closing backslash stays in the message because it also opens the next token: "\a\b\"
    // yields "a", then "b".
    Message = End;
    return 1;
}

FString ServerIniName(const char* Parms, const char* Default)
{
    FString Name;
    if (Parms && ParseToken(Parms, Name, 0) && Name.Len())
        return Name;
    return FString(Default);
}
