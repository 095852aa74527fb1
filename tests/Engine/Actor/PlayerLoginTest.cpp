// The player's login spawn through the test game's native Login: the player-start choice, the
// travel texts and the events of arrival.
#include <gtest/gtest.h>

#include "Gameplay/VoPlayerLogin.h"
#include "SpawnTestSupport.h"
#include "VoTestHostClasses.h"
#include "VoClientClasses.h"
#include "VoNavigationClasses.h"
#include "VoTestGameClasses.h"

namespace
{
// The test game's script, for its native Login; loaded before the scene's classes derive from it.
struct FTestGameLoaded
{
    FTestGameLoaded()
    {
        UObject::LoadPackage(nullptr, "TestGame", 0);
        // A static member shared by the URLs of these tests, so it is set before the first of them
        // is built.
        FTravelURL::DefaultPortal = "";
    }
};

// A level of the test game with two pawn classes, a local player and an item class whose
// properties travel.
struct FLoginScene : FTestGameLoaded, FSpawnScene
{
    // These members are made after both bases, so the package is loaded and Builder is ready. The
    // class name shows up in the recorded events, where the first pawn of this class is Hero0.
    UClass* Hero = Recording(APlayerPawn::StaticClass(), "Hero");
    UClass* Rogue = Recording(APlayerPawn::StaticClass(), "Rogue");
    UClass* Gear = Recording(AActor::StaticClass(), "Gear");
    UClass* StartClass = Recording(AZETH_PlayerStart::StaticClass(), "RecStart");
    UPlayer* Player = static_cast<UPlayer*>(Builder.Object(Concrete<UTestViewport>("RecViewport"), "Local", false));

    // The classes join the test game's package, where loading a class by its path finds them.
    FLoginScene() : FSpawnScene(ATestGameInfo::StaticClass(), UObject::FindOrCreatePackage(nullptr, "TestGame"))
    {
        Game();
        // Each property stands for one case of the travel text: an array of three integers that
        // travels, an integer that does not, and a travelling reference to another actor.
        Builder.Property<UIntProperty>(Gear, "Charges", CPF_Travel, 3);
        Builder.Property<UIntProperty>(Gear, "Secret");
        Builder.Property<UObjectProperty>(Gear, "Partner", CPF_Travel)->PropertyClass = AActor::StaticClass();
        // Comes after the last property, because the accessors below find the values through the
        // properties' offsets.
        Builder.LinkClass(Gear);
    }

    // Places a start that a URL can reach by its tag, or by any portal if bAnyPortal is set. The
    // start's Player field holds a pawn class, not a player, and may be null to leave the choice
    // to the URL.
    AZETH_PlayerStart* Start(const char* Tag, UClass* PawnClass, bool bAnyPortal, const FVector& Location)
    {
        auto* Made = Spawn<AZETH_PlayerStart>(StartClass, Location);
        Made->Tag = FName(Tag);
        Made->Player = PawnClass;
        Made->bAnyPortal = bAnyPortal;
        return Made;
    }

    static FTravelURL URL(const char* Text)
    {
        return FTravelURL(nullptr, Text, TRAVEL_Fresh);
    }

    // Runs the whole login for the local player. A refused login returns null and leaves the
    // reason in Error.
    APlayerPawn* Login(const char* Text, FString& Error)
    {
        return Level->SpawnPlayActor(Player, ROLE_SimulatedProxy, URL(Text), Error);
    }

    // Reads the array straight from the actor's memory, so Actor has to be a Gear and Index
    // between 0 and 2.
    int32_t& Charges(AActor* Actor, int32_t Index)
    {
        return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Actor) +
                                          Gear->FindPropertyByName("Charges")->Offset)[Index];
    }
    // T has to be the property's real type, as nothing here checks it: int32_t for Secret, AActor*
    // for Partner.
    template<class T> T& Value(AActor* Actor, const char* Name)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Actor) + Gear->FindPropertyByName(Name)->Offset);
    }
};
}

