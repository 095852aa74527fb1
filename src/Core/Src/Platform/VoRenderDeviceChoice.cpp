/*
 * Lets the user pick the render device from a fixed list and stores the pick in the configuration.
 * MakeRenderDeviceQuestion builds the text, the captions and the default from the current setting,
 * AskForRenderDevice shows them in an SDL message box, and ApplyRenderDeviceAnswer writes the
 * result. The three are tied together by the index into OfferedDevices, which is at once the
 * caption's position, the button's id and the answer.
 */
#include "VoRenderDeviceChoice.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_messagebox.h>

#include "Config/VoLocalize.h"
#include "VoConfig.h"
#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
// Class paths in the order of the buttons. GameRenderDevice is compared with them and set from
// them, so they must be spelled as the configuration spells them.
constexpr const char* OfferedDevices[] = {
#if defined(_WIN32)
    "D3D12Drv.D3D12RenderDevice",
#endif
    "VulkanDrv.VulkanRenderDevice",
};
constexpr int32_t OfferedCount = static_cast<int32_t>(sizeof(OfferedDevices) / sizeof(OfferedDevices[0]));

constexpr const char EngineSection[] = "Engine.Engine";

// A Windows-1252 character needs at most three bytes in UTF-8, so 10 characters get 31 bytes with
// the terminator.
FString Utf8Of(const FString& Ansi)
{
    TArray<char> Buffer;
    Buffer.AddZeroed(3 * Ansi.Len() + 1);
    return FString(appAnsiToUtf8(*Ansi, Buffer.GetData(), Buffer.Num()));
}
}

FRenderDeviceQuestion MakeRenderDeviceQuestion()
{
    const FString Current = GConfig->GetStr(EngineSection, "GameRenderDevice");
    FRenderDeviceQuestion Question;
    Question.Message = FString::Printf("Which graphics driver should the game draw with? It uses %s now.",
                                       GetClassCaption(*Current));
    // Stays INDEX_NONE when the configured device is not among those offered; no device button
    // then answers to Return.
    Question.DefaultDevice = INDEX_NONE;
    for (int32_t Index = 0; Index < OfferedCount; Index++)
    {
        Question.Captions.AddItem(FString(GetClassCaption(OfferedDevices[Index])));
        if (!appStricmp(OfferedDevices[Index], *Current))
            Question.DefaultDevice = Index;
    }
    return Question;
}

void ApplyRenderDeviceAnswer(int32_t Chosen)
{
    // Cancel arrives as -1 and leaves the configuration as it was.
    if (Chosen < 0 || Chosen >= OfferedCount)
        return;
    const char* Device = OfferedDevices[Chosen];
    GLog->Logf(NAME_Init, "Render device chosen: %s", Device);
    GConfig->SetString(EngineSection, "GameRenderDevice", Device);
    // Both settings get the same device, so that windowed and full-screen drawing do not part
    // ways.
    GConfig->SetString(EngineSection, "WindowedRenderDevice", Device);
}

void AskForRenderDevice()
{
    const FRenderDeviceQuestion Question = MakeRenderDeviceQuestion();
    TArray<FString> Texts;
    SDL_MessageBoxButtonData Buttons[OfferedCount + 1];
    for (int32_t Index = 0; Index < OfferedCount; Index++)
        Texts.AddItem(Utf8Of(Question.Captions(Index)));
    // The buttons hold bare pointers into Texts, so it is filled completely first and lives until
    // the box has closed.
    for (int32_t Index = 0; Index < OfferedCount; Index++)
    {
        const SDL_MessageBoxButtonFlags Flags = Index == Question.DefaultDevice ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        Buttons[Index] = {Flags, Index, *Texts(Index)};
    }
    // The id -1 lies outside the list, so ApplyRenderDeviceAnswer ignores it.
    Buttons[OfferedCount] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, -1, "Cancel"};
    const FString Message = Utf8Of(Question.Message);
    const SDL_MessageBoxData Box = {SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, nullptr,
                                    "Video Driver", *Message, OfferedCount + 1, Buttons, nullptr};
    int Chosen = -1;
    // Without a display the box fails, and the configured device simply stays in use.
    if (!SDL_ShowMessageBox(&Box, &Chosen))
    {
        GLog->Logf(NAME_Init, "Can't ask for the render device: %s", SDL_GetError());
        return;
    }
    ApplyRenderDeviceAnswer(Chosen);
}
