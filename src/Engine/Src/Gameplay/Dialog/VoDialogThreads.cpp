// What the rest of the game asks of the playing threads: a dying speaker, whether a thread or
// a line type is playing, which lines are special, and the level's current line.
#include <cstring>

#include "VoDialogPrivate.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

namespace
{
// Special lines are numbered below this.
constexpr int32_t SPECIAL_LINE_LIMIT = 800;
}

ALevelInfo* DialogLevelInfo(ULevel* Level)
{
    return Level && Level->Actors.Num() ? Cast<ALevelInfo>(Level->Actors(0)) : nullptr;
}

void ClearLevelDialogLine(ULevel* Level)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->Talker = nullptr;
    Info->Listener = nullptr;
    Info->CurrentLineType = NAME_None;
    Info->CurrentLineIndex = -1;
    Info->CurrentLineFlags = 0;
}

void FDialogEngine::NotifyActorDestroyed(AActor* Actor)
{
    ALevelInfo* Info = DialogLevelInfo(Level);
    for (int32_t i = 0; i < Threads.Num(); i++)
    {
        FDialogThread& Thread = Threads(i);
        if (Thread.Speaker != Actor)
            continue;
        if (Info && Thread.Entry == Info->CurrentLineIndex)
            ClearLevelDialogLine(Level);
        // The thread runs on without its speaker until its end time.
        Thread.Speaker = nullptr;
    }
    for (int32_t i = PendingLines.Num() - 1; i >= 0; i--)
    {
        if (PendingLines(i).Speaker == Actor)
            PendingLines.Remove(i);
    }
}

bool FDialogEngine::IsThreadPlaying(int32_t ThreadId) const
{
    for (int32_t i = 0; i < Threads.Num(); i++)
    {
        if (Threads(i).Id == ThreadId)
            return true;
    }
    for (int32_t i = 0; i < PendingLines.Num(); i++)
    {
        if (PendingLines(i).ThreadId == ThreadId)
            return true;
    }
    return false;
}

bool FDialogEngine::IsTypePlaying(const char* Type) const
{
    for (int32_t i = 0; i < Threads.Num(); i++)
    {
        const int32_t Entry = Threads(i).Entry;
        if (Entry >= 0 && Entry < Entries.Num() && std::strcmp(*Entries(Entry).Key.Left(DIALOG_CODE_LENGTH), Type) == 0)
            return true;
    }
    return false;
}

bool FDialogEngine::IsLineSpecial(int32_t EntryIndex) const
{
    if (EntryIndex < 0 || EntryIndex >= Entries.Num())
        return false;
    const FDialogEntry& Entry = Entries(EntryIndex);
    if (Entry.PlayCount != 0 || DialogKeyNumber(Entry.Key) >= SPECIAL_LINE_LIMIT)
        return false;
    const bool bSpecificTag = !(Entry.Tag == NAME_None) && std::strlen(*Entry.Tag) != DIALOG_CODE_LENGTH;
    return bSpecificTag || Entry.Conditional.Len() > 0;
}
