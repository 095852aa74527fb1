// In-game documents: each document is a section of a ".int" file in "..\int\", each of its
// lines one layout command (a paragraph, a title, a colour, a font size, an image) that the
// viewer's script lays out and draws. The reading is apart from the script events, so that
// every line can be read without a viewer.
#pragma once

#include <cstdint>

#include "VoTemplate.h"

// What a document's lines ask for, in their order.
class FDocumentReader
{
public:
    virtual void LoadText(const char* Text) = 0;
    virtual void SetTitle(const char* Text) = 0;
    virtual void SetColor(const char* Text) = 0;
    virtual void SetFontSize(int32_t Size) = 0;
    // Justify 1 left, 2 right, 3 centred; Style 2 when the line names one, else 1.
    virtual void DefineImage(const char* ImageName, uint8_t Justify, uint8_t Style) = 0;
    virtual ~FDocumentReader() = default;
};

// One line ("key=value") of a document. A TEXT line is a paragraph and may also define an
// image; TITLE, COLOR and SIZE exclude each other and the image.
void ReadDocumentLine(const char* Line, FDocumentReader& Reader);

// Every line of Section of the document file named by FileName (its base name up to the first
// '.' in "..\int\" with ".int"), in file order. 0 when there is no such file or section, or
// when the base name is too long for a document path.
UBOOL ReadDocument(const char* Section, const char* FileName, FDocumentReader& Reader);

// The package of the document file named by FileName, for the localisation lookup; the empty
// text when the base name is too long for a document path.
FString DocumentPackage(const char* FileName);

// Whether "..\int\Document.int" has the section.
UBOOL HasDocument(const char* Section);
