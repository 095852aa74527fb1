// The file access that the cabinet library is given in place of the platform's.
//
// Reads go to files of the install source, opened by the names the library asks for (relative
// to the source's root, see `NormaliseCabinetPath`); folder listings are the source's listings;
// a write-mode open gives the sink of the extraction under way, and there is none outside
// `FCabinetSet::Save`. Every callback receives the set's context as its last argument, never
// throws and reports failure the way the C library functions it replaces do.
#pragma once

#include "VoCabinet.h"

struct FCabinetIoContext
{
    FInstallSource* Source = nullptr;
    const FInstallSink* Sink = nullptr; // set only while FCabinetSet::Save runs
};

extern const UnshieldIoCallbacks InstallIoCallbacks;
