// The document viewer's natives on the test viewer (ARecordingDocument), whose events record
// what they receive: a document's lines as layout events, the localisation of the viewer's own
// texts from a file that script names, and the search of "Document.int".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Actor/SpawnTestSupport.h"
#include "../GameplayFolderSupport.h"
#include "VoLocalizedText.h"

namespace
{
using FTexts = std::vector<std::string>;

// A document file of another name than Document.int, one section per case below.
const char MANUAL_INT[] = "[Cover]\r\n"
                          "TITLE=Field Manual\r\n"
                          "SIZE=12\r\n"
                          "TEXT=Read this first.\r\n"
                          "[Images]\r\n"
                          "IMAGE=map JUSTIFY=right\r\n"
                          "IMAGE=crest JUSTIFY=Left STYLE=0\r\n"
                          "IMAGE=\"old photo\" JUSTIFY=middle\r\n"
                          "IMAGE=seal\r\n"
                          "[Mixed]\r\n"
                          "TEXT=See IMAGE=chart JUSTIFY=CENTER\r\n"
                          "TEXT=TITLE=not a title\r\n"
                          "TEXT=\r\n"
                          "color=red\r\n"
                          "Size=large\r\n"
                          "TEXT=again\r\n"
                          "TEXT=again\r\n"
                          "Author=nobody\r\n";

struct FDocumentScene
{
    FGameplayFolder Folder;
    FSpawnScene Scene;
    AActor* Viewer = Scene.Spawn(ARecordingDocument::StaticClass());
    FNumberedNatives Natives;

    FDocumentScene()
    {
        Folder.WriteInt("Manual.int", MANUAL_INT);
        Folder.WriteInt("Document.int", "[Orders]\r\nTITLE=Orders\r\n");
        GTestEvents.Reset();
    }

    FTexts Load(const char* Section, const char* File)
    {
        GTestEvents.Reset();
        Natives.Run(Viewer, ENGINE_NATIVE_AZETH_Document_LoadDocument,
                          [&](FScriptAssembler& Code) { Code.StringConst(Section).StringConst(File); });
        return RecordedEventTexts();
    }

    FTexts Find(const char* Section)
    {
        GTestEvents.Reset();
        Natives.Run(Viewer, ENGINE_NATIVE_AZETH_Document_FindDocument,
                          [&](FScriptAssembler& Code) { Code.StringConst(Section); });
        return RecordedEventTexts();
    }
};

// A viewer class with localised texts of its own, below the test viewer.
UClass* LocalizedViewerClass(FSpawnScene& Scene)
{
    UClass* Class = Scene.Builder.Class("LocalViewer", ARecordingDocument::StaticClass());
    Class->ClassConstructor = ARecordingDocument::StaticClass()->ClassConstructor;
    Scene.Builder.Property<UStrProperty>(Class, "Caption", CPF_Localized);
    Scene.Builder.Property<UStrProperty>(Class, "Pages", CPF_Localized, 3);
    Scene.Builder.Property<UStrProperty>(Class, "Author");
    Scene.Builder.LinkClass(Class);
    return Class;
}

FString& StringOf(UObject* Object, const char* Name)
{
    const UProperty* Property = Object->GetClass()->FindPropertyByName(Name);
    return *reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset);
}

FString& ElementOf(UObject* Object, const char* Name, int32_t Index)
{
    const UProperty* Property = Object->GetClass()->FindPropertyByName(Name);
    return *reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset +
                                       Index * Property->ElementSize);
}
}

TEST(GameplayDocument, EachLineBecomesItsLayoutEventInFileOrder)
{
    RunInFreshProcess([] {
        FDocumentScene Doc;
        struct FCase
        {
            const char* Section;
            FTexts Events;
        };
        const FCase Cases[] = {
            {"Cover", {"SetTitle Field Manual", "SetFontSize 12", "LoadText Read this first."}},
            // Justify: right in any case 2, left 1, anything else or none 3; any STYLE= is 2.
            {"Images",
             {"DefineImage map 2 1", "DefineImage crest 1 2", "DefineImage old photo 3 1", "DefineImage seal 3 1"}},
            // A paragraph may define an image too, never another command; words match in any case;
            // a size without digits is 0; repeated keys all count; other keys say nothing.
            {"Mixed",
             {"LoadText See IMAGE=chart JUSTIFY=CENTER", "DefineImage chart 3 1", "LoadText TITLE=not a title",
              "LoadText ", "SetColor red", "SetFontSize 0", "LoadText again", "LoadText again"}},
        };
        for (const FCase& Case : Cases)
            EXPECT_EQ(Doc.Load(Case.Section, "Manual.int"), Case.Events) << Case.Section;
    });
}

