// The dialog database files: tab-separated tables, as a spreadsheet exports them, that declare
// the mission, line-type, speaker and face codes and list one recorded line per row.
//
// A file is outside input: every problem costs only its list token or its record and is one
// log line with the line number; the file is always read to its end. Entry and camera indices
// are 16-bit, so records past 32767 lines or distinct shots are dropped with a line each.
#include <cctype>
#include <cstring>

#include "CoreGlobals.h"
#include "Level/GameEngine/VoGameEnginePrivate.h"
#include "VoDialogPrivate.h"
#include "VoFactory.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoText.h"
#include "VoTextBuffer.h"

namespace
{
constexpr int32_t LINE_SIZE = 1024;   // 1023 characters and the terminator
constexpr int32_t FIELD_LENGTH = 512; // characters of a field
constexpr int32_t TOKEN_SIZE = 256;   // a list token and its terminator

// The columns of a record line, the first one 0.
enum ERecordColumn : int32_t
{
    COL_IdFirst,
    COL_IdSecond,
    COL_Mission,
    COL_Type,
    COL_Speaker,
    COL_Listener,
    COL_Number,
    COL_Text,
    COL_Unused,
    COL_ExtraTime,
    COL_NextLine,
    COL_ReturnLine,
    COL_Tag,
    COL_Events,
    COL_Conditional,
    COL_Camera,
    COL_SpeakerAnim,
    COL_ListenerAnim,
    COL_SpeakerFace,
    COL_ListenerFace,
    RECORD_COLUMNS
};

// The fields of one record line; an empty field counts as absent.
struct FRecordRow
{
    char Fields[RECORD_COLUMNS][FIELD_LENGTH + 1];
    int32_t LineNumber = 0;

    bool Has(int32_t Column) const { return Fields[Column][0] != 0; }
    const char* operator[](int32_t Column) const { return Fields[Column]; }
};

const FDialogListItem* FindListItem(const TArray<FDialogListItem>& List, const char* Code)
{
    for (int32_t i = 0; i < List.Num(); i++)
    {
        if (appStricmp(*List(i).Name, Code) == 0)
            return &List(i);
    }
    return nullptr;
}

bool IsThreeDigits(const char* Text)
{
    return appStrlen(Text) == DIALOG_CODE_LENGTH && std::isdigit(static_cast<unsigned char>(Text[0])) &&
           std::isdigit(static_cast<unsigned char>(Text[1])) && std::isdigit(static_cast<unsigned char>(Text[2]));
}

// A link written as mission, type, speaker and number, reordered into key order with any
// listener: type and speaker, "???", number, mission. A shorter text gives a shorter pattern,
// whose pieces never move out of their places in the key.
FString LinkPattern(const char* Text)
{
    const FString Link = FString(Text).Caps();
    const int32_t Length = Link.Len();
    FString Pattern = Link.Mid(DIALOG_CODE_LENGTH, 2 * DIALOG_CODE_LENGTH);
    if (Length > 3 * DIALOG_CODE_LENGTH)
    {
        Pattern += "???";
        Pattern += *Link.Mid(3 * DIALOG_CODE_LENGTH, DIALOG_CODE_LENGTH);
        if (Length >= 4 * DIALOG_CODE_LENGTH)
            Pattern += *Link.Left(DIALOG_CODE_LENGTH);
    }
    return Pattern;
}

class FDatabaseReader
{
public:
    FDatabaseReader(FDialogEngine& InEngine, bool bInShared) : Engine(InEngine), bShared(bInShared) {}

    // One line of the file, numbered from 1.
    void ReadLine(const char* Line, int32_t LineNumber)
    {
        const char* Cursor = Line;
        Row.LineNumber = LineNumber;
        ParseTabField(Cursor, Row.Fields[0], FIELD_LENGTH);
        const char* First = Row[0];
        if (std::strcmp(First, "Missions") == 0)
            ReadList(Cursor, Engine.Missions, First, true);
        else if (std::strcmp(First, "Types") == 0)
            ReadList(Cursor, Engine.Types, First, true);
        else if (std::strcmp(First, "Speakers") == 0)
            ReadList(Cursor, Engine.Speakers, First, true);
        else if (std::strcmp(First, "Faces") == 0)
            ReadList(Cursor, Engine.Faces, First, false);
        else if (appStrlen(First) == DIALOG_CODE_LENGTH)
        {
            for (int32_t Column = 1; Column < RECORD_COLUMNS; Column++)
                ParseTabField(Cursor, Row.Fields[Column], FIELD_LENGTH);
            ReadRecord();
        }
    }

private:
    FDialogEngine& Engine;
    const bool bShared;
    FRecordRow Row;

