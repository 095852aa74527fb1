// The program's and the machine's names. Stand-ins for the Windows queries: the executable
// from /proc/self/exe, the computer from gethostname, the user from the password database
// (never from the environment).
#include <pwd.h>
#include <unistd.h>

#include <SDL3/SDL_filesystem.h>

#include "VoPlatform.h"
#include "VoText.h"

const char* appBaseDir()
{
    // The static array holds the converted path for the rest of the run. If SDL returns null it
    // stays empty, and the next call asks again.
    static char BaseDir[1024] = "";
    if (!BaseDir[0])
        if (const char* Utf8 = SDL_GetBasePath())
            appUtf8ToAnsi(Utf8, BaseDir, sizeof(BaseDir));
    return BaseDir;
}

static void ReadExecutablePath(char* Path, int32_t Size)
{
    // Three bytes for each of the 1024 characters the caller's buffer can hold.
    char Utf8[3072];
    const ssize_t Length = readlink("/proc/self/exe", Utf8, sizeof(Utf8) - 1);
    // readlink writes no terminator, which is why it was offered one byte less than the array. On
    // failure it returns -1, and the path becomes an empty string.
    Utf8[Length > 0 ? Length : 0] = 0;
    appUtf8ToAnsi(Utf8, Path, Size);
}

const char* appExecutablePath()
{
    static char Path[1024] = "";
    // A separate flag, so that a failed read, which leaves Path empty, is not repeated on each
    // call.
    static bool Read = false;
    if (!Read)
    {
        ReadExecutablePath(Path, sizeof(Path));
        Read = true;
    }
    return Path;
}

// Takes what follows the last slash of either kind and cuts it at its first dot:
// "/opt/bin/VadAv.x64" gives "VadAv", which is then replaced by "Tarvex", the name it shares with
// "TarvexEd".
static void DeriveProgramName(const char* Path, char* Name, int32_t Size)
{
    const char* File = Path;
    for (const char* C = Path; *C; C++)
        if (*C == '\\' || *C == '/')
            File = C + 1;
    appStrncpy(Name, File, Size);
    if (char* Dot = appStrchr(Name, '.'))
        *Dot = 0;
    if (!appStricmp(Name, "TarvexEd") || !appStricmp(Name, "VadAv"))
        appStrncpy(Name, "Tarvex", Size);
}

const char* appProgramName()
{
    static char Name[256] = "";
    if (!Name[0])
        DeriveProgramName(appExecutablePath(), Name, sizeof(Name));
    return Name;
}

// Drops other characters instead of replacing them, so "my-host.01" becomes "myhost01". Dest is
// terminated even when Source is cut to fit or nothing is kept.
static void KeepLettersAndDigits(const char* Source, char* Dest, int32_t Size)
{
    int32_t Count = 0;
    for (const char* C = Source; *C && Count < Size - 1; C++)
        if (appIsLetterOrDigit(*C))
            Dest[Count++] = *C;
    Dest[Count] = 0;
}

const char* appComputerName()
{
    static char Name[256] = "";
    if (!Name[0])
    {
        // gethostname may leave a truncated name unterminated. The array starts zeroed and its
        // last byte is not offered, so the text ends there at the latest.
        char Host[257] = "";
        gethostname(Host, sizeof(Host) - 1);
        KeepLettersAndDigits(Host, Name, sizeof(Name));
    }
    return Name;
}

const char* appUserName()
{
    static char Name[256] = "";
    if (!Name[0])
    {
        passwd Entry;
        passwd* Found = nullptr;
        // The strings of Entry point into this array, so the name is copied out before the block
        // ends.
        char Strings[4096];
        if (getpwuid_r(geteuid(), &Entry, Strings, sizeof(Strings), &Found) == 0 && Found)
            KeepLettersAndDigits(Found->pw_name, Name, sizeof(Name));
    }
    return Name;
}
