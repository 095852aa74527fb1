/*
 * Fills in a localised text in one pass; literal characters, "%%" and the given texts all go
 * through one bounded append, so the buffer limit is kept in a single place.
 */
#include "VoLocalizeFormat.h"

#include "VoText.h"

char* appFormatLocalized(char* Buffer, int32_t Size, const char* Text, std::initializer_list<const char*> Args)
{
    if (Size <= 0)
        return Buffer;
    const char* const* NextArg = Args.begin();
    int32_t Length = 0;
    auto Append = [&](const char* Part, int32_t Count) {
        // One byte stays free for the terminator: with Size 4, "%s!" filled with "abcd" gives
        // "abc".
        for (int32_t i = 0; i < Count && Part[i] && Length < Size - 1; i++)
            Buffer[Length++] = Part[i];
    };
    for (const char* C = Text; *C; C++)
    {
        if (C[0] == '%' && C[1] == '%')
        {
            Append("%", 1);
            C++;
        }
        else if (C[0] == '%' && C[1] == 's' && NextArg != Args.end())
        {
            if (const char* Arg = *NextArg++)
                Append(Arg, appStrlen(Arg));
            C++;
        }
        else
            Append(C, 1);
    }
    Buffer[Length] = 0;
    return Buffer;
}
