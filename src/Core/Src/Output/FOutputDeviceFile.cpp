#include "FOutputDeviceFile.h"

#include "CoreGlobals.h"
#include "VoArchive.h"
#include "VoCmdLine.h"
#include "VoFile.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
// Set while a line is written under a fatal error, so that the nested write is the plain one.
UBOOL GInsideGuardedLogWrite = 0;

constexpr uint32_t LogWriteFlags = FILEWRITE_Unbuffered | FILEWRITE_AllowRead;
}

FOutputDeviceFile::~FOutputDeviceFile()
{
    if (LogAr)
    {
        Logf(NAME_Log, "Log file closed, %s", appTimestamp());
        delete LogAr;
        LogAr = nullptr;
    }
}

void FOutputDeviceFile::Serialize(const char* Data, FName Event)
{
    if (GIsCriticalError && !GInsideGuardedLogWrite)
    {
        GInsideGuardedLogWrite = 1;
        try
        {
            Serialize(Data, Event);
        }
        catch (...)
        {
        }
        GInsideGuardedLogWrite = 0;
        return;
    }
    if (appIsLogSuppressed(Event))
        return;
    if (!LogAr && !Dead)
        Open();
    if (LogAr && Event != NAME_Title)
    {
        Write(*Event);
        Write(": ");
        Write(Data);
        Write("\r\n");
    }
    if (GLogHook)
        GLogHook->Serialize(Data, Event);
}

void FOutputDeviceFile::Open()
{
    if (!Filename[0])
        DeriveFilename();
    LogAr = GFileManager->CreateFileWriter(Filename, LogWriteFlags | (Opened ? FILEWRITE_Append : 0), GNull);
    if (!LogAr)
    {
        Dead = 1;
        return;
    }
    Opened = 1;
    Logf(NAME_Log, "Log file open, %s", appTimestamp());
}

void FOutputDeviceFile::DeriveFilename()
{
    appStrncpy(Filename, appBaseDir(), sizeof(Filename));
    const int32_t BaseLength = appStrlen(Filename);
    if (Parse(appCmdLine(), "LOG=", Filename + BaseLength, sizeof(Filename) - BaseLength))
        return;
    if (Parse(appCmdLine(), "ABSLOG=", Filename, sizeof(Filename)))
        return;
    appStrncat(Filename, appProgramName(), sizeof(Filename));
    appStrncat(Filename, ".log", sizeof(Filename));
}

void FOutputDeviceFile::Write(const char* Text)
{
    LogAr->Serialize(const_cast<char*>(Text), appStrlen(Text));
}
