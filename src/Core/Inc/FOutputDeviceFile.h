// The log file: every line of the run as "Category: text" and CR LF.
//
// The file opens at the first line that reaches it and is not suppressed; its name is fixed
// then: the program's folder followed by the value of "LOG=", or the whole path given by
// "ABSLOG=", or else the folder, the program's name and ".log". The first line is
// "Log file open, " and the time; destroying the device (at static destruction: the
// start-up module holds one static instance) writes "Log file closed, " and the time and
// closes the file; a process forked from the one that opened it writes no closing line. A file that cannot be created is never tried again; lines then reach
// only `GLogHook`, which also receives every line written (the Title category included,
// which the file itself leaves out). The file is written through: each line reaches it in one
// write as it is logged, so that a crash or a kill leaves every line before it. While a fatal
// error is handled, a failure inside a write is swallowed.
#pragma once

#include "VoOutputDevice.h"

class FArchive;

class FOutputDeviceFile : public FOutputDevice
{
public:
    FOutputDeviceFile() = default;
    FOutputDeviceFile(const FOutputDeviceFile&) = delete;
    FOutputDeviceFile& operator=(const FOutputDeviceFile&) = delete;
    ~FOutputDeviceFile();

    void Serialize(const char* Data, FName Event) override;

private:
    void Open();
    void DeriveFilename();
    void WriteLine(const char* Category, const char* Text);
    void Write(const char* Text);

    FArchive* LogAr = nullptr; // the file writer, owned
    char Filename[1024] = "";
    UBOOL Opened = 0;          // the file was opened once: reopening appends
    UBOOL Dead = 0;            // opening failed
    int32_t OpenedBy = 0;      // the process that opened the file
};
