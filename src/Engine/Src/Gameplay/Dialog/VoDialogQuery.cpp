// Finding lines by pattern: a binary search on the pattern's fixed prefix, then a walk that
// ends at the first key outside the prefix's block of the sorted entries.
#include <cstring>

#include "VoDialogPrivate.h"

namespace
{
// The longest fixed prefix the search uses: type and speaker.
constexpr int32_t MAX_PREFIX = 6;

// The position of the first character where the key fails the pattern ('?' in the pattern and
// '_' in the key match anything; the key's end matches nothing), or -1 for a match.
int32_t MismatchAt(const char* Pattern, int32_t PatternLength, const char* Text, int32_t KeyLength)
{
    const int32_t Compared = PatternLength < KeyLength ? PatternLength : KeyLength;
    for (int32_t k = 0; k < Compared; k++)
    {
        if (Pattern[k] != '?' && Text[k] != '_' && Pattern[k] != Text[k])
            return k;
    }
    return PatternLength > KeyLength ? KeyLength : -1;
}

// The keys as the entries hold them, for a database not linked here.
struct FEntryKeys
{
    const TArray<FDialogEntry>& Entries;

    const char* Text(int32_t i) const { return *Entries(i).Key; }
    int32_t Mismatch(const char* Pattern, int32_t Length, int32_t i) const
    {
        return MismatchAt(Pattern, Length, *Entries(i).Key, Entries(i).Key.Len());
    }
};

// The keys of the key index; a key it does not tell is read where its entry holds it. A
// record's first bytes compare with a prefix as the key's text does with strncmp: the prefix
// holds no zero, so the first difference comes at the key's first zero or before it.
struct FIndexedKeys
{
    const TArray<FDialogEntry>& Entries;
    const TArray<FDialogKeyRecord>& Records;

    const char* Text(int32_t i) const { return Records(i).Text; }
    int32_t Mismatch(const char* Pattern, int32_t Length, int32_t i) const
    {
        const FDialogKeyRecord& Record = Records(i);
        if (Record.Length == DIALOG_KEY_IRREGULAR)
            return FEntryKeys{Entries}.Mismatch(Pattern, Length, i);
        return MismatchAt(Pattern, Length, Record.Text, Record.Length);
    }
};

// The lowest index whose key begins with the Length characters of Prefix, or 0 when no key
// does.
template<class TKeys> int32_t FirstOfBlock(const TKeys& Keys, int32_t Count, const char* Prefix, int32_t Length)
{
    int32_t Low = 0;
    int32_t High = Count;
    while (Low < High)
    {
        const int32_t Middle = Low + (High - Low) / 2;
        if (std::strncmp(Keys.Text(Middle), Prefix, Length) < 0)
            Low = Middle + 1;
        else
            High = Middle;
    }
    return Low < Count && std::strncmp(Keys.Text(Low), Prefix, Length) == 0 ? Low : 0;
}

// The walk from the prefix's block: every match appended, up to the first key that fails
// within the prefix.
template<class TKeys>
int32_t FindIn(const TKeys& Keys, const TArray<FDialogEntry>& Entries, const char* Pattern, TArray<int32_t>& Found,
               uint16_t ExcludeMask)
{
    const int32_t Length = static_cast<int32_t>(std::strlen(Pattern));
    const char* Wildcard = std::strchr(Pattern, '?');
    int32_t Prefix = Wildcard ? static_cast<int32_t>(Wildcard - Pattern) : Length;
    if (Prefix > MAX_PREFIX)
        Prefix = MAX_PREFIX;
    const int32_t Count = Entries.Num();
    const int32_t First = Count > 1 && Prefix >= 1 ? FirstOfBlock(Keys, Count, Pattern, Prefix) : 0;
    int32_t Last = -1;
    for (int32_t i = First; i < Count; i++)
    {
        const int32_t Mismatch = Keys.Mismatch(Pattern, Length, i);
        if (Mismatch < 0)
        {
            if (!(Entries(i).Flags & ExcludeMask))
            {
                Found.AddItem(i);
                Last = i;
            }
        }
        else if (Mismatch < Prefix)
            break;
    }
    return Last;
}
}

int32_t FDialogEngine::FindMatchingLines(const char* Pattern, TArray<int32_t>& Found, uint16_t ExcludeMask) const
{
    if (KeyIndex.Num() == Entries.Num())
        return FindIn(FIndexedKeys{Entries, KeyIndex}, Entries, Pattern, Found, ExcludeMask);
    return FindIn(FEntryKeys{Entries}, Entries, Pattern, Found, ExcludeMask);
}

bool FDialogEngine::FindLink(const char* Pattern, int16_t& Index) const
{
    TArray<int32_t> Found;
    FindMatchingLines(Pattern, Found, 0);
    if (Found.Num() == 1)
        Index = static_cast<int16_t>(Found(0));
    return Found.Num() > 0;
}
