// Conversions between the program's Windows-1252 text and UTF-8 (spoken by SDL and the file
// system), and the escaped form in which either shows in a log line or on a terminal.
// Windows-1252 is Latin-1 except for the bytes 0x80 to 0x9F.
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

// The length of the well-formed UTF-8 sequence of two to four bytes at In, its code point in
// CodePoint; 0 when In starts none. Over-long forms, surrogates and code points past U+10FFFF
// are not well formed: a terminal takes them for no character, so their bytes stand alone.
int32_t DecodeWellFormed(const uint8_t* In, uint32_t& CodePoint)
{
    static constexpr uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    const int32_t Continuations = DecodeLead(*In, CodePoint);
    if (Continuations < 0)
        return 0;
    // The terminator is no continuation byte, so the text is never read past its end.
    for (int32_t Index = 1; Index <= Continuations; Index++)
    {
        if ((In[Index] & 0xC0) != 0x80)
            return 0;
        CodePoint = (CodePoint << 6) | (In[Index] & 0x3F);
    }
    const bool Surrogate = CodePoint >= 0xD800 && CodePoint <= 0xDFFF;
    return CodePoint >= Smallest[Continuations] && CodePoint <= 0x10FFFF && !Surrogate ? Continuations + 1 : 0;
}

struct FCodeRange
{
    uint32_t First, Last;
};

// The code points past U+007F that steer a terminal or hide, reorder or break text: the C1
// controls, Unicode's format characters (the soft hyphen, the bidirectional marks, embeddings,
// overrides and isolates, the zero-width characters, the invisible operators, the byte order
// mark, the interlinear annotations, the tags...) and its line and paragraph separators.
constexpr FCodeRange UnshownCodePoints[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsUnshown(uint32_t CodePoint)
{
    for (const FCodeRange& Range : UnshownCodePoints)
    {
        if (CodePoint >= Range.First && CodePoint <= Range.Last)
            return true;
    }
    return false;
}

// How many bytes of the text at At make its next character, and in Code the escape that
// stands for them in a log line ("\xNN" for a byte, "\uNNNN" or "\UNNNNNNNN" for a code point),
// empty when they show as they are. A byte outside a well-formed sequence is a Windows-1252
// or Latin-1 character: one of 0x80 to 0x9F is a C1 control to a Latin-1 terminal.
int32_t NextShown(const uint8_t* At, char (&Code)[12])
{
    Code[0] = 0;
    uint32_t CodePoint = 0;
    if (const int32_t Length = DecodeWellFormed(At, CodePoint))
    {
        if (IsUnshown(CodePoint))
            appSprintf(Code, CodePoint > 0xFFFF ? "\\U%08x" : "\\u%04x", CodePoint);
        return Length;
    }
    if (*At < 0x20 || (*At >= 0x7F && *At <= 0x9F))
        appSprintf(Code, "\\x%02x", *At);
    return 1;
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

const char* appEscapeControls(const char* Text, FString& Escaped)
{
    Escaped = "";
    const char* Plain = Text;
    const char* At = Text;
    while (*At)
    {
        const uint8_t Byte = static_cast<uint8_t>(*At);
        if (Byte >= 0x20 && Byte < 0x7F)
        {
            At++;
            continue;
        }
        char Code[12];
        const int32_t Length = NextShown(reinterpret_cast<const uint8_t*>(At), Code);
        if (Code[0])
        {
            Escaped += *FString(static_cast<int32_t>(At - Plain), Plain);
            Escaped += Code;
            Plain = At + Length;
        }
        At += Length;
    }
    if (Plain == Text)
        return Text;
    Escaped += Plain;
    return *Escaped;
}
