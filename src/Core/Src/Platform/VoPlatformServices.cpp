// GUIDs, the clipboard, other processes and URLs. Stand-in for the Windows random source:
// getrandom.
#include <sys/random.h>

#include <cerrno>

#include <SDL3/SDL_clipboard.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_misc.h>
#include <SDL3/SDL_process.h>
#include <SDL3/SDL_stdinc.h>

#include "Config/VoLocalize.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"
#include "VoText.h"

namespace
{
// A UTF-8 copy for SDL from GMalloc under Tag: a Windows-1252 character needs at most three
// bytes. The caller frees it.
char* NewUtf8(const char* Ansi, const char* Tag)
{
    const int32_t Size = 3 * appStrlen(Ansi) + 1;
    return appAnsiToUtf8(Ansi, static_cast<char*>(appMalloc(Size, Tag)), Size);
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal. The loop carries on
// behind the bytes already written and repeats an interrupted call, until Size has come down to 0.
void FillRandom(void* Data, size_t Size)
{
    uint8_t* Bytes = static_cast<uint8_t*>(Data);
    while (Size > 0)
    {
        const ssize_t Read = getrandom(Bytes, Size, 0);
        if (Read < 0 && errno == EINTR)
            continue;
        // A result of 0 would make no progress, and -1 added to Bytes would step backwards, so
        // neither may get past this point.
        check(Read > 0);
        Bytes += Read;
        Size -= static_cast<size_t>(Read);
    }
}
}

// The whole structure is filled with random bytes; no version or variant bits are set in it.
FGuid appCreateGuid()
{
    FGuid Guid;
    FillRandom(&Guid, sizeof(Guid));
    return Guid;
}

void appClipboardCopy(const char* Str)
{
    char* Utf8 = NewUtf8(Str, "Clipboard");
    if (!SDL_SetClipboardText(Utf8))
        GLog->Logf("Could not copy to the clipboard: %s", SDL_GetError());
    appFree(Utf8);
}

FString appClipboardPaste()
{
    char* Utf8 = SDL_GetClipboardText();
    if (!Utf8)
        return FString();
    // Text never takes more bytes in Windows-1252 than in UTF-8, so the UTF-8 length plus the
    // terminator is enough.
    const int32_t Size = appStrlen(Utf8) + 1;
    char* Ansi = static_cast<char*>(appMalloc(Size, "Clipboard"));
    FString Result(appUtf8ToAnsi(Utf8, Ansi, Size));
    appFree(Ansi);
    // SDL allocated this string, so it goes back through SDL_free, while Ansi came from appMalloc
    // and goes to appFree.
    SDL_free(Utf8);
    return Result;
}

// Adds only a log line to appLaunchProcess, whose result it passes on.
UBOOL appCreateProc(const char* Executable, const char* Parameters)
{
    GLog->Logf("CreateProc %s %s", Executable, Parameters);
    return appLaunchProcess(Executable, Parameters);
}

// The process runs on unwatched: its handle is released at once.
UBOOL appLaunchProcess(const char* Executable, const char* Parameters)
{
    // SDL wants an argument vector: the program first, then one entry for each token, then a null.
    // Parameters of "a b" thus give four entries: the executable, "a", "b" and null.
    TArray<char*> Args;
    Args.AddItem(NewUtf8(Executable, "ProcessArg"));
    FString Token;
    for (const char* Rest = Parameters; ParseToken(Rest, Token, 0);)
        Args.AddItem(NewUtf8(*Token, "ProcessArg"));
    Args.AddItem(nullptr);
    // With false, SDL sets up no pipes to the process's input and output, so nothing here has to
    // be drained while it runs.
    SDL_Process* Process = SDL_CreateProcess(Args.GetData(), false);
    if (Process)
        SDL_DestroyProcess(Process);
    else
        GLog->Logf("Could not start %s: %s", Executable, SDL_GetError());
    // The copies are freed whether or not the process started, and only after the log line has
    // read SDL's error. The check passes over the closing null.
    for (int32_t Index = 0; Index < Args.Num(); Index++)
        if (Args(Index))
            appFree(Args(Index));
    return Process != nullptr;
}

// Error may be null. Otherwise it is always written: emptied on success, set to the localized
// "UrlFailed" text on failure.
void appLaunchURL(const char* URL, const char* Parameters, FString* Error)
{
    GLog->Logf("LaunchURL %s %s", URL, Parameters ? Parameters : "");
    char* Utf8 = NewUtf8(URL, "LaunchURL");
    const bool Opened = SDL_OpenURL(Utf8);
    appFree(Utf8);
    if (Error)
        *Error = Opened ? "" : LocalizeError("UrlFailed", "Core");
}
