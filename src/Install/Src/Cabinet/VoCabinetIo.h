// The file access that the cabinet library is given in place of the platform's.
//
// Reads go to files of the install source, opened by the names the library asks for (relative
// to the source's root, see `NormaliseCabinetPath`); folder listings are the source's listings;
// a write-mode open gives the sink of the extraction under way, and there is none outside
// `FCabinetSet::Save`. Every callback receives the set's context as its last argument, never
// throws and reports failure the way the C library functions it replaces do.
#pragma once

#include "VoCabinet.h"

#include <unordered_set>

struct FCabinetHandle;

struct FCabinetIoContext
{
    FInstallSource* Source = nullptr;
    const FInstallSink* Sink = nullptr; // set only while FCabinetSet::Save runs
    // The files the library opened and has not closed. On some failures it drops a file
    // without closing it; the set closes those with its context.
    std::unordered_set<FCabinetHandle*> OpenFiles;

    FCabinetIoContext() = default;
    FCabinetIoContext(const FCabinetIoContext&) = delete;
    FCabinetIoContext& operator=(const FCabinetIoContext&) = delete;
    ~FCabinetIoContext();
};

extern const UnshieldIoCallbacks InstallIoCallbacks;