// The file name's base up to its first '.' names the ".int" file; what cannot be found is silent.
TEST(GameplayDocument, TheFileNameBaseNamesTheIntFileAndMissingDocumentsAreSilent)
{
    RunInFreshProcess([] {
        FDocumentScene Doc;
        const FTexts Cover = {"SetTitle Field Manual", "SetFontSize 12", "LoadText Read this first."};
        EXPECT_EQ(Doc.Load("Cover", "Manual.txt"), Cover);
        EXPECT_EQ(Doc.Load("Cover", "Manual"), Cover);
        EXPECT_EQ(Doc.Load("Cover", "Manual.old.txt"), Cover);
        EXPECT_EQ(Doc.Load("cover", "MANUAL.TXT"), Cover) << "names match without case";
        EXPECT_EQ(Doc.Load("Missing", "Manual.txt"), FTexts{});
        EXPECT_EQ(Doc.Load("Cover", "Nowhere.txt"), FTexts{});
        EXPECT_EQ(Doc.Load("Cover", ""), FTexts{});
        EXPECT_EQ(Doc.Scene.LogOf(NAME_Warning), FEvents{});
    });
}

// A document path holds 63 characters: a base name of 52 fits, a longer one is no file at all,
// never the file of its first 52 characters.
TEST(GameplayDocument, ABaseNameTooLongForTheDocumentPathIsAMissingFile)
{
    RunInFreshProcess([] {
        FDocumentScene Doc;
        const std::string Fits(52, 'd');
        Doc.Folder.WriteInt(Fits + ".int", "[Page]\r\nTEXT=fits\r\n");
        EXPECT_EQ(Doc.Load("Page", (Fits + ".txt").c_str()), FTexts{"LoadText fits"});
        Doc.Folder.WriteInt(Fits + "e.int", "[Page]\r\nTEXT=too long\r\n");
        EXPECT_EQ(Doc.Load("Page", (Fits + "e.txt").c_str()), FTexts{});
    });
}

TEST(GameplayDocument, FindDocumentConsultsOnlyDocumentInt)
{
    RunInFreshProcess([] {
        FDocumentScene Doc;
        EXPECT_EQ(Doc.Find("Orders"), FTexts{"FoundDocument Orders"});
        EXPECT_EQ(Doc.Find("Cover"), FTexts{}) << "a section of another file";
        EXPECT_EQ(Doc.Find("Nothing"), FTexts{});
        std::filesystem::remove(Doc.Folder.Int() / "Document.int");
        GConfig->Flush(1);
        EXPECT_EQ(Doc.Find("Orders"), FTexts{}) << "no Document.int";
    });
}

// The viewer's localised properties (and its bases') come from the section of the named file,
// array elements by index; what the section lacks keeps its value.
TEST(GameplayDocument, LocalizeDocumentFillsTheLocalisedPropertiesFromTheNamedSection)
{
    RunInFreshProcess([] {
        FDocumentScene Doc;
        Doc.Folder.WriteInt("Briefing.int", "[Mission2]\r\nCaption=Second briefing\r\nPages[0]=Arrival\r\n"
                                            "Pages[2]=Extraction\r\nAuthor=not localised\r\n"
                                            "[Empty]\r\nCaption=\r\n");
        UClass* Class = LocalizedViewerClass(Doc.Scene);
        AActor* Viewer = Doc.Scene.Spawn(Class);
        ElementOf(Viewer, "Pages", 1) = "kept";
        auto Localize = [&](const char* Section, const char* File) {
            Doc.Natives.Run(Viewer, ENGINE_NATIVE_AZETH_Document_LocalizeDocument,
                              [&](FScriptAssembler& Code) { Code.StringConst(Section).StringConst(File); });
        };
        for (const auto& [Section, File] : std::vector<std::pair<const char*, const char*>>{
                 {"", "Briefing.txt"}, {"Mission2", ""}, {"Mission2", "Nowhere.txt"}})
        {
            Localize(Section, File);
            EXPECT_STREQ(*StringOf(Viewer, "Caption"), "") << Section << " " << File;
        }
        Localize("Mission2", "Briefing.txt");
        EXPECT_STREQ(*StringOf(Viewer, "Caption"), "Second briefing");
        EXPECT_STREQ(*ElementOf(Viewer, "Pages", 0), "Arrival");
        EXPECT_STREQ(*ElementOf(Viewer, "Pages", 1), "kept");
        EXPECT_STREQ(*ElementOf(Viewer, "Pages", 2), "Extraction");
        EXPECT_STREQ(*StringOf(Viewer, "Author"), "") << "not a localised property";
        Localize("Empty", "Briefing.txt");
        EXPECT_STREQ(*StringOf(Viewer, "Caption"), "Second briefing") << "an empty text changes nothing";
        EXPECT_EQ(Doc.Scene.LogOf(NAME_Localization), FEvents{}) << "looked up quietly";

        // Too long a base name for a document path is no file, even when its cut name is one.
        const std::string Fits(52, 'b');
        Doc.Folder.WriteInt(Fits + ".int", "[Mission2]\r\nCaption=from the cut name\r\n");
        Localize("Mission2", (Fits + "x.txt").c_str());
        EXPECT_STREQ(*StringOf(Viewer, "Caption"), "Second briefing");
        Localize("Mission2", (Fits + ".txt").c_str());
        EXPECT_STREQ(*StringOf(Viewer, "Caption"), "from the cut name");
    });
}
