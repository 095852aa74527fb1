// The base name of a file name that script gives (the documents and the dialog code turn it
// into the name of a ".int" file).
#pragma once

// FileName up to its first '.', in the next of the rotating static buffers: valid until 255
// further uses of those buffers. Longer names keep their first 1023 characters.
const char* FileNameBase(const char* FileName);
