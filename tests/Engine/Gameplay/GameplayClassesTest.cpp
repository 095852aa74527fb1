// The gameplay classes' shared pieces: the base name of a script's file name, and the strings
// that the destruction of a gameplay object must give back.
#include <gtest/gtest.h>

#include <string>

#include "FixtureGameSupport.h"
#include "Gameplay/Documents/VoFileNameBase.h"
#include "ObjectTestSupport.h"
#include "VoGameplayClasses.h"
#include "VoMarkerClasses.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
// Every string element of the class's properties, its own first; Own counts the class's own.
template<class FVisit> int32_t ForEachString(UObject* Object, FVisit Visit)
{
    int32_t Own = 0;
    for (UClass* Class = Object->GetClass(); Class; Class = Class->GetSuperClass())
        for (UField* Field = Class->Children; Field; Field = Field->Next)
            if (auto* Property = Cast<UStrProperty>(Field))
                for (int32_t i = 0; i < Property->ArrayDim; i++)
                {
                    Visit(*reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset +
                                                       i * static_cast<int32_t>(sizeof(FString))));
                    Own += Class == Object->GetClass();
                }
    return Own;
}
}

TEST(GameplayFileNameBase, CutsAtTheFirstDot)
{
    struct FCase
    {
        const char* FileName;
        const char* Base;
    };
    for (const FCase& Case : {FCase{"Mission01.txt", "Mission01"}, FCase{"Docs.Level.int", "Docs"},
                              FCase{"NoExtension", "NoExtension"}, FCase{"", ""}, FCase{".hidden", ""}})
    {
        SCOPED_TRACE(Case.FileName);
        EXPECT_STREQ(FileNameBase(Case.FileName), Case.Base);
    }
}

// The result lives in the rotating buffers: it outlasts 255 further uses, and a name longer than
// a buffer keeps what fits.
TEST(GameplayFileNameBase, StaysValidAcrossTheRotationAndCutsLongNames)
{
    const char* First = FileNameBase("Kept.int");
    for (int32_t i = 0; i < 255; i++)
        FileNameBase("Other.int");
    EXPECT_STREQ(First, "Kept");
    const std::string Long(1500, 'x');
    EXPECT_EQ(std::string(FileNameBase(Long.c_str())), Long.substr(0, 1023));
}

// A gameplay object whose strings all hold text gives every one back when the collector
// destroys it: nothing of them is left unreachable (LeakSanitizer's check in this process).
// The document's own are its two lists of 30 and three single strings.
FRESH_ENGINE_TEST(GameplayDestruction, FilledStringsAreGivenBack)
{
    struct FCase
    {
        UClass* Class;
        int32_t OwnStrings;
    };
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a build without LeakSanitizer cannot look for unreachable blocks";
#else
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "nothing leaked before the objects were made";
    for (const FCase& Case : {FCase{AZETH_Document::StaticClass(), 2 * DOCUMENT_LIST_SIZE + 3},
                              FCase{AHUD::StaticClass(), 1}, FCase{AZETH_ProbewandInfo::StaticClass(), 8},
                              FCase{ASpecialEvent::StaticClass(), 2}})
    {
        SCOPED_TRACE(Case.Class->GetName());
        UObject* Object = UObject::ConstructObject(Case.Class, UObject::GetTransientPackage(), FName("Filled"), 0,
                                                   nullptr, GError);
        int32_t Filled = 0;
        const int32_t Own = ForEachString(Object, [&](FString& Text) {
            EXPECT_EQ(Text.Len(), 0) << "a new object's strings are empty";
            Text = FString::Printf("text number %i, long enough to live on the heap", Filled++);
        });
        EXPECT_EQ(Own, Case.OwnStrings);
        UObject::GarbageCollect(RF_Native);
        EXPECT_EQ(UObject::FindObject(Case.Class, UObject::GetTransientPackage(), "Filled"), nullptr);
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
#endif
}
