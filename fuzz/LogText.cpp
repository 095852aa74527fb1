// The escape of log and terminal lines over any text, as a peer, a package or a file may send
// it: the line that comes back holds no control character, so the target stops on one that
// does; a text that needed no escape comes back as itself.
#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "CoreGlobals.h"
#include "VoTemplate.h"
#include "VoText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    FString Escaped;
    const char* Line = appEscapeControls(Text.c_str(), Escaped);
    for (const char* At = Line; *At; At++)
    {
        const uint8_t Byte = static_cast<uint8_t>(*At);
        if (Byte < 0x20 || Byte == 0x7F)
            std::abort();
    }
    if (Line != Text.c_str() && std::strcmp(Line, Text.c_str()) == 0)
        std::abort();
    return 0;
}
