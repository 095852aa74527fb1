// Parsing of commands and settings: the command line, console commands, URL options,
// key=value settings, tab-separated data and multi-line text blocks.
//
// One matching rule for all: a setting's key ("LOG=", "INI=") or a switch's word is found
// without case and never inside a longer word (appStrfind: "INI=" is not inside "USERINI=").
// A switch follows '-' or '/'. A value is a double-quoted text up to the closing quote, or a
// word up to a blank, CR, LF, tab or comma. Buffers are cut to their size and always
// terminated. Functions that consume input take a cursor by reference and move it.
#pragma once

#include "CoreTypes.h"

class UClass;
class UObject;

class FName;
class FString;

// A globally unique identifier: four 32-bit parts.
struct FGuid
{
    uint32_t A = 0;
    uint32_t B = 0;
    uint32_t C = 0;
    uint32_t D = 0;

    bool operator==(const FGuid&) const = default;
};

// The Parse family: 1 when Match is in Stream (even with an empty value), else 0 with the
// destination untouched. The first occurrence of Match decides.
UBOOL Parse(const char* Stream, const char* Match, char* Value, int32_t MaxLen);
// At most 4095 characters.
UBOOL Parse(const char* Stream, const char* Match, FString& Value);
// At most 63 characters, added to the name table.
UBOOL Parse(const char* Stream, const char* Match, FName& Name);
// The number right behind Match; a non-numeric value reads as 0.
UBOOL Parse(const char* Stream, const char* Match, int32_t& Value);
UBOOL Parse(const char* Stream, const char* Match, uint32_t& Value);
UBOOL Parse(const char* Stream, const char* Match, float& Value);
// A setting that only a whole number from Min to Max makes sense for, such as a port: its
// value (an optional sign and decimal digits). Anything else, out of range or no number at
// all, is a fatal error in words that name the setting and What it sets ("the port").
UBOOL ParseWholeNumber(const char* Stream, const char* Match, int32_t Min, int32_t Max, const char* What,
                       int32_t& Value);
// A number setting whose wrong value must not end the run: read as the int form reads it (a
// non-numeric value as 0), with a warning in the log and on the terminal when the value is no
// whole number of at least Min, naming the setting and What it sets ("the random seed").
UBOOL ParseNumberOrWarn(const char* Stream, const char* Match, int32_t Min, const char* What, int32_t& Value);
// Exactly 32 hexadecimal digits, parts A to D in order; any other length gives a zero GUID.
UBOOL Parse(const char* Stream, const char* Match, FGuid& Guid);
// "On", "True", the localised true word or "1" (any case) give 1; any other value gives 0.
UBOOL ParseUBOOL(const char* Stream, const char* Match, UBOOL& OnOff);
// The object of class Class (or a subclass) named by the value, within Outer; "None" gives
// null. 0 when no such object exists, with Value untouched.
UBOOL ParseObject(const char* Stream, const char* Match, UClass* Class, UObject*& Value, UObject* Outer);

// Whether the switch Param (after '-' or '/') is on the stream. Its end is not tested:
// -STRICTER holds STRICT. What it marks as read on the command line is each argument that is
// the switch itself (-HARNESS, however often given), and only without one the first argument
// that holds it: -HARNESSSHOTDIR=x before -HARNESS is not read by this.
UBOOL ParseParam(const char* Stream, const char* Param);
// Whether the text at the cursor, behind blanks and tabs, is the word Command; on success
// the cursor moves past it and the blanks behind it. EXIT_NOW holds EXIT, EXITNOW does not.
UBOOL ParseCommand(const char*& Stream, const char* Command);

// The next blank-separated token, or a double-quoted one without its quotes (UseEscape: a
// backslash takes the next character literally). At most MaxLen-1 characters are stored; a
// quoted token stops at a full buffer, an unquoted one is consumed whole. 1 when a
// character was stored.
UBOOL ParseToken(const char*& Str, char* Result, int32_t MaxLen, UBOOL UseEscape);
// The same, at most 1023 characters.
UBOOL ParseToken(const char*& Str, FString& Result, UBOOL UseEscape);

// The next line, at most MaxLen-1 characters. Unless Exact, outside double quotes "//"
// starts a comment that is dropped and '|' ends the line; then every following CR, LF and
// '|' is consumed. With Exact one line end is consumed. 0 only at the end of the text.
UBOOL ParseLine(const char*& Stream, char* Result, int32_t MaxLen, UBOOL Exact);
// The same, at most 4095 characters.
UBOOL ParseLine(const char*& Stream, FString& Result, UBOOL Exact);

// Moves over blanks, tabs, line ends and ';' comments (to the end of their lines).
void SkipBlanksAndComments(const char*& Stream);

// The next tab-separated field of a data file: a quote that opens or closes the field is
// dropped and a doubled one inside gives one; 0x97 (long dash) becomes '-', 0x85 (ellipsis)
// "..." where it fits. At most MaxLen characters are stored, so Result holds MaxLen+1 bytes.
// 1 when a character was stored (the tab of an empty field is consumed all the same).
UBOOL ParseTabField(const char*& Str, char* Result, int32_t MaxLen);
