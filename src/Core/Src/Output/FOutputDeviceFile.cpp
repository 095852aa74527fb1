#include "FOutputDeviceFile.h"

#include <unistd.h>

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

// Room for the longest formatted line (Logf's 4,095 characters) with its category.
constexpr int32_t LINE_BUFFER = 4096 + NAME_SIZE + 4;
}

FOutputDeviceFile::~FOutputDeviceFile()
{
    if (LogAr)
    {
        // A child forked from the run (a message box is shown from one) ends with a copy of this
        // device: its end is not the run's.
        if (getpid() == OpenedBy)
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
    // A line may quote a peer, a file or a script: its control characters would end the line
    // early or steer the terminal the hook writes to.
    FString Escaped;
    const char* Line = appEscapeControls(Data, Escaped);
    if (LogAr && Event != NAME_Title)
        WriteLine(*Event, Line);
    if (GLogHook)
        GLogHook->Serialize(Line, Event);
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
    OpenedBy = getpid();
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

// The writer writes each piece through: a line that fits goes as one piece, so that the file
// never ends inside it; a longer one goes in its parts.
void FOutputDeviceFile::WriteLine(const char* Category, const char* Text)
{
    const int32_t CategoryLength = appStrlen(Category), TextLength = appStrlen(Text);
    if (CategoryLength + TextLength + 4 > LINE_BUFFER)
    {
        Write(Category);
        Write(": ");
        Write(Text);
        Write("\r\n");
        return;
    }
    char Line[LINE_BUFFER];
    appMemcpy(Line, Category, CategoryLength);
    appMemcpy(Line + CategoryLength, ": ", 2);
    appMemcpy(Line + CategoryLength + 2, Text, TextLength);
    appMemcpy(Line + CategoryLength + 2 + TextLength, "\r\n", 2);
    LogAr->Serialize(Line, CategoryLength + TextLength + 4);
}

void FOutputDeviceFile::Write(const char* Text)
{
    LogAr->Serialize(const_cast<char*>(Text), appStrlen(Text));
}
