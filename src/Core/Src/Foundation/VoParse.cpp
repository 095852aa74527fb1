/*
 * Reads settings, switches, commands, tokens and lines out of zero-terminated text such as a
 * command line. The Parse overloads and ParseParam search a stream from its start and leave the
 * pointer where it was; a missing setting leaves the caller's value alone, so a default can be set
 * beforehand. ParseCommand, ParseToken, ParseLine and ParseTabField instead take the pointer by
 * reference and move it past what they read, so a caller works through a text by calling again.
 * The FString and FName forms go through a fixed buffer on the stack, which bounds their length.
 */
#include "VoParse.h"

#include <algorithm>
#include <limits>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoName.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"
#include "VoText.h"

namespace
{
bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

void SkipBlanks(const char*& Stream)
{
    while (IsBlank(*Stream))
        Stream++;
}

void CutAt(char* Text, char Stop)
{
    if (char* Found = appStrchr(Text, Stop))
        *Found = 0;
}

// The text right behind Match in Stream, or null when Match is not there.
const char* FindSetting(const char* Stream, const char* Match)
{
    // appStrfind ignores case and takes Match only at the start of Stream or behind a character
    // that is no letter or digit: "Port=" in "ViewPort=1 Port=2" finds the second.
    const char* Found = appStrfind(Stream, Match);
    if (!Found)
        return nullptr;
    appNoteCmdLineRead(Found);
    return Found + appStrlen(Match);
}

// Consumes one line end: CR, LF, or CR followed by LF.
void SkipLineEnd(const char*& Stream)
{
    if (*Stream == '\r')
    {
        Stream++;
        if (*Stream == '\n')
            Stream++;
    }
    else if (*Stream == '\n')
        Stream++;
}

// A quote that opens or closes a field is dropped, and so is the first of a pair inside
// it unless a third follows.
bool IsDroppedQuote(const char* Quote, const char* FieldStart)
{
    if (Quote == FieldStart || Quote[1] == '\t' || Quote[1] == 0)
        return true;
    // The field "a""b" with its outer quotes comes out as a"b: the outer two go by the test above,
    // the first of the inner pair goes here, and the second stays because b follows it.
    return Quote[1] == '"' && Quote[2] != '"';
}

// These sizes include the terminating zero, so a string value keeps at most 4095 characters.
constexpr int32_t ParseStringMax = 4096;
constexpr int32_t ParseNameMax = NAME_SIZE;
constexpr int32_t ParseGuidMax = 256;
constexpr int32_t ParseUBOOLMax = 16;
constexpr int32_t ParseTokenMax = 1024;
constexpr int32_t ParseLineMax = 4096;
}

// The text is copied up to MaxLen - 1 characters before its end is looked for, so a value too long
// for the buffer comes back shortened and still returns 1.
UBOOL Parse(const char* Stream, const char* Match, char* Value, int32_t MaxLen)
{
    const char* Start = FindSetting(Stream, Match);
    if (!Start)
        return 0;
    if (*Start == '"')
    {
        appStrncpy(Value, Start + 1, MaxLen);
        if (MaxLen > 0)
            CutAt(Value, '"');
    }
    else
    {
        appStrncpy(Value, Start, MaxLen);
        if (MaxLen > 0)
        {
            // Each cut can only shorten the text, so in whatever order the stops come the value
            // ends at the earliest of them.
            for (char Stop : {' ', '\r', '\n', '\t', ','})
                CutAt(Value, Stop);
        }
    }
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, FString& Value)
{
    char Temp[ParseStringMax];
    if (!Parse(Stream, Match, Temp, ParseStringMax))
        return 0;
    Value = Temp;
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, FName& Name)
{
    char Temp[ParseNameMax];
    if (!Parse(Stream, Match, Temp, ParseNameMax))
        return 0;
    Name = FName(Temp, FNAME_Add);
    return 1;
}

UBOOL ParseUBOOL(const char* Stream, const char* Match, UBOOL& OnOff)
{
    char Temp[ParseUBOOLMax];
    if (!Parse(Stream, Match, Temp, ParseUBOOLMax))
        return 0;
    // Text that matches none of these sets OnOff to 0, yet the setting still counts as found.
    OnOff = !appStricmp(Temp, "On") || !appStricmp(Temp, "True") || !appStricmp(Temp, GTrue) || !appStricmp(Temp, "1");
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, int32_t& Value)
{
    const char* Start = FindSetting(Stream, Match);
    if (!Start)
        return 0;
    // The number ends at the first character that is no digit and is held within 32 bits: "12abc"
    // gives 12, "abc" gives 0, and both return 1.
    Value = appAtoi(Start);
    return 1;
}

