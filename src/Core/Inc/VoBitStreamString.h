// Strings read from a bit stream: the archive form of a string (VoTemplate.h), taken with the
// reader's own piece reads. Through the archive's interface each byte of a count is a virtual
// call and the check of the count three more; a control bunch is a row of short lines.
#pragma once

#include "VoBitStream.h"

// The same string, count checks and error flag as operator<<(FArchive&, FString&).
FArchive& operator<<(FBitReader& Reader, FString& String);
