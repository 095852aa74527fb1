/*
 * Keeps a disc's files both in a folder and in a map, so that a test can compare what was
 * installed with what was written. Command line tools make the manifest and the image from that
 * folder. An event's handling is awaited through a marker queued behind it.
 */
#include "ProgressTestSupport.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_timer.h>

#include <gtest/gtest.h>

void FTestDisc::Add(const std::string& Path, const std::string& Bytes)
{
    WriteWholeFile(Folder / Path, Bytes);
    Contents[Path] = Bytes;
}

std::string FTestDisc::Manifest() const
{
    // The tool runs inside the folder, so the manifest names the files relative to it.
    std::string CommandLine = "cd " + ShellQuote(Folder.string()) + " && sha1sum --";
    for (const auto& [Path, Bytes] : Contents)
        CommandLine += " " + ShellQuote(Path);
    int ExitCode = 0;
    std::string Text = RunTool(CommandLine, &ExitCode);
    EXPECT_EQ(ExitCode, 0) << CommandLine;
    return Text;
}

bool MakeIsoImage(const std::filesystem::path& Folder, const std::filesystem::path& Image)
{
    return MakeImageWithTool("xorriso -no_rc -outdev IMAGE -- -joliet on -map SOURCE /", Folder, Image);
}

FScopedHint::FScopedHint(const char* InName, const char* Value) : Name(InName)
{
    SDL_SetHintWithPriority(Name, Value, SDL_HINT_OVERRIDE);
}

// The hint goes back to the environment's value or SDL's default, not to one set before this
// object.
FScopedHint::~FScopedHint()
{
    SDL_ResetHint(Name);
}

// The loop takes events in order, so once the marker behind the event is gone, the event has
// been taken and acted on.
bool PushEventAndWaitUntilTaken(SDL_EventType Type)
{
    SDL_Event Event{};
    Event.type = Type;
    SDL_Event Marker{};
    Marker.type = SDL_EVENT_USER;
    if (!SDL_PushEvent(&Event) || !SDL_PushEvent(&Marker))
        return false;
    for (int Waited = 0; Waited < 10000; Waited++)
    {
        if (!SDL_HasEvent(SDL_EVENT_USER))
            return true;
        SDL_Delay(1);
    }
    return false;
}
