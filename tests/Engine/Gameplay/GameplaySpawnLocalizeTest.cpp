// The two localisation passes of spawning and loading: the class texts of "..\int\Classes.int"
// (one section per localised class of the chain, the most derived last) and the actor's own
// section (TextInfo) of the file it names (FileName). Classes made by script below the
// recording actor, then the test package's localised sign placed in a map of the map tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Actor/SpawnTestSupport.h"
#include "../Level/MapGameSupport.h"
#include "GameplayFolderSupport.h"
#include "VoTestGameClasses.h"

namespace
{
struct FLocalizeScene
{
    FGameplayFolder Folder;
    FSpawnScene Scene;

    // A class below Super with localised string properties (Name or Name[Count]).
    UClass* Class(const char* Name, UClass* Super, bool bLocalized, std::vector<std::pair<const char*, int32_t>> Texts = {})
    {
        UClass* Made = Scene.Builder.Class(Name, Super);
        Made->ClassConstructor = Super->ClassConstructor;
        for (const auto& [Text, Count] : Texts)
            Scene.Builder.Property<UStrProperty>(Made, Text, CPF_Localized, Count);
        Scene.Builder.LinkClass(Made);
        if (bLocalized)
            Made->ClassFlags |= CLASS_Localized;
        return Made;
    }

    AActor* Spawn(UClass* Class) { return Scene.Spawn(Class); }
};

// A string property's element of an actor.
std::string Text(UObject* Object, const char* Name, int32_t Index = 0)
{
    const UProperty* Property = Object->GetClass()->FindPropertyByName(Name);
    if (!Property)
        return "<no " + std::string(Name) + ">";
    return **reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset +
                                         Index * Property->ElementSize);
}

// The class's default value of a string property, which a spawned actor starts with.
void SetDefaultText(UClass* Class, const char* Name, const std::string& Value)
{
    const UProperty* Property = Class->FindPropertyByName(Name);
    ASSERT_NE(Property, nullptr) << Name;
    *reinterpret_cast<FString*>(Class->Defaults.GetData() + Property->Offset) = Value.c_str();
}
}

TEST(GameplaySpawnLocalize, AChainWithoutALocalisedClassGetsNoClassTexts)
{
    RunInFreshProcess([] {
        FLocalizeScene Loc;
        Loc.Folder.WriteInt("Classes.int", "[PlainSign]\r\nCaption=never\r\n[RecActor]\r\nCaption=never\r\n");
        UClass* Plain = Loc.Class("PlainSign", Loc.Scene.ActorClass, false, {{"Caption", 1}});
        EXPECT_EQ(Text(Loc.Spawn(Plain), "Caption"), "");
    });
}

// Each localised class of the chain reads its own section for every localised property of its
// own and its bases; the most derived comes last and wins; a class without the flag reads none.
TEST(GameplaySpawnLocalize, TheMostDerivedLocalisedClassWinsAndArraysReadEachIndex)
{
    RunInFreshProcess([] {
        FLocalizeScene Loc;
        Loc.Folder.WriteInt("Classes.int", "[LocBase]\r\nCaption=base caption\r\nLines[0]=base zero\r\n"
                                           "Lines[1]=base one\r\nLines[3]=past the array\r\n"
                                           "[LocMiddle]\r\nCaption=middle is no localised class\r\nLines[2]=middle two\r\n"
                                           "[LocDerived]\r\nCaption=derived caption\r\nLines[2]=derived two\r\n"
                                           "Extra=derived extra\r\n");
        UClass* Base = Loc.Class("LocBase", Loc.Scene.ActorClass, true, {{"Caption", 1}, {"Lines", 3}});
        UClass* Middle = Loc.Class("LocMiddle", Base, false);
        UClass* Derived = Loc.Class("LocDerived", Middle, true, {{"Extra", 1}});

        AActor* OfBase = Loc.Spawn(Base);
        EXPECT_EQ(Text(OfBase, "Caption"), "base caption");
        EXPECT_EQ(Text(OfBase, "Lines", 0), "base zero");
        EXPECT_EQ(Text(OfBase, "Lines", 1), "base one");
        EXPECT_EQ(Text(OfBase, "Lines", 2), "") << "a missing key leaves the element";

        AActor* OfDerived = Loc.Spawn(Derived);
        EXPECT_EQ(Text(OfDerived, "Caption"), "derived caption");
        EXPECT_EQ(Text(OfDerived, "Lines", 0), "base zero");
        EXPECT_EQ(Text(OfDerived, "Lines", 1), "base one");
        EXPECT_EQ(Text(OfDerived, "Lines", 2), "derived two");
        EXPECT_EQ(Text(OfDerived, "Extra"), "derived extra");
        EXPECT_EQ(Loc.Scene.LogOf(NAME_Localization), FEvents{}) << "missing keys are looked up quietly";
        EXPECT_EQ(Loc.Scene.LogOf(NAME_Warning), FEvents{});
    });
}

