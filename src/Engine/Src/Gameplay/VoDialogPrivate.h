// What the dialog engine's files share: the layout of a line's search key, the reading of its
// line number, safe names from database text, and the level's dialog-input actor.
#pragma once

#include "VoDialogEngine.h"

class AZETH_DialogInput;

// A key is five three-character codes: type, speaker, listener, line number, mission.
inline constexpr int32_t DIALOG_CODE_LENGTH = 3;
inline constexpr int32_t DIALOG_KEY_TYPE = 0;
inline constexpr int32_t DIALOG_KEY_SPEAKER = 3;
inline constexpr int32_t DIALOG_KEY_LISTENER = 6;
inline constexpr int32_t DIALOG_KEY_NUMBER = 9;
inline constexpr int32_t DIALOG_KEY_MISSION = 12;
inline constexpr int32_t DIALOG_KEY_LENGTH = 15;
// The listener of a line recorded for anyone.
inline constexpr const char DIALOG_ANY_LISTENER[] = "___";

// The line number of a key (its characters 10 to 12 as a decimal number); 0 for a key too short
// to hold one, as a stored level may bring.
int32_t DialogKeyNumber(const FString& Key);

// The name of a text from a database or condition, cut to what a package's name table holds.
FName DialogName(const char* Text);

// The level's dialog-input actor, or null after the "failed to find Dialog Input Engine" line.
AZETH_DialogInput* FindDialogInput(ULevel* Level);
