// Choosing the line a request plays: the matching lines filtered by tag, player character and
// condition and scored (a tag of the asking actor, a true condition, the hundreds of the line
// number, minus how often the line played), and the request's pattern built from its codes.
#include <cctype>
#include <cstring>

#include "CoreGlobals.h"
#include "VoDialogPrivate.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t NO_SCORE = -9999999;
constexpr int32_t TAG_SCORE = 100000;
constexpr int32_t CONDITION_SCORE = 1000000;
constexpr int32_t HUNDREDS_SCORE = 10000;
// "PAN" lines are chosen with this much randomness instead of by play count.
constexpr int32_t PANIC_SPREAD = 15;
// A request needs at least type and one more character.
constexpr int32_t SHORTEST_QUERY = 4;

const char* ActorName(const AActor* Actor)
{
    return Actor ? Actor->GetName() : "NULL";
}

// The score of a candidate, or false when the request's tag, the player character or the
// condition leaves it out.
bool ScoreCandidate(FDialogEngine& Engine, AActor* Actor, int32_t Candidate, FName Tag, int32_t& Score)
{
    Score = 0;
    const FName LineTag = Engine.Entries(Candidate).Tag;
    if (Tag == NAME_None)
    {
        if (!(LineTag == NAME_None))
        {
            if (!Actor || !(Actor->Dialogue_Tag == LineTag))
                return false;
            Score = TAG_SCORE;
        }
    }
    else if (!(LineTag == Tag))
        return false;
    if (Engine.FindPlayerVariant(Candidate, false) == -1)
        return false;
    // The condition's events run script: the entry is read again after them.
    FString Condition = Engine.Entries(Candidate).Conditional;
    if (Condition.Len())
    {
        if (Engine.TestConditional(Actor, Condition) != 1)
            return false;
        Score += CONDITION_SCORE;
    }
    const FDialogEntry& Entry = Engine.Entries(Candidate);
    Score += DialogKeyNumber(Entry.Key) / 100 * HUNDREDS_SCORE;
    Score -= IsLineOfType(Entry, "PAN") ? appRand() % PANIC_SPREAD : Entry.PlayCount;
    return true;
}

// The entry's key with the mission letter replaced, and the last entry it matches (-1).
int32_t FindWithMissionLetter(const FDialogEngine& Engine, int32_t EntryIndex, char Letter)
{
    FString Pattern = Engine.Entries(EntryIndex).Key;
    Pattern(DIALOG_KEY_MISSION) = Letter;
    TArray<int32_t> Found;
    return Engine.FindMatchingLines(*Pattern, Found, 0);
}
}

int32_t FDialogEngine::ChooseLine(AActor* Actor, const char* Pattern, FName Tag, uint16_t ExcludeMask, int32_t& Chosen)
{
    TArray<int32_t> Candidates;
    Chosen = FindMatchingLines(Pattern, Candidates, ExcludeMask);
    if (Candidates.Num() < 2)
        return Candidates.Num();
    int32_t Best = NO_SCORE;
    Chosen = -1;
    for (int32_t i = 0; i < Candidates.Num(); i++)
    {
        int32_t Score = 0;
        if (ScoreCandidate(*this, Actor, Candidates(i), Tag, Score) && Score >= Best)
        {
            Best = Score;
            Chosen = Candidates(i);
        }
    }
    return Candidates.Num();
}

int32_t FDialogEngine::FindPlayerVariant(int32_t EntryIndex, bool bSubstitute)
{
    const ALevelInfo* Info = DialogLevelInfo(Level);
    const FDialogEntry& Entry = Entries(EntryIndex);
    if (!Info || !Info->Player || appStricmp(*Entry.Key.Left(DIALOG_CODE_LENGTH), "CIN") == 0 ||
        Entry.Key.Len() <= DIALOG_KEY_MISSION)
        return EntryIndex;
    const char Mission = static_cast<char>(std::toupper(static_cast<unsigned char>(Entry.Key(DIALOG_KEY_MISSION))));
    const char* PlayerTag = *Info->Player->Speaker_Tag;
    const char Player = static_cast<char>(std::toupper(static_cast<unsigned char>(PlayerTag[0])));
    if (Mission == 'G' || Mission == Player)
        return EntryIndex;
    switch (Player)
    {
    case 'L':
        return bSubstitute ? FindWithMissionLetter(*this, EntryIndex, 'L') : -1;
    case 'O':
    case 'N':
    {
        if (Mission == 'M')
            return EntryIndex;
        if (!bSubstitute)
            return -1;
        const int32_t Own = FindWithMissionLetter(*this, EntryIndex, Player);
        return Own != -1 ? Own : FindWithMissionLetter(*this, EntryIndex, 'M');
    }
    default:
        GLog->Logf("ERROR: DIALOG ENGINE - Invalid speaker_tag '%s' defined for player character '%s'", PlayerTag,
                   Info->Player->GetName());
        return EntryIndex;
    }
}

