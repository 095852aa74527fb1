// What the package reader and the object lookups share with the name table: names whose hashes
// were taken beforehand. A package's name table is thousands of texts, each read once into a
// room of known length; hashing it there saves finding its length again. A lookup of an object
// by its name's text hashes the text for the object hash too.
#pragma once

#include "VoName.h"

// The hash appStrCrcCaps gives Text, whose zero lies at Length or before (a text read from a
// package has its stored length; only damaged data holds a zero before it).
uint32_t appStrCrcCapsWithin(const char* Text, int32_t Length);

// The hash appStrCrcCaps gives the part of Text before its first '.' (all of it when it has
// none), in the one pass over the text: Stop is left at that '.' or at the zero. A lookup is
// nearly always given a plain name, whose hash this is; a path's first part is all it hashes
// before it knows it holds a path.
uint32_t appStrCrcCapsBeforeDot(const char* Text, const char*& Stop);

// FName::MakeNames for texts whose hashes Keys holds, each as appStrCrcCaps gives it.
void MakeHashedNames(const char* const* Texts, const uint32_t* Keys, int32_t Count, FName* Names);

// The name of a text, found only, as FName(Text, FNAME_Find) gives it, from the hash that
// appStrCrcCaps gives the text.
FName FindHashedName(const char* Text, uint32_t Hash);
// Asks the memory for the name table's bin of a text's hash, ahead of a FindHashedName.
void PrefetchNameBin(uint32_t Hash);