// Of a chain of ten localised classes only the eight most derived read their sections.
TEST(GameplaySpawnLocalize, OnlyTheEightMostDerivedLocalisedClassesTakePart)
{
    RunInFreshProcess([] {
        FLocalizeScene Loc;
        std::string Classes;
        for (int32_t i = 1; i <= 10; i++)
            Classes += "[Loc" + std::to_string(i) + "]\r\nFrom" + std::to_string(i) + "=class " + std::to_string(i) + "\r\n";
        Loc.Folder.WriteInt("Classes.int", Classes);
        std::vector<std::string> Names;
        std::vector<UClass*> Chain;
        UClass* Super = Loc.Scene.ActorClass;
        for (int32_t i = 1; i <= 10; i++)
        {
            Names.push_back("Loc" + std::to_string(i));
            const std::string Own = "From" + std::to_string(i);
            Super = Loc.Class(Names.back().c_str(), Super, true, {{Own.c_str(), 1}});
            Chain.push_back(Super);
        }
        // Depth: the class's place in the chain (1 the most basic); it reads sections Depth-7 .. Depth.
        for (int32_t Depth : {8, 9, 10})
        {
            AActor* Actor = Loc.Spawn(Chain[Depth - 1]);
            for (int32_t i = 1; i <= Depth; i++)
            {
                const std::string Own = "From" + std::to_string(i);
                const std::string Expected = i > Depth - 8 ? "class " + std::to_string(i) : "";
                EXPECT_EQ(Text(Actor, Own.c_str()), Expected) << "depth " << Depth << ", " << Own;
            }
        }
    });
}

// The own pass: the section TextInfo of "..\int\" + FileName's base + ".int", after the class
// texts, for every localised property of the actor's class and bases.
TEST(GameplaySpawnLocalize, AnActorsOwnSectionOverridesItsClassTexts)
{
    RunInFreshProcess([] {
        FLocalizeScene Loc;
        Loc.Folder.WriteInt("Classes.int", "[ScriptSign]\r\nCaption=class caption\r\nLines[0]=class zero\r\n"
                                           "Lines[1]=class one\r\n");
        Loc.Folder.WriteInt("Signs.int", "[Gate]\r\nCaption=gate caption\r\nLines[1]=gate one\r\n");
        const std::string Fits(56, 's');
        Loc.Folder.WriteInt(Fits + ".int", "[Gate]\r\nCaption=long caption\r\n");
        UClass* Sign = Loc.Class("ScriptSign", Loc.Scene.ActorClass, true, {{"Caption", 1}, {"Lines", 3}});
        struct FCase
        {
            std::string TextInfo;
            std::string FileName;
            const char* Caption;
            const char* LineOne;
        };
        const FCase Cases[] = {
            {"Gate", "Signs.txt", "gate caption", "gate one"},
            {"Gate", "Signs", "gate caption", "gate one"},
            {"gate", "signs.int", "gate caption", "gate one"},
            {"", "Signs.txt", "class caption", "class one"},
            {"Gate", "", "class caption", "class one"},
            {"Wall", "Signs.txt", "class caption", "class one"},
            {"Gate", "Nowhere.txt", "class caption", "class one"},
            {"Gate", Fits + ".txt", "long caption", "class one"},
            // "..\int\" and a base of 57 pass 63 characters: no file, not the one of the cut name.
            {"Gate", Fits + "t.txt", "class caption", "class one"},
        };
        for (const FCase& Case : Cases)
        {
            SetDefaultText(Sign, "TextInfo", Case.TextInfo);
            SetDefaultText(Sign, "FileName", Case.FileName);
            AActor* Actor = Loc.Spawn(Sign);
            EXPECT_EQ(Text(Actor, "Caption"), Case.Caption) << Case.TextInfo << " " << Case.FileName;
            EXPECT_EQ(Text(Actor, "Lines", 0), "class zero") << Case.TextInfo << " " << Case.FileName;
            EXPECT_EQ(Text(Actor, "Lines", 1), Case.LineOne) << Case.TextInfo << " " << Case.FileName;
        }
        EXPECT_EQ(Loc.Scene.LogOf(NAME_Localization), FEvents{});
    });
}