namespace
{
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();

// An optional sign and decimal digits, within 32 bits: anything else is no whole number.
bool ReadWholeNumber(const char* Text, int32_t& Value)
{
    const bool Negative = *Text == '-';
    if (*Text == '-' || *Text == '+')
        Text++;
    if (!*Text)
        return false;
    // Held just beyond the range, a number of any length cannot overflow.
    int64_t Number = 0;
    for (; *Text; Text++)
    {
        if (*Text < '0' || *Text > '9')
            return false;
        // The cap is IntMax + 2 because the magnitude of IntMin is already IntMax + 1. Capped one
        // lower, -2147483649 would be held at 2147483648 and pass as IntMin.
        Number = std::min<int64_t>(Number * 10 + (*Text - '0'), int64_t{IntMax} + 2);
    }
    Number = Negative ? -Number : Number;
    if (Number < IntMin || Number > IntMax)
        return false;
    Value = static_cast<int32_t>(Number);
    return true;
}

// " of at least 1", " from 1 to 65535", or nothing for the whole range of the type.
FString RangeText(int32_t Min, int32_t Max)
{
    if (Min == IntMin && Max == IntMax)
        return FString();
    if (Max == IntMax)
        return FString::Printf(" of at least %i", Min);
    return FString::Printf(" from %i to %i", Min, Max);
}
} // namespace

// Stricter than the int32_t Parse: "80x" is an error here, not 80. The text still ends at a comma
// or blank, so "80,90" reads as 80.
UBOOL ParseWholeNumber(const char* Stream, const char* Match, int32_t Min, int32_t Max, const char* What,
                       int32_t& Value)
{
    FString Text;
    if (!Parse(Stream, Match, Text))
        return 0;
    int32_t Number = 0;
    if (!ReadWholeNumber(*Text, Number) || Number < Min || Number > Max)
        appErrorf("%s%s: %s must be a whole number%s", Match, *Text, What, *RangeText(Min, Max));
    Value = Number;
    return 1;
}

UBOOL ParseNumberOrWarn(const char* Stream, const char* Match, int32_t Min, const char* What, int32_t& Value)
{
    FString Text;
    if (!Parse(Stream, Match, Text))
        return 0;
    // The lenient reading is what the caller gets, warning or not: "12abc" stores 12, and a number
    // below Min is stored as it stands, not raised to Min.
    Parse(Stream, Match, Value);
    int32_t Number = 0;
    if (!ReadWholeNumber(*Text, Number) || Number < Min)
        appTerminalWarnf("%s%s: %s should be a whole number%s; it reads as %i", Match, *Text, What,
                         *RangeText(Min, IntMax), Value);
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, uint32_t& Value)
{
    const char* Start = FindSetting(Stream, Match);
    if (!Start)
        return 0;
    // A negative number wraps modulo 2^32, so "-1" gives 4294967295; one too large gives that
    // maximum as well.
    Value = appStrtoul(Start, nullptr, 10);
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, float& Value)
{
    const char* Start = FindSetting(Stream, Match);
    if (!Start)
        return 0;
    Value = appAtof(Start);
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, FGuid& Guid)
{
    char Temp[ParseGuidMax];
    if (!Parse(Stream, Match, Temp, ParseGuidMax))
        return 0;
    Guid = FGuid();
    // Only 32 characters without separators are read as hex, eight to a part. Text of another
    // length leaves a default FGuid and still returns 1.
    if (appStrlen(Temp) == 32)
    {
        uint32_t* Parts[] = {&Guid.A, &Guid.B, &Guid.C, &Guid.D};
        for (int32_t Part = 0; Part < 4; Part++)
        {
            char Group[9];
            // Each group needs its own terminator: appStrtoul on Temp itself would run on into the
            // digits of the next parts.
            appStrncpy(Group, Temp + Part * 8, sizeof(Group));
            *Parts[Part] = appStrtoul(Group, nullptr, 16);
        }
    }
    return 1;
}

UBOOL ParseParam(const char* Stream, const char* Param)
{
    if (!*Stream)
        return 0;
    const int32_t Length = appStrlen(Param);
    const char* FirstHolding = nullptr;
    bool Whole = false;
    // Starting one character in keeps Found[-1] inside the text; an empty stream has returned
    // already, as this start would lie past its end.
    for (const char* Start = Stream + 1; const char* Found = appStrfind(Start, Param); Start = Found + 1)
    {
        if (Found[-1] != '-' && Found[-1] != '/')
            continue;
        if (!FirstHolding)
            FirstHolding = Found;
        if (Found[Length] == 0 || IsBlank(Found[Length]))
        {
            appNoteCmdLineRead(Found);
            Whole = true;
        }
    }
    // A switch that merely begins with Param counts too, but is noted as read only when no whole
    // one exists. For "log", "game -logfile -log" notes just the second, while "game -logfile"
    // notes the first and also returns 1.
    if (FirstHolding && !Whole)
        appNoteCmdLineRead(FirstHolding);
    return FirstHolding != nullptr;
}