FString FDialogEngine::BuildQueryKey(AActor* Actor, const char* Type, FName Listener, FName Speaker, const char* Number)
{
    FString SpeakerCode;
    if (!(Speaker == NAME_None))
        SpeakerCode = *Speaker;
    else if (Actor && !(Actor->Speaker_Tag == NAME_None))
        SpeakerCode = *Actor->Speaker_Tag;
    FString Pattern = FString(Type).Caps() + SpeakerCode.Caps();
    if (!(Listener == NAME_None))
    {
        if (Pattern.Len() == DIALOG_CODE_LENGTH)
            Pattern += "???";
        Pattern += *FString(*Listener).Caps();
    }
    if (std::strlen(Number) == DIALOG_CODE_LENGTH)
    {
        if (Pattern.Len() == DIALOG_CODE_LENGTH)
            Pattern += "??????";
        else if (Pattern.Len() == 2 * DIALOG_CODE_LENGTH)
            Pattern += "???";
        Pattern += Number;
    }
    return Pattern;
}

int32_t FDialogEngine::RequestDialog(AActor* Actor, const char* Type, FName Tag, FName Listener, FName Speaker,
                                     const char* Number)
{
    if (!Entries.Num())
        return 0;
    if (std::strlen(Type) != DIALOG_CODE_LENGTH)
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Invalid 'Type' specified ['%s'] when actor '%s' trying to play dialog", Type,
                   ActorName(Actor));
        return 0;
    }
    if (appStricmp(Type, "HAL") == 0 && Tag == NAME_None)
    {
        if (Listener == NAME_None || std::strlen(*Listener) != DIALOG_CODE_LENGTH)
        {
            GLog->Logf("ERROR: DIALOG ENGINE - No listener specified when actor '%s' trying to play hailing dialog",
                       ActorName(Actor));
            return 0;
        }
        // The player opens the hail.
        Type = "HOP";
        const ALevelInfo* Info = DialogLevelInfo(Level);
        Actor = Info ? Info->Player : nullptr;
    }
    const FString Pattern = BuildQueryKey(Actor, Type, Listener, Speaker, Number);
    if (Pattern.Len() < SHORTEST_QUERY && Tag == NAME_None)
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Actor %s could not play dialog, could not determine enough information "
                   "to query database. ['%s']",
                   ActorName(Actor), *Pattern);
        return 0;
    }
    return PlayMatchingLine(Actor, *Pattern, Tag, DEF_Continuation, -1);
}

int32_t FDialogEngine::PlayMatchingLine(AActor* Actor, const char* Pattern, FName Tag, uint16_t ExcludeMask,
                                        int32_t ThreadIndex)
{
    // The conditions run script that may move the thread: it is followed by its serial.
    const uint32_t Serial = ThreadIndex >= 0 ? DialogSerialOf(*this, Threads(ThreadIndex)) : 0;
    const FString Copy = Pattern; // the caller's text may live in an entry the script changes
    int32_t Chosen = -1;
    if (!ChooseLine(Actor, *Copy, Tag, ExcludeMask, Chosen))
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Could not find any matching dialog lines ['%s']", *Copy);
        return 0;
    }
    if (Chosen >= 0)
    {
        ThreadIndex = Serial ? DialogIndexOfSerial(Threads, Serial) : -1;
        if (Serial && ThreadIndex < 0)
            return 0; // the thread went while the conditions ran
        return PlayLine(Actor, Chosen, ThreadIndex, 0);
    }
    // A hail nobody answers as asked is opened by the player instead.
    if (std::strncmp(*Copy, "HAL", DIALOG_CODE_LENGTH) == 0 && Copy.Len() >= 7 &&
        appStricmp(*Copy.Mid(DIALOG_KEY_LISTENER, DIALOG_CODE_LENGTH), DIALOG_ANY_LISTENER) != 0)
    {
        const FString Opening = FString("HOP") + *Copy.Mid(DIALOG_KEY_SPEAKER, 2 * DIALOG_CODE_LENGTH);
        if (const int32_t Id = PlayMatchingLine(Actor, *Opening, NAME_None, ExcludeMask, -1))
            return Id;
    }
    GLog->Logf("ERROR: DIALOG ENGINE - Matching lines found ['%s'] but could not match conditionals or specific tag "
               "['%s']",
               *Copy, *Tag);
    return 0;
}
