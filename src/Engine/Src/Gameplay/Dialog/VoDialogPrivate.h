// What the dialog engine's files share: the layout of a line's search key, the reading of its
// line number, safe names from database text, and the level's dialog-input actor.
#pragma once

#include "VoDialogEngine.h"
#include "VoObjBas.h"

class AZETH_DialogInput;
class ALevelInfo;

// A key is five three-character codes: type, speaker, listener, line number, mission.
inline constexpr int32_t DIALOG_CODE_LENGTH = 3;
inline constexpr int32_t DIALOG_KEY_TYPE = 0;
inline constexpr int32_t DIALOG_KEY_SPEAKER = 3;
inline constexpr int32_t DIALOG_KEY_LISTENER = 6;
inline constexpr int32_t DIALOG_KEY_NUMBER = 9;
inline constexpr int32_t DIALOG_KEY_MISSION = 12;
inline constexpr int32_t DIALOG_KEY_LENGTH = 15;
// A line whose speech is missing lasts this long; every line lasts this much longer than its
// speech.
inline constexpr float DIALOG_MISSING_SOUND_SECONDS = 3.5f;
inline constexpr double DIALOG_LINE_TAIL_SECONDS = 0.25;
// The listener of a line recorded for anyone.
inline constexpr const char DIALOG_ANY_LISTENER[] = "___";

// The line number of a key (its characters 10 to 12 as a decimal number); 0 for a key too short
// to hold one, as a stored level may bring.
int32_t DialogKeyNumber(const FString& Key);

// The name of a text from a database or condition, cut to what a package's name table holds.
FName DialogName(const char* Text);

// The level's dialog-input actor, or null after the "failed to find Dialog Input Engine" line.
AZETH_DialogInput* FindDialogInput(ULevel* Level);

// The level information of the engine's level; none without a level.
ALevelInfo* DialogLevelInfo(ULevel* Level);

// The package prefix of an entry's speech sound: "GEN_Dialogue." for a shared line, else the
// level's DialogFile and ".", else the first three letters of its LevelName upper-cased and
// "_Dialogue.".
FString SpeechPrefix(const ALevelInfo* Info, const FDialogEntry& Entry);

// Whether the entry's key begins with the type (case-sensitive); "H" names the hail lines.
bool IsLineOfType(const FDialogEntry& Entry, const char* Type);

// Sends a script event that the receiver's class must declare: a missing one is the object
// system's fatal lookup failure.
template<class TParms> void SendDialogEvent(UObject* Receiver, const char* Event, TParms& Parms)
{
    Receiver->CallEvent(Receiver->FindFunctionOrFail(FName(Event)), &Parms);
}

// Whether the player's HUD answers that the letterbox shows; false without a player or HUD.
bool IsLetterBoxOn(const ALevelInfo* Info);

// A thread or waiting line's serial, handed out on first need.
template<class TRecord> uint32_t DialogSerialOf(FDialogEngine& Engine, TRecord& Record)
{
    if (!Record.Serial)
        Record.Serial = ++Engine.LastSerial;
    return Record.Serial;
}
// The index of the record of that serial, -1 when it is gone.
template<class TRecord> int32_t DialogIndexOfSerial(const TArray<TRecord>& Records, uint32_t Serial)
{
    for (int32_t i = 0; i < Records.Num(); i++)
    {
        if (Records(i).Serial == Serial)
            return i;
    }
    return -1;
}