FRESH_ENGINE_TEST(PlayerLogin, ATaggedStartDecidesTheClassWhateverItsPlaceAndAStartsClassBeatsTheURL)
{
    FLoginScene Scene;
    AZETH_PlayerStart* AnyStart = Scene.Start("Any", Scene.Rogue, true, FVector(-100, 0, 0));
    AZETH_PlayerStart* GateStart = Scene.Start("Gate", Scene.Hero, false, FVector(100, 0, 0));
    const std::string HeroPath = Scene.Hero->GetPathText();
    const std::string RoguePath = Scene.Rogue->GetPathText();
    // Asks for the class alone, without spawning a pawn, so one scene can serve many URLs.
    auto Choose = [&](const std::string& URL) { return ChoosePawnClass(*Scene.Level, FLoginScene::URL(URL.c_str()), nullptr); };

    struct FCase
    {
        std::string URL;
        UClass* Expected;
    };
    // Gate matches a tag and gives Hero. Elsewhere matches none and falls back to the start open
    // to any portal, as does a URL without a portal. In the last row the URL asks for Hero, but
    // the start's Rogue wins.
    for (const FCase& Case : std::vector<FCase>{{"Map#Gate", Scene.Hero},
                                                {"Map#Elsewhere", Scene.Rogue},
                                                {"Map", Scene.Rogue},
                                                {std::string("Map?Class=") + HeroPath + "#Any", Scene.Rogue}})
        EXPECT_EQ(Choose(Case.URL), Case.Expected) << Case.URL;

    AnyStart->Player = nullptr;
    EXPECT_EQ(Choose("Map?Class=" + RoguePath), Scene.Rogue) << "a start without a class takes the URL's";
    // Together with the renamed tag below, this leaves no start that fits "#Gate".
    AnyStart->bAnyPortal = 0;
    GateStart->Tag = FName("Other");
    // Emptied so that front() is the first line logged by the next choice.
    Scene.Log.Texts.clear();
    EXPECT_EQ(Choose("Map?Class=" + HeroPath + "#Gate"), Scene.Hero) << "no start fits: the URL's class";
    EXPECT_EQ(Scene.Log.Texts.front(), "Found PS: NULL");

    // With neither a fitting start nor a class in the URL there is nothing left to choose from,
    // and that is a fatal error instead of a null result.
    const std::string Fatal = FatalErrorOf([&] { Choose("Map#Gate"); });
    EXPECT_NE(Fatal.find("LoadPlayerClass"), std::string::npos) << Fatal;
    EXPECT_NE(std::find(Scene.Log.Texts.begin(), Scene.Log.Texts.end(), std::string("Found PS: NULL")),
              Scene.Log.Texts.end());
}

FRESH_ENGINE_TEST(PlayerLogin, ANewPawnIsBoundAndGetsItsTravellersWithTheirTravelValues)
{
    FLoginScene Scene;
    Scene.Start("Gate", Scene.Hero, true, FVector(100, 50, 0));
    const std::string GearPath = Scene.Gear->GetPathText();
    // A second text under another name shows that the player's own name picks the text.
    Scene.Level->TravelTexts.Set("Someone", "ignored");
    // Four entries: the pawn, Lamp3, a class that cannot be loaded, and Torch9. Lamp3 refers to
    // Torch9 before that entry is reached, so references can only be resolved once the travellers
    // exist. "Charges=4" without an index means element 0, and "Charges[2]=7" element 2.
    Scene.Level->TravelTexts.Set(
        "Kim",
        (("Class=" + std::string(Scene.Hero->GetPathText()) + " Name=Kim0\r\n{\r\n}\r\n" +
                 "Class=" + GearPath + " Name=Lamp3\r\n{\r\nCharges[2]=7\r\nCharges=4\r\nSecret=9\r\n"
                 "Charges[1=5\r\nPartner=Torch9\r\n}\r\n" +
                 "Class=Nowhere.Nothing Name=Lost\r\n{\r\nCharges=1\r\n}\r\n" +
                 "Class=" + GearPath + " Name=Torch9\r\n{\r\nPartner=Missing\r\nPartner=Lamp3\r\n}\r\n")
                    .c_str()));
    GEvents.clear();
    // Starts with a text so the test can see that a successful login empties it.
    FString Error("stale");
    APlayerPawn* Pawn = Scene.Login("Map?Name=Kim?Extra#Gate", Error);
    ASSERT_NE(Pawn, nullptr);
    EXPECT_EQ(Error, FString(""));
    EXPECT_TRUE(Pawn->IsA(Scene.Hero));
    EXPECT_EQ(XYZ(Pawn->Location), XYZ(FVector(100, 50, 0)));
    EXPECT_EQ(Pawn->Player, Scene.Player);
    EXPECT_EQ(Scene.Player->Actor, Pawn);
    EXPECT_EQ(Pawn->Role, ROLE_Authority);
    // The remote role is the one Login passes in, while the pawn's own role is authority.
    EXPECT_EQ(Pawn->RemoteRole, ROLE_SimulatedProxy);
    EXPECT_EQ(Pawn->ShowFlags, 0x1c80c);
    EXPECT_EQ(Pawn->RendMap, 5);
    EXPECT_TRUE(Pawn->bAdmin) << "no net driver";

    std::vector<AActor*> Gear;
    // Slots of the actor list can be null, so each is tested before its class is asked for.
    for (int32_t i = 0; i < Scene.Level->Actors.Num(); i++)
        if (Scene.Level->Actors(i) && Scene.Level->Actors(i)->IsA(Scene.Gear))
            Gear.push_back(Scene.Level->Actors(i));
    // Two travellers from four entries: the pawn's entry makes no Gear, and the unknown class is
    // skipped without stopping the entries after it.
    ASSERT_EQ(Gear.size(), 2u);
    AActor* Lamp = Gear[0];
    AActor* Torch = Gear[1];
    EXPECT_EQ(Lamp->Owner, Pawn);
    EXPECT_EQ(Scene.Charges(Lamp, 0), 4);
    EXPECT_EQ(Scene.Charges(Lamp, 1), 0) << "a line with '[' and no ']' is ignored";
    EXPECT_EQ(Scene.Charges(Lamp, 2), 7);
    EXPECT_EQ(Scene.Value<int32_t>(Lamp, "Secret"), 0) << "not a travel property";
    EXPECT_EQ(Scene.Value<AActor*>(Lamp, "Partner"), Torch);
    EXPECT_EQ(Scene.Value<AActor*>(Torch, "Partner"), Lamp) << "a missing traveller keeps the value";

    ASSERT_GE(GEvents.size(), 9u);
    // Only the last nine events are compared, as spawning may record others first; the size check
    // above keeps end() - 9 inside the list. In both rounds Gear1 comes before Gear0 and the pawn
    // follows them, with AcceptInventory between the rounds.
    const FEvents Arrival(GEvents.end() - 9, GEvents.end());
    EXPECT_EQ(Arrival, (FEvents{"Gear1 TravelPreAccept", "Gear0 TravelPreAccept", "Hero0 TravelPreAccept",
                                "RecGame0 AcceptInventory Hero0", "Gear1 TravelPostAccept", "Gear0 TravelPostAccept",
                                "Hero0 TravelPostAccept", "Hero0 TravelPostAccept", "RecGame0 PostLogin Hero0"}));
    EXPECT_NE(std::find(Scene.Log.Texts.begin(), Scene.Log.Texts.end(),
                        std::string("SpawnPlayActor: Cannot accept travelling class 'Nowhere.Nothing'")),
              Scene.Log.Texts.end());
}