// Leading blanks are skipped even when the command does not match, which leaves Stream ready for
// trying another. A letter or digit right behind the match refuses it, so "OPEN" does not take
// "OPENURL".
UBOOL ParseCommand(const char*& Stream, const char* Command)
{
    SkipBlanks(Stream);
    const int32_t Length = appStrlen(Command);
    if (appStrnicmp(Stream, Command, Length) != 0 || appIsLetterOrDigit(Stream[Length]))
        return 0;
    Stream += Length;
    SkipBlanks(Stream);
    return 1;
}

UBOOL ParseToken(const char*& Str, char* Result, int32_t MaxLen, UBOOL UseEscape)
{
    int32_t Length = 0;
    SkipBlanks(Str);
    appNoteCmdLineRead(Str);
    if (*Str == '"')
    {
        Str++;
        while (*Str && *Str != '"' && Length + 1 < MaxLen)
        {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // token. One at the very end of the text is dropped, since stepping over two
            // characters would pass the terminator.
            if (UseEscape && *Str == '\\')
            {
                if (!Str[1])
                {
                    Str++;
                    break;
                }
                Str++;
            }
            Result[Length++] = *Str++;
        }
        if (*Str == '"')
            Str++;
    }
    else
    {
        // The loop runs to the blank even when Result is full, so the tail of a long word is
        // dropped and not returned as the next token.
        for (; *Str && !IsBlank(*Str); Str++)
        {
            if (Length + 1 < MaxLen)
                Result[Length++] = *Str;
        }
    }
    if (MaxLen > 0)
        Result[Length] = 0;
    return Length > 0;
}

UBOOL ParseToken(const char*& Str, FString& Result, UBOOL UseEscape)
{
    char Buffer[ParseTokenMax];
    const UBOOL Found = ParseToken(Str, Buffer, ParseTokenMax, UseEscape);
    Result = Buffer;
    return Found;
}

// A double quote toggles quoting wherever it stands, inside a comment too.
UBOOL ParseLine(const char*& Stream, char* Result, int32_t MaxLen, UBOOL Exact)
{
    const UBOOL TextLeft = *Stream != 0;
    bool Quoted = false;
    bool Comment = false;
    int32_t Length = 0;
    // Room counts characters read, comment text included, so the rest of a longer line waits for
    // the next call. MaxLen must be at least 2, or Stream never moves past a text character.
    for (int32_t Room = MaxLen - 1; *Stream && *Stream != '\r' && *Stream != '\n' && Room > 0; Room--)
    {
        if (!Exact && !Quoted)
        {
            if (Stream[0] == '/' && Stream[1] == '/')
                Comment = true;
            if (*Stream == '|')
                break;
        }
        Quoted ^= *Stream == '"';
        if (!Comment)
            Result[Length++] = *Stream;
        Stream++;
    }
    if (MaxLen > 0)
        Result[Length] = 0;

    if (Exact)
        SkipLineEnd(Stream);
    else
    {
        // A run of line ends and bars goes at once: "a||b" gives "a" and "b". With Exact one line
        // end goes per call, so empty lines are returned as well.
        while (*Stream == '\r' || *Stream == '\n' || *Stream == '|')
            Stream++;
    }
    // Tells whether text was left at the start, not whether Result holds any: an empty or comment
    // line also returns 1.
    return TextLeft;
}

UBOOL ParseLine(const char*& Stream, FString& Result, UBOOL Exact)
{
    char Buffer[ParseLineMax];
    const UBOOL Found = ParseLine(Stream, Buffer, ParseLineMax, Exact);
    Result = Buffer;
    return Found;
}

void SkipBlanksAndComments(const char*& Stream)
{
    // Another round is needed after a comment, as its line end, more blanks or a further comment
    // may follow.
    for (;;)
    {
        while (IsBlank(*Stream) || *Stream == '\r' || *Stream == '\n')
            Stream++;
        if (*Stream != ';')
            return;
        while (*Stream && *Stream != '\r' && *Stream != '\n')
            Stream++;
    }
}

UBOOL ParseTabField(const char*& Str, char* Result, int32_t MaxLen)
{
    int32_t Length = 0;
    for (const char* Start = Str; *Str && Length < MaxLen; Str++)
    {
        const char C = *Str;
        if (C == '\t')
        {
            Str++;
            break;
        }
        // The casts matter where char is signed: such a byte is then negative and would never
        // equal the plain constant.
        if (C == static_cast<char>(0x97))
            Result[Length++] = '-';
        else if (C == static_cast<char>(0x85))
        {
            // The three dots go in together or not at all; with fewer than four places left the
            // byte is dropped.
            if (MaxLen - Length >= 4)
            {
                for (int32_t Dot = 0; Dot < 3; Dot++)
                    Result[Length++] = '.';
            }
        }
        else if (C != '"' || !IsDroppedQuote(Str, Start))
            Result[Length++] = C;
    }
    if (MaxLen >= 0)
        Result[Length] = 0;
    // An empty field returns 0 although Str has passed its tab, so the end of the text shows in
    // *Str, not here.
    return Length > 0;
}
