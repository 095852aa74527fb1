// The stored form of a name table entry as read, for any archive and for the package reader's
// table reader, which takes a package's thousands of names straight from its file's window:
// from package version 64 on the text as a string, before that the bytes up to a zero; then
// the flags. A stored text longer than the entry's room is an error of the load, never an
// overflow: the entry keeps its first NAME_SIZE-1 characters.
#pragma once

#include "Foundation/VoArchivePrivate.h"
#include "VoName.h"
#include "VoTemplate.h"
#include "VoText.h"

// The string form. A package holds a name for every one it uses, so a text that fits the
// entry is read straight into it; only longer and 16-bit texts take the way through a string.
template<class TArchive> void LoadNameText(TArchive& Ar, FNameEntry& Entry)
{
    int32_t Count = 0;
    Ar.SerializePackedIndex(Count);
    if (Count > 0 && Count <= NAME_SIZE && Ar.IsLoadedCountSound(Count, 1))
    {
        Ar.Serialize(Entry.Name, Count);
        Entry.Name[Count - 1] = 0; // damaged data must not leave the text unterminated
        return;
    }
    FString Text;
    LoadStringCharacters(Ar, Text, Count);
    if (Text.Len() >= NAME_SIZE)
        Ar.Error = 1;
    appStrncpy(Entry.Name, *Text, NAME_SIZE);
}

// The zero-terminated form of older packages. An over-long text is still read up to its zero
// so that the flags behind it stay in step.
template<class TArchive> void LoadZeroTerminatedName(TArchive& Ar, FNameEntry& Entry)
{
    int32_t Length = 0;
    bool TooLong = false;
    for (;;)
    {
        char C = 0; // an archive that moves nothing ends the text
        Ar.Serialize(&C, 1);
        if (C == 0 || Ar.Error)
            break;
        if (Length < NAME_SIZE - 1)
            Entry.Name[Length++] = C;
        else
            TooLong = true;
    }
    Entry.Name[Length] = 0;
    if (TooLong)
        Ar.Error = 1;
}

template<class TArchive> void LoadNameEntry(TArchive& Ar, FNameEntry& Entry)
{
    if (Ar.PackageVersion >= 64)
        LoadNameText(Ar, Entry);
    else
        LoadZeroTerminatedName(Ar, Entry);
    Ar << Entry.Flags;
}
