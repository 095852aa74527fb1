/*
 * Chooses the kind of install source for a path and holds the path helpers the sources share. A
 * folder is accepted as it is, while an image must first pass its Open. The helpers split paths,
 * compare names and convert text byte by byte, without using the locale.
 */
#include "VoInstallSource.h"

#include "VoDirectorySource.h"
#include "VoIsoImage.h"

std::unique_ptr<FInstallSource> OpenInstallSource(const std::filesystem::path& Path, std::string& ErrorText)
{
    std::error_code Error;
    // A failed query gives a status that is neither folder nor regular file, so it ends in the
    // last message.
    std::filesystem::file_status Status = std::filesystem::status(Path, Error);
    if (std::filesystem::is_directory(Status))
        return std::make_unique<FDirectorySource>(Path);
    if (std::filesystem::is_regular_file(Status))
    {
        auto Image = std::make_unique<FIsoImage>(Path);
        std::string ImageError;
        if (Image->Open(ImageError))
            return Image;
        // ImageError continues a sentence that starts with the path, as in "game.iso can't be
        // opened".
        ErrorText = PathToUtf8(Path) + " " + ImageError;
        return nullptr;
    }
    ErrorText = PathToUtf8(Path) + " is not there";
    return nullptr;
}

std::vector<std::string> SplitSourcePath(std::string_view Path)
{
    std::vector<std::string> Components;
    size_t Start = 0;
    // Start may equal the size, which gives one last, empty component that is dropped. "a//b"
    // yields "a" from 0 to 1, nothing at 2, "b" from 3 to 4, and Start becomes 5, which ends the
    // loop.
    while (Start <= Path.size())
    {
        size_t End = Path.find_first_of("/\\", Start);
        if (End == std::string_view::npos)
            End = Path.size();
        if (End > Start)
            Components.emplace_back(Path.substr(Start, End - Start));
        Start = End + 1;
    }
    return Components;
}

static char FoldAsciiLetter(char Character)
{
    // Bytes of multi-byte UTF-8 characters lie outside A-Z and pass unchanged.
    return Character >= 'A' && Character <= 'Z' ? char(Character - 'A' + 'a') : Character;
}

bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    // Also keeps the index within B in the loop below.
    if (A.size() != B.size())
        return false;
    for (size_t Index = 0; Index < A.size(); Index++)
        if (FoldAsciiLetter(A[Index]) != FoldAsciiLetter(B[Index]))
            return false;
    return true;
}

// The char8_t forms convert on every platform and copy where paths are UTF-8 already.
std::filesystem::path Utf8ToPath(std::string_view Text)
{
    return std::filesystem::path(std::u8string(Text.begin(), Text.end()));
}

std::string PathToUtf8(const std::filesystem::path& Path)
{
    std::u8string Text = Path.u8string();
    return std::string(Text.begin(), Text.end());
}
