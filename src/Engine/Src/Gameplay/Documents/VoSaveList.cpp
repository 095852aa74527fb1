// The load-game screen's entries: a save's display name and play time come from its file
// name, which the game writes as the level's title, '-' and the seconds played.
#include "VoSaveList.h"

#include <cstring>

#include "CoreGlobals.h"
#include "VoFile.h"
#include "VoText.h"

namespace
{
constexpr const char SAVE_FOLDER[] = "..\\Save\\";
constexpr const char SAVE_FILES[] = "..\\Save\\*.vxs";
constexpr const char QUICK_SAVE[] = "QuickSave";
// Of a longer name only the first 128 characters count.
constexpr int32_t NAME_BUFFER_SIZE = 128;
// The play time is at most 8 digits.
constexpr int32_t MAX_TIME_DIGITS = 8;

// The name without its extension: the first 128 characters cut at their last '.', or at 127
// characters when they hold none.
FString BaseOf(const char* FileName)
{
    char Base[NAME_BUFFER_SIZE + 1];
    appStrncpy(Base, FileName, NAME_BUFFER_SIZE + 1);
    if (char* Dot = std::strrchr(Base, '.'))
        *Dot = 0;
    else
        Base[NAME_BUFFER_SIZE - 1] = 0;
    return FString(Base);
}

// "0%i" below ten, else "%i".
FString TwoDigits(int32_t Value)
{
    return FString::Printf(Value < 10 ? "0%i" : "%i", Value);
}

// The time of the digits after Dash (at most 8 of them), "00" without a dash.
FString PlayTimeOf(const char* Dash)
{
    char Digits[MAX_TIME_DIGITS + 1] = "00";
    if (Dash)
        appStrncpy(Digits, Dash + 1, sizeof(Digits));
    const int32_t Seconds = appAtoi(Digits);
    return FString::Printf("%i:%s.%s", Seconds / 3600, *TwoDigits(Seconds % 3600 / 60), *TwoDigits(Seconds % 60));
}
}

FSaveListEntry SaveListEntryOf(const char* FileName)
{
    const FString Base = BaseOf(FileName);
    const char* Dash = std::strrchr(*Base, '-');
    FSaveListEntry Entry;
    // A name that begins with its only '-' keeps it.
    Entry.DisplayName = Dash && Dash != *Base ? FString(static_cast<int32_t>(Dash - *Base), *Base) : Base;
    for (char* At = Entry.DisplayName.Len() ? &Entry.DisplayName(0) : nullptr; At && *At; At++)
    {
        if (*At == '_')
            *At = ' ';
    }
    if (appStrcmp(*Entry.DisplayName, QUICK_SAVE) != 0)
        Entry.PlayTime = PlayTimeOf(Dash);
    return Entry;
}

TArray<FString> FindSaveFiles()
{
    return GFileManager->FindFilesSorted(SAVE_FILES, 1, 0);
}

FString SaveFilePath(const FString& FileName)
{
    return FString(SAVE_FOLDER) + FileName;
}
