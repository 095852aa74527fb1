// The registry of the compiled-in natives' signatures (VoNativeSignature.h) and the reader
// of their text.
#include "VoNativeSignature.h"

#include <cstring>
#include <utility>

#include "VoScript.h"
#include "VoScriptPrivate.h"
#include "VoText.h"

namespace
{
// Keeps the signature tables of compiled-in natives and answers lookups by number, or by class and
// name without regard to case. RegisterNativeSignatures stores each table by pointer, so the
// entries must outlive every lookup, and indexes the numbered ones in GSignatureByNumber; a lookup
// sees only what was registered before it. ParseNativeOperands uses none of this state: it turns
// an operand text into FNativeOperand records, with ReadTypeName and ReadDim moving the Text
// cursor past what they accept.
struct FSignatureList
{
    const FNativeSignature* Entries;
    int32_t Count;
};

// Filled during static initialisation, so zero-initialised storage that needs no constructor.
constexpr int32_t MAX_SIGNATURE_LISTS = 16;
constinit FSignatureList GSignatureLists[MAX_SIGNATURE_LISTS] = {};
constinit int32_t GSignatureListCount = 0;
constinit const FNativeSignature* GSignatureByNumber[EX_Max] = {};

bool IsTypeLetter(char Letter)
{
    // strchr also matches the terminating zero, so a zero Letter has to be refused first.
    return Letter && std::strchr("bizfnsvrocta", Letter);
}

// Reads "<Name>" at Text into Out; Text stays where it was when none follows.
bool ReadTypeName(const char*& Text, char (&Out)[64])
{
    if (*Text != '<')
        return true;
    const char* End = std::strchr(Text, '>');
    const int32_t Length = End ? static_cast<int32_t>(End - Text - 1) : -1;
    if (Length <= 0 || Length >= static_cast<int32_t>(sizeof(Out)))
        return false;
    appStrncpy(Out, Text + 1, Length + 1);
    Text = End + 1;
    return true;
}

bool ReadDim(const char*& Text, int32_t& Dim)
{
    if (*Text != '[')
        return true;
    // Stopping once Dim reaches 0x10000 keeps the product from overflowing: "[70000]" ends at
    // 70000 and is refused, while "[12]" goes 1, 12 and passes.
    Dim = 0;
    for (Text++; *Text >= '0' && *Text <= '9' && Dim < 0x10000; Text++)
        Dim = Dim * 10 + (*Text - '0');
    return *Text++ == ']' && Dim > 0 && Dim < 0x10000;
}
}

bool RegisterNativeSignatures(const FNativeSignature* Entries, int32_t Count)
{
    if (GSignatureListCount >= MAX_SIGNATURE_LISTS)
        return false;
    GSignatureLists[GSignatureListCount++] = {Entries, Count};
    for (int32_t i = 0; i < Count; i++)
    {
        const int32_t Number = Entries[i].Number;
        // The first entry to claim a number keeps it; an entry with a number out of range can be
        // found by class and name only.
        if (Number >= 0 && Number < EX_Max && !GSignatureByNumber[Number])
        {
            GSignatureByNumber[Number] = &Entries[i];
            // What a statement that calls the native leaves in the scratch, by its number alone.
            GStringNatives[Number] = Entries[i].Value[0] == 's';
        }
    }
    return true;
}

const FNativeSignature* FindNativeSignature(int32_t Number)
{
    return Number >= 0 && Number < EX_Max ? GSignatureByNumber[Number] : nullptr;
}

const FNativeSignature* FindNativeSignature(const char* Class, const char* Name)
{
    for (int32_t List = 0; List < GSignatureListCount; List++)
    {
        for (int32_t i = 0; i < GSignatureLists[List].Count; i++)
        {
            const FNativeSignature& Entry = GSignatureLists[List].Entries[i];
            if (appStricmp(Entry.Name, Name) == 0 && appStricmp(Entry.Class, Class) == 0)
                return &Entry;
        }
    }
    return nullptr;
}

bool ParseNativeOperands(const char* Text, FNativeOperand* Out, int32_t& Count)
{
    Count = 0;
    bool Skip = false;
    while (*Text)
    {
        if (*Text == '^')
        {
            Skip = true;
            Text++;
            continue;
        }
        if (Count == NATIVE_MAX_OPERANDS)
            return false;
        FNativeOperand& Operand = Out[Count++];
        Operand = FNativeOperand();
        Operand.SkipBefore = std::exchange(Skip, false);
        Operand.Optional = *Text == '?';
        Text += Operand.Optional;
        Operand.Out = *Text == '&';
        Text += Operand.Out;
        Operand.Letter = *Text++;
        // When the text ends after '?' or '&', Letter is the terminating zero and Text is already
        // past it; the letter test must fail first so that neither reader looks there.
        if (!IsTypeLetter(Operand.Letter) || !ReadTypeName(Text, Operand.TypeName) || !ReadDim(Text, Operand.Dim))
            return false;
        if (Operand.TypeName[0] && Operand.Letter != 'o' && Operand.Letter != 'c' && Operand.Letter != 't')
            return false;
    }
    // A '^' belongs to the operand after it, so one left at the end is an error.
    return !Skip;
}
