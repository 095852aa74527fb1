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
int32_t MismatchAt(const char* Pattern, int32_t PatternLength, const FString& Key)
{
    const char* Text = *Key;
    const int32_t KeyLength = Key.Len();
    for (int32_t k = 0; k < PatternLength; k++)
    {
        if (k >= KeyLength)
            return k;
        if (Pattern[k] != '?' && Text[k] != '_' && Pattern[k] != Text[k])
            return k;
    }
    return -1;
}

// The lowest index whose key begins with the Length characters of Prefix, or 0 when no key
// does.
int32_t FirstOfBlock(const TArray<FDialogEntry>& Entries, const char* Prefix, int32_t Length)
{
    int32_t Low = 0;
    int32_t High = Entries.Num();
    while (Low < High)
    {
        const int32_t Middle = Low + (High - Low) / 2;
        if (std::strncmp(*Entries(Middle).Key, Prefix, Length) < 0)
            Low = Middle + 1;
        else
            High = Middle;
    }
    return Low < Entries.Num() && std::strncmp(*Entries(Low).Key, Prefix, Length) == 0 ? Low : 0;
}
}

int32_t FDialogEngine::FindMatchingLines(const char* Pattern, TArray<int32_t>& Found, uint16_t ExcludeMask) const
{
    const int32_t Length = static_cast<int32_t>(std::strlen(Pattern));
    const char* Wildcard = std::strchr(Pattern, '?');
    int32_t Prefix = Wildcard ? static_cast<int32_t>(Wildcard - Pattern) : Length;
    if (Prefix > MAX_PREFIX)
        Prefix = MAX_PREFIX;
    const int32_t First = Entries.Num() > 1 && Prefix >= 1 ? FirstOfBlock(Entries, Pattern, Prefix) : 0;
    int32_t Last = -1;
    for (int32_t i = First; i < Entries.Num(); i++)
    {
        const FDialogEntry& Entry = Entries(i);
        const int32_t Mismatch = MismatchAt(Pattern, Length, Entry.Key);
        if (Mismatch < 0)
        {
            if (!(Entry.Flags & ExcludeMask))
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

bool FDialogEngine::FindLink(const char* Pattern, int16_t& Index) const
{
    TArray<int32_t> Found;
    FindMatchingLines(Pattern, Found, 0);
    if (Found.Num() == 1)
        Index = static_cast<int16_t>(Found(0));
    return Found.Num() > 0;
}