FRESH_ENGINE_TEST(PlayerLogin, AReturningPawnGetsTheArrivalEventsAndARefusalIsAWarning)
{
    FLoginScene Scene;
    Scene.Start("Gate", Scene.Hero, true, FVector());
    // A Rogue, while the only start gives Hero, so a newly made pawn could not be taken for the
    // returning one.
    auto* Back = Scene.Spawn<APlayerPawn>(Scene.Rogue);
    Scene.Level->TravelTexts.Set("Kim", (("Class=" + std::string(Scene.Gear->GetPathText()) +
                                                          " Name=Lamp\r\n{\r\n}\r\n")
                                                             .c_str()));
    // Drops what spawning the pawn recorded, since the whole list is compared below.
    GEvents.clear();
    FString Error;
    EXPECT_EQ(Scene.Login("Map?Return?Name=Kim", Error), Back);
    // No Gear event appears although Kim's text names one: a returning pawn goes through the
    // arrival events without its travellers being made again.
    EXPECT_EQ(GEvents, (FEvents{"Rogue0 Possess", "Rogue0 TravelPreAccept", "RecGame0 AcceptInventory Rogue0",
                                "Rogue0 TravelPostAccept", "RecGame0 PostLogin Rogue0"}));

    EXPECT_EQ(Scene.Login("Map?Refuse", Error), nullptr);
    EXPECT_EQ(Error, FString("Refused by the test game"));
    EXPECT_EQ(Scene.LogWithoutAnnouncements(NAME_Warning), FEvents{"Login failed: Refused by the test game"});
}

FRESH_ENGINE_TEST(PlayerLogin, AStandaloneGameTakesTheOnlyTravelTextUnderAnyName)
{
    FLoginScene Scene;
    Scene.Start("Gate", Scene.Hero, true, FVector());
    Scene.Level->TravelTexts.Set("Someone", (("Class=" + std::string(Scene.Gear->GetPathText()) +
                                                              " Name=Lamp\r\n{\r\nCharges=3\r\n}\r\n")
                                                                 .c_str()));
    FString Error;
    ASSERT_NE(Scene.Login("Map?Name=Kim", Error), nullptr);
    // The traveller is made after the pawn, so it is the last actor. Its class is checked before
    // Charges reads its memory.
    AActor* Lamp = Scene.Level->Actors.Last();
    ASSERT_TRUE(Lamp->IsA(Scene.Gear));
    EXPECT_EQ(Scene.Charges(Lamp, 0), 3);

    Scene.Info->NetMode = 2; // a listen server has no text for a stranger
    const int32_t Count = Scene.Level->Actors.Num();
    ASSERT_NE(Scene.Login("Map?Name=Lee", Error), nullptr);
    // Had Lee been given Someone's text as Kim was, a second Lamp would make the count rise by
    // two.
    EXPECT_EQ(Scene.Level->Actors.Num(), Count + 1) << "the pawn alone";
}
