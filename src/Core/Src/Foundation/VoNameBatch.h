// What the package reader shares with the name table: a batch of names whose hashes were taken
// as their texts were read. A package's name table is thousands of texts, each read once into
// a room of known length; hashing it there saves finding its length again.
#pragma once

#include "VoName.h"

// The hash appStrCrcCaps gives Text, whose zero lies at Length or before (a text read from a
// package has its stored length; only damaged data holds a zero before it).
uint32_t appStrCrcCapsWithin(const char* Text, int32_t Length);

// FName::MakeNames for texts whose hashes Keys holds, each as appStrCrcCaps gives it.
void MakeHashedNames(const char* const* Texts, const uint32_t* Keys, int32_t Count, FName* Names);
