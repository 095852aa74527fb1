// The check of a cabinet header before the cabinet library reads it.
//
// The library reads a header file into memory and follows its offsets and counts without
// looking at the file's size: the cabinet descriptor, the file table, every file descriptor,
// the component and file group chains and every name they lead to are read wherever the
// header says they are. A damaged header would make it read outside the file, walk a chain
// forever or abort. So the set is checked first, the way the library will read it: every
// structure it reads must lie inside the file, every name must end inside it and every chain
// must end. A header the library refuses by itself (no signature, no cabinet descriptor) passes:
// the library stops there.
#pragma once

#include "Sources/VoInstallSource.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether the library can read this header file, as one of a set, without reading outside it.
bool IsCabinetHeaderSound(const std::vector<uint8_t>& Header);

// Whether every file the library will read as a header of the set named by HeaderName is
// sound: "data1.hdr", or where a volume has no header file, the volumes "data1.cab",
// "data2.cab" ... up to the first header file.
bool AreCabinetHeadersSound(FInstallSource& Source, const std::string& HeaderName);
