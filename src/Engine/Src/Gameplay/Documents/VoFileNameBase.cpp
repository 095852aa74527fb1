/*
 * Cuts a copy of the name, so the caller's text stays unchanged.
 */
#include "VoFileNameBase.h"

#include "VoTemplate.h"
#include "VoText.h"

namespace
{
constexpr int32_t STATIC_STRING_SIZE = 1024;
}

const char* FileNameBase(const char* FileName)
{
    char* Base = appStaticString1024();
    appStrncpy(Base, FileName, STATIC_STRING_SIZE);
    // The first dot counts: "a.b.int" gives "a", "..\a.int" an empty base.
    if (char* Dot = appStrchr(Base, '.'))
        *Dot = 0;
    return Base;
}
