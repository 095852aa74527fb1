// The HUD's list of saved games: every "..\Save\*.vxs" file, newest first, numbered from 1.
// The list is never kept: each use searches the folder again, so a number is only good while
// the folder does not change.
#pragma once

#include "VoTemplate.h"

// What the load-game screen shows of one save.
struct FSaveListEntry
{
    FString DisplayName; // the base name before its play time, '_' shown as blanks
    FString PlayTime;    // "h:mm.ss" from the number after the last '-', empty for the quick save
};

// The entry of a save's file name (without folder).
FSaveListEntry SaveListEntryOf(const char* FileName);

// The saves' file names, newest first.
TArray<FString> FindSaveFiles();

// The path of a save's file name.
FString SaveFilePath(const FString& FileName);
