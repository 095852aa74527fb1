// In-game documents: the input is a document file, read as the viewer reads one section of it
// ("Doc") and as the document search asks "Document.int" for that section; each of its raw
// lines also goes through the line reader unparsed by the ini reader. Every line's layout
// command reaches a reader that only counts: script draws the rest. A crash, a sanitizer
// report or a fatal error is a finding.
#include "FuzzSupport.h"

#include <string>

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "Gameplay/Documents/VoDocument.h"

namespace
{
class FCountingReader : public FDocumentReader
{
public:
    void LoadText(const char* Text) override { Count(Text); }
    void SetTitle(const char* Text) override { Count(Text); }
    void SetColor(const char* Text) override { Count(Text); }
    void SetFontSize(int32_t Size) override { Characters += Size & 1; }
    void DefineImage(const char* ImageName, uint8_t Justify, uint8_t Style) override
    {
        Count(ImageName);
        Characters += Justify + Style;
    }

    size_t Characters = 0;

private:
    void Count(const char* Text) { Characters += std::string(Text).size(); }
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    FCountingReader Reader;
    ServeFuzzPath("..\\int\\Fuzzed.int", Data, Size);
    ReadDocument("Doc", "Fuzzed.txt", Reader);
    GConfig->Flush(1, "..\\int\\Fuzzed.int");
    ServeFuzzPath("..\\int\\Document.int", Data, Size);
    HasDocument("Doc");
    GConfig->Flush(1, "..\\int\\Document.int");

    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    size_t Start = 0;
    while (Start <= Text.size())
    {
        size_t End = Text.find_first_of("\r\n", Start);
        if (End == std::string::npos)
            End = Text.size();
        ReadDocumentLine(Text.substr(Start, End - Start).c_str(), Reader);
        Start = End + 1;
    }
    return 0;
}
