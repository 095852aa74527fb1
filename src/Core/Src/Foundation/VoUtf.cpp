// Conversions between the program's Windows-1252 text and UTF-8 (spoken by SDL and the file
// system). Windows-1252 is Latin-1 except for the bytes 0x80 to 0x9F.
#include "VoText.h"

#include "VoTemplate.h"

namespace
{
// Code points of the bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char CodePointToAnsi(uint32_t CodePoint)
{
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<char>(CodePoint);
    for (uint32_t Index = 0; Index < 32; Index++)
        if (Windows1252High[Index] == CodePoint)
            return static_cast<char>(0x80 + Index);
    return '?';
}

uint32_t AnsiToCodePoint(uint8_t Byte)
{
    if (Byte < 0x80 || Byte > 0x9F)
        return Byte;
    const uint32_t CodePoint = Windows1252High[Byte - 0x80];
    return CodePoint ? CodePoint : '?';
}

// The number of continuation bytes that Lead announces and the code-point bits it carries;
// -1 for a byte that cannot start a sequence.
int32_t DecodeLead(uint8_t Lead, uint32_t& Bits)
{
    if ((Lead & 0xE0) == 0xC0)
    {
        Bits = Lead & 0x1F;
        return 1;
    }
    if ((Lead & 0xF0) == 0xE0)
    {
        Bits = Lead & 0x0F;
        return 2;
    }
    if ((Lead & 0xF8) == 0xF0)
    {
        Bits = Lead & 0x07;
        return 3;
    }
    return -1;
}

int32_t EncodeUtf8(uint32_t CodePoint, uint8_t (&Bytes)[3])
{
    if (CodePoint < 0x80)
    {
        Bytes[0] = static_cast<uint8_t>(CodePoint);
        return 1;
    }
    if (CodePoint < 0x800)
    {
        Bytes[0] = static_cast<uint8_t>(0xC0 | (CodePoint >> 6));
        Bytes[1] = static_cast<uint8_t>(0x80 | (CodePoint & 0x3F));
        return 2;
    }
    Bytes[0] = static_cast<uint8_t>(0xE0 | (CodePoint >> 12));
    Bytes[1] = static_cast<uint8_t>(0x80 | ((CodePoint >> 6) & 0x3F));
    Bytes[2] = static_cast<uint8_t>(0x80 | (CodePoint & 0x3F));
    return 3;
}
}

char* appUnicodeToAnsi(const char16_t* Str)
{
    if (!Str)
        return nullptr;
    char* Result = appStaticString1024();
    int32_t Length = 0;
    for (; Str[Length] && Length < 1023; Length++)
        Result[Length] = Str[Length] < 256 ? static_cast<char>(Str[Length]) : 127;
    Result[Length] = 0;
    return Result;
}

// A broken sequence gives '?' and its breaking byte starts afresh; over-long forms pass.
char* appUtf8ToAnsi(const char* Utf8, char* Buffer, int32_t Size)
{
    if (Size <= 0)
        return Buffer;
    const uint8_t* In = reinterpret_cast<const uint8_t*>(Utf8);
    int32_t Written = 0;
    while (*In && Written < Size - 1)
    {
        const uint8_t Lead = *In++;
        if (Lead < 0x80)
        {
            Buffer[Written++] = static_cast<char>(Lead);
            continue;
        }
        uint32_t CodePoint = 0;
        const int32_t Continuations = DecodeLead(Lead, CodePoint);
        bool Complete = Continuations > 0;
        for (int32_t Index = 0; Complete && Index < Continuations; Index++)
        {
            Complete = (*In & 0xC0) == 0x80;
            if (Complete)
                CodePoint = (CodePoint << 6) | (*In++ & 0x3F);
        }
        Buffer[Written++] = Complete ? CodePointToAnsi(CodePoint) : '?';
    }
    Buffer[Written] = 0;
    return Buffer;
}

// A character that would not fit whole before the buffer's last byte ends the text.
char* appAnsiToUtf8(const char* Ansi, char* Buffer, int32_t Size)
{
    if (Size <= 0)
        return Buffer;
    int32_t Written = 0;
    for (const char* In = Ansi; *In; In++)
    {
        uint8_t Bytes[3];
        const int32_t Length = EncodeUtf8(AnsiToCodePoint(static_cast<uint8_t>(*In)), Bytes);
        if (Written + Length > Size - 1)
            break;
        for (int32_t Index = 0; Index < Length; Index++)
            Buffer[Written++] = static_cast<char>(Bytes[Index]);
    }
    Buffer[Written] = 0;
    return Buffer;
}
