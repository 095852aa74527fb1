// The layout commands of a document's lines. The first word of a line picks the command in
// any case; the command's text starts one character (the '=') after the word.
#include "VoDocument.h"

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoFileNameBase.h"
#include "VoParse.h"
#include "VoTemplate.h"
#include "VoText.h"
#include "Actor/Life/VoActorLocalize.h"

namespace
{
// "..\int\" + base + ".int" fits 63 characters.
constexpr int32_t MAX_DOCUMENT_PACKAGE = 63 - 4;
constexpr int32_t SECTION_BUFFER_SIZE = 32767;
constexpr const char FOUND_DOCUMENTS_FILE[] = "..\\int\\Document.int";

enum EImageJustify : uint8_t
{
    JUSTIFY_Left = 1,
    JUSTIFY_Right = 2,
    JUSTIFY_Center = 3,
};

// The text after Word when Text begins with it (in any case), else null.
const char* AfterWord(const char* Text, const char* Word)
{
    const int32_t Length = appStrlen(Word);
    return appStrnicmp(Text, Word, Length) == 0 ? Text + Length : nullptr;
}

// The command's text: past the separator that follows the word, empty when nothing follows.
const char* CommandText(const char* AfterTheWord)
{
    return *AfterTheWord ? AfterTheWord + 1 : AfterTheWord;
}

uint8_t ImageJustify(const char* Line)
{
    FString Value;
    if (!Parse(Line, "JUSTIFY=", Value))
        return JUSTIFY_Center;
    if (appStricmp(*Value, "Left") == 0)
        return JUSTIFY_Left;
    if (appStricmp(*Value, "Right") == 0)
        return JUSTIFY_Right;
    return JUSTIFY_Center;
}

void ReadImage(const char* Text, FDocumentReader& Reader)
{
    FString ImageName;
    if (!Parse(Text, "IMAGE=", ImageName))
        return;
    // Any style named, even 0, is style 2: its value is never read.
    const uint8_t Style = appStrfind(Text, "STYLE=") ? 2 : 1;
    Reader.DefineImage(*ImageName, ImageJustify(Text), Style);
}
}

void ReadDocumentLine(const char* Line, FDocumentReader& Reader)
{
    const char* Text = Line;
    if (const char* Paragraph = AfterWord(Line, "TEXT"))
    {
        Reader.LoadText(CommandText(Paragraph));
        // What follows the word is still read for an image below (never for another command,
        // since it begins with the separator).
        Text = Paragraph;
    }
    if (const char* Title = AfterWord(Text, "TITLE"))
        Reader.SetTitle(CommandText(Title));
    else if (const char* Color = AfterWord(Text, "COLOR"))
        Reader.SetColor(CommandText(Color));
    else if (const char* Size = AfterWord(Text, "SIZE"))
        Reader.SetFontSize(appAtoi(CommandText(Size)));
    else
        ReadImage(Text, Reader);
}

FString DocumentPackage(const char* FileName)
{
    return IntFolderPackage(FileNameBase(FileName), MAX_DOCUMENT_PACKAGE);
}

UBOOL ReadDocument(const char* Section, const char* FileName, FDocumentReader& Reader)
{
    const FString Package = DocumentPackage(FileName);
    if (!Package.Len())
        return 0;
    TArray<char> Lines;
    Lines.AddZeroed(SECTION_BUFFER_SIZE);
    if (!GConfig->GetSection(Section, &Lines(0), SECTION_BUFFER_SIZE, *(Package + ".int")))
        return 0;
    for (const char* Line = &Lines(0); *Line; Line += appStrlen(Line) + 1)
        ReadDocumentLine(Line, Reader);
    return 1;
}

UBOOL HasDocument(const char* Section)
{
    TArray<char> Lines;
    Lines.AddZeroed(SECTION_BUFFER_SIZE);
    return GConfig->GetSection(Section, &Lines(0), SECTION_BUFFER_SIZE, FOUND_DOCUMENTS_FILE);
}