// The map tool's SignMap places two signs of the test package's localised class: both hold the
// class texts of Classes.int once the map is loaded, the one naming Signs.txt overridden by its
// own section; a sign spawned during play with the same names gets the same texts.
TEST(GameplaySpawnLocalize, PlacedAndSpawnedSignsHoldTheirClassAndOwnTexts)
{
    RunInFreshProcess([] {
        FMapGame Map;
        GIsStarted = 1;
        std::filesystem::current_path(Map.Game.System());
        const std::filesystem::path Int = Map.Game.System() / ".." / "int";
        std::filesystem::create_directories(Int);
        WriteFileBytes(Int / "Classes.int", "[TestSign]\r\nCaption=Sign\r\nLines[0]=Keep out\r\nLines[1]=Authorised\r\n"
                                            "Lines[2]=staff only\r\nRank=3\r\n");
        WriteFileBytes(Int / "Signs.int", "[Sign1]\r\nCaption=Gate sign\r\nLines[1]=Guards\r\nRank=7\r\n");
        FString Error;
        ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, "SignMap", TRAVEL_Fresh), nullptr, Error))
            << *Error;
        ULevel* Level = Map.Engine->GLevel;
        ATestSign* Own = nullptr;
        ATestSign* Plain = nullptr;
        for (int32_t i = 0; i < Level->Actors.Num(); i++)
        {
            auto* Sign = Cast<ATestSign>(Level->Actors(i));
            if (Sign && std::string(Sign->GetName()) == "TestSign0")
                Own = Sign;
            else if (Sign && std::string(Sign->GetName()) == "TestSign1")
                Plain = Sign;
        }
        ASSERT_NE(Own, nullptr);
        ASSERT_NE(Plain, nullptr);
        auto Texts = [](const ATestSign* Sign) {
            return std::vector<std::string>{*Sign->Caption, *Sign->Lines[0], *Sign->Lines[1], *Sign->Lines[2],
                                            std::to_string(Sign->Rank)};
        };
        EXPECT_EQ(Texts(Own), (std::vector<std::string>{"Gate sign", "Keep out", "Guards", "staff only", "7"}));
        EXPECT_EQ(Texts(Plain), (std::vector<std::string>{"Sign", "Keep out", "Authorised", "staff only", "3"}));

        SetDefaultText(ATestSign::StaticClass(), "TextInfo", "Sign1");
        SetDefaultText(ATestSign::StaticClass(), "FileName", "Signs.txt");
        auto* Spawned = static_cast<ATestSign*>(Level->SpawnActor(ATestSign::StaticClass(), NAME_None, nullptr, nullptr,
                                                                  FVector(0.0f, 0.0f, 0.0f), FRotator(), nullptr, 1));
        ASSERT_NE(Spawned, nullptr);
        EXPECT_EQ(Texts(Spawned), Texts(Own));
    });
}
