/*
 * Shows a message box through SDL and returns the answer. The message goes to the log first, then
 * title and text are converted to UTF-8 in heap buffers that live until the box is done. Type 2
 * asks a yes/no question; other types only inform and return 1, even if SDL could not show the
 * box.
 */
#include "VoMessageBox.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_messagebox.h>

#include "Config/VoLocalize.h"
#include "VoConfig.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoText.h"

// SDL takes UTF-8; a Windows-1252 character needs at most three bytes of it.
static char* NewUtf8(const char* Ansi)
{
    // "Yes" gets 3 * 3 + 1 = 10 bytes, the last for the terminator. The caller releases the buffer
    // with appFree.
    const int32_t Size = 3 * appStrlen(Ansi) + 1;
    return appAnsiToUtf8(Ansi, static_cast<char*>(appMalloc(Size, "MessageBox")), Size);
}

static void LogNotShown()
{
    GLog->Logf(NAME_Warning, "Message box not shown: %s", SDL_GetError());
}

static UBOOL AskYesNo(const char* Title, const char* Text)
{
    // Without a configuration there is no localised text to look up, so the English words serve.
    const bool Localized = GConfig != nullptr;
    char Yes[64];
    char No[64];
    appAnsiToUtf8(Localized ? LocalizeGeneral("Yes", "Core") : "Yes", Yes, sizeof(Yes));
    appAnsiToUtf8(Localized ? LocalizeGeneral("No", "Core") : "No", No, sizeof(No));
    const SDL_MessageBoxButtonData Buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, Yes},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, No},
    };
    const SDL_MessageBoxData Box = {SDL_MESSAGEBOX_INFORMATION, nullptr, Title, Text, 2, Buttons, nullptr};
    int ButtonId = 0;
    if (!SDL_ShowMessageBox(&Box, &ButtonId))
    {
        LogNotShown();
        // A question that could not be shown counts as No.
        return 0;
    }
    return ButtonId == 1;
}

static void Show(int32_t Type, const char* Title, const char* Text)
{
    const SDL_MessageBoxFlags Icon = Type == 1 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (!SDL_ShowSimpleMessageBox(Icon, Title, Text, nullptr))
        LogNotShown();
}

UBOOL appMessageBox(int32_t Type, const char* Title, const char* Text)
{
    if (GLog)
        GLog->Logf(NAME_Warning, "Message box: %s: %s", Title, Text);
    char* Utf8Title = NewUtf8(Title);
    char* Utf8Text = NewUtf8(Text);
    UBOOL Result = 1;
    if (Type == 2)
        Result = AskYesNo(Utf8Title, Utf8Text);
    else
        Show(Type, Utf8Title, Utf8Text);
    appFree(Utf8Title);
    appFree(Utf8Text);
    return Result;
}