    // Names get the running value: 1, 2, 3 ... until a number sets it for all that follow.
    void ReadList(const char* Cursor, TArray<FDialogListItem>& List, const char* Keyword, bool bThreeCharacters)
    {
        int32_t Value = 1;
        bool bNumbered = false;
        char Token[TOKEN_SIZE];
        for (;;)
        {
            while (*Cursor == ' ' || *Cursor == '\t')
                Cursor++;
            if (!*Cursor)
                return;
            ParseToken(Cursor, Token, TOKEN_SIZE, 0);
            if (appAtoi(Token) > 0)
            {
                Value = appAtoi(Token);
                bNumbered = true;
                continue;
            }
            if (bThreeCharacters && appStrlen(Token) != DIALOG_CODE_LENGTH)
            {
                GLog->Logf("ERROR: DIALOG ENGINE - Invalid field name ['%s'] specified in '%s' list", Token, Keyword);
                continue;
            }
            List.AddItem(FDialogListItem{static_cast<uint16_t>(Value), FString(Token).Caps()});
            if (!bNumbered)
                Value++;
        }
    }

    void Unrecognized(const char* What, const char* Text) const
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Line %d : Unrecognized '%s' specifier ['%s']", Row.LineNumber, What, Text);
    }

    // A code column against its list: false (the record dropped) when the column is absent,
    // names no item (logged) or an item of value 0.
    bool ReadCode(int32_t Column, const TArray<FDialogListItem>& List, const char* What, uint16_t& Value) const
    {
        if (!Row.Has(Column))
            return false;
        const FDialogListItem* Item = FindListItem(List, Row[Column]);
        if (!Item)
        {
            Unrecognized(What, Row[Column]);
            return false;
        }
        Value = Item->Value;
        return Value != 0;
    }

    // Whether the key's columns hold a valid line; its type's value goes to Type.
    bool ReadKeyColumns(uint16_t& Type) const
    {
        if (!Row.Has(COL_IdSecond) || appStrlen(Row[COL_IdSecond]) != DIALOG_CODE_LENGTH)
        {
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : Recording ID is invalid ['%s:%s']", Row.LineNumber,
                       Row[COL_IdFirst], Row[COL_IdSecond]);
            return false;
        }
        uint16_t Value = 0;
        if (!ReadCode(COL_Mission, Engine.Missions, "Mission", Value) ||
            !ReadCode(COL_Type, Engine.Types, "Type", Type) ||
            !ReadCode(COL_Speaker, Engine.Speakers, "Speaker", Value))
            return false;
        if (Row.Has(COL_Listener) && !ReadCode(COL_Listener, Engine.Speakers, "Listener", Value))
            return false;
        if (!IsThreeDigits(Row[COL_Number]))
        {
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : Unrecognized 'ID' specifier ['%s']", Row.LineNumber,
                       Row[COL_Number]);
            return false;
        }
        if (!Row.Has(COL_Text))
        {
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : 'Text' string is zero length.", Row.LineNumber);
            return false;
        }
        return true;
    }

    // A text column that begins with "(" is a note, not a value.
    bool HasValue(int32_t Column) const { return Row.Has(Column) && Row[Column][0] != '('; }

    // The camera column: a shot (shared with equal ones) or a name. False when a new shot
    // would pass the 16-bit index.
    bool ReadCamera(FDialogEntry& Entry) const
    {
        const char* Text = Row[COL_Camera];
        if (std::strncmp(Text, "CAM(", 4) != 0)
        {
            Entry.CameraName = DialogName(Text);
            return true;
        }
        const FDialogCamera Shot = FDialogEngine::ParseCameraShot(Text);
        if (!Shot.Flags)
        {
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : Camera direction '%s' is not valid", Row.LineNumber, Text);
            return true;
        }
        for (int32_t i = 0; i < Engine.Cameras.Num(); i++)
        {
            if (std::memcmp(&Engine.Cameras(i), &Shot, sizeof(Shot)) == 0)
            {
                Entry.Camera = static_cast<int16_t>(i);
                return true;
            }
        }
        if (Engine.Cameras.Num() >= MAX_DIALOG_RECORDS)
        {
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : More than %d camera shots, the line is dropped",
                       Row.LineNumber, MAX_DIALOG_RECORDS);
            return false;
        }
        Entry.Camera = static_cast<int16_t>(Engine.Cameras.AddItem(Shot));
        return true;
    }

    void ReadOptionalColumns(FDialogEntry& Entry) const
    {
        if (Row.Has(COL_ExtraTime))
            Entry.ExtraTime = appAtof(Row[COL_ExtraTime]);
        if (Row.Has(COL_NextLine))
            Entry.NextLineSpec = LinkPattern(Row[COL_NextLine]);
        if (Row.Has(COL_ReturnLine))
            Entry.ReturnLineSpec = LinkPattern(Row[COL_ReturnLine]);
        if (HasValue(COL_Tag))
            Entry.Tag = DialogName(Row[COL_Tag]);
        if (HasValue(COL_Events))
            Entry.Events = Row[COL_Events];
        if (HasValue(COL_Conditional))
            Entry.Conditional = Row[COL_Conditional];
        FName* Names[] = {&Entry.SpeakerAnim, &Entry.ListenerAnim, &Entry.SpeakerFace, &Entry.ListenerFace};
        for (int32_t i = 0; i < 4; i++)
        {
            if (Row.Has(COL_SpeakerAnim + i))
                *Names[i] = DialogName(Row[COL_SpeakerAnim + i]);
        }
    }

    void ReadRecord()
    {
        FDialogEntry Entry;
        uint16_t Type = 0;
        if (!ReadKeyColumns(Type))
            return;
        if (Engine.Entries.Num() >= MAX_DIALOG_RECORDS)
        {
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : More than %d dialog lines, the line is dropped",
                       Row.LineNumber, MAX_DIALOG_RECORDS);
            return;
        }
        if (Row.Has(COL_Camera) && !ReadCamera(Entry))
            return;
        ReadOptionalColumns(Entry);
        Entry.Id = FString(Row[COL_IdFirst]) + Row[COL_IdSecond];
        Entry.Text = Row[COL_Text];
        Entry.Type = static_cast<int16_t>(Type);
        Entry.Index = static_cast<int16_t>(Engine.Entries.Num());
        Entry.LineNumber = static_cast<int16_t>(Row.LineNumber < MAX_DIALOG_RECORDS ? Row.LineNumber : MAX_DIALOG_RECORDS);
        Entry.Flags = bShared ? DEF_Shared : 0;
        const char* Listener = Row.Has(COL_Listener) ? Row[COL_Listener] : DIALOG_ANY_LISTENER;
        Entry.Key = (FString(Row[COL_Type]) + Row[COL_Speaker] + Listener + Row[COL_Number] + Row[COL_Mission]).Caps();
        new (Engine.Entries) FDialogEntry(Entry);
    }
};
}

void FDialogEngine::LoadTextDatabase(const char* Filename)
{
    // The name comes from the map's level information: it must stay inside the folder. A
    // missing file is this engine's own error line, not the import's.
    UObject* Imported = nullptr;
    if (IsPlainFileName(Filename))
        Imported = UFactory::ImportObjectFromFile(UTextBuffer::StaticClass(), UObject::GetTransientPackage(), NAME_None,
                                                  0, *(FString("..\\int\\") + Filename), nullptr, nullptr, nullptr,
                                                  nullptr);
    auto* Buffer = static_cast<UTextBuffer*>(Imported);
    if (!Buffer)
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Could not load text dialog file '%s'", Filename);
        return;
    }
    // The buffer is left to the collector; its text is not needed past this call.
    const FString Text = Buffer->Text;
    Buffer->Text.Empty();
    GLog->Logf("*** DIALOG ENGINE - Processing %s", Filename);
    FDatabaseReader Reader(*this, appStrnicmp(Filename, "GEN", 3) == 0);
    const char* Cursor = *Text;
    char Line[LINE_SIZE];
    for (int32_t LineNumber = 1; ParseLine(Cursor, Line, LINE_SIZE, 0); LineNumber++)
        Reader.ReadLine(Line, LineNumber);
}
