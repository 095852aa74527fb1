// The engine base: its event names, its start with the cache and the default primitive, the
// yes/no letters, audio start-up and its console commands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "Level/GameEngine/VoEngineCacheSize.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoGameplayClasses.h"
#include "VoPawnClasses.h"
#include "VoPrimitive.h"

namespace
{
// Calls the engine base directly and checks what comes out: registered event names, a computed
// cache size, translated menu keys, audio start-up and console output. MakeEngine constructs a
// UGameEngine without starting it, and each test then runs only the step it is about, such as
// UEngine::Init, InitAudio or Exec. Command wraps Exec so that a test can compare the lines a
// console command writes. Much of the input travels through globals such as GIsClient, GLog, GYes
// and GYesLetter, so a test has to set them before the call that reads them.
constexpr const char* EVENT_NAMES =
    "Spawned Destroyed GainedChild LostChild Trigger UnTrigger Timer HitWall Falling Landed ZoneChange Touch "
    "UnTouch Bump BaseChange Attach Detach ActorEntered ActorLeaving KillCredit AnimEnd EndedRotation "
    "InterpolateEnd EncroachingOn EncroachedBy FootZoneChange HeadZoneChange PainTimer SpeechTimer MayFall Tick "
    "PlayerTick Expired SeePlayer EnemyNotVisible HearNoise UpdateEyeHeight SpecialHandling BotDesireability "
    "Y3DAnimEnd Y3DPreRender ChangePhysics ChestZoneChange Y3DSpeechEvent Generate PlayerCalcView PlayerInput "
    "PlayerTimeout Possess UnPossess PreTeleport PostTeleport Login AcceptInventory ClientHearSound ClientMessage "
    "LongFall BeginEvent EndEvent KilledBy TakeDamage BeginPlay PreBeginPlay PostBeginPlay TravelPreAccept "
    "TravelPostAccept PreRender PostRender ForceGenerate InitGame Accept GetBeaconText SetInitialState PreLogin "
    "DetailChange ClientTravel ShowUpgradeMenu TeamMessage FellOutOfWorld SpecialCost RenderOverlays RenderTexture "
    "GameEnding WalkTexture BroadcastMessage ServerTravel PostLogin DemoPlaySound PreClientTravel "
    "BroadcastLocalizedMessage ReceiveLocalizedMessage LogGameSpecial PostTouch Update AlterDestination Bump2 "
    "ProxyTick ProxyAnimEnd UnderWaterSounds CanIShutYouDown CanIEnterMovementConstraint "
    "CanIExitMovementConstraint FoundDocument LoadText DefineImage DrawLoadGameFile HudLoadFile SetTitle PlayDialog "
    "Pause TimePassed ObjectiveCompleted PawnPlayerEnemy PawnSurrenderOrPray SendEvent DisplayText TalkSound "
    "DialogCompleted SwitchSection BeamDown HasItem HasAmmo TouchingClass SetPauseDelay SetSpeaker HudText "
    "GetSpeakerActor IsCommunicationActive HudMessage PlaySound PlaySpeech IsActorAnEnemy UpdateHeadAnimation "
    "IsLetterBoxOn PlayDialogAnim ProxyY3DAnimEnd PlayDummySound HudEvent ItemReady DoEvent DoSpecialEvent IsPlayer "
    "PlayerHoldingWeapon CanBeamDownItems PlayerFaceEnemy EnemyIsIntelligent FriendClose EnemyIsA "
    "CommunicationBlocked AlarmTriggered TurretTriggered TagExists LowAmmo UsingItem InBeamDownZone PlayerInPlace "
    "CloseToVellanSurvivor RescuedMoreThan OpsLevel LowShield LowHealth Poisoned SpecialCondition PlayFoleySound "
    "SetColor SetFontSize SetFontJust";

FRESH_ENGINE_TEST(EngineBase, TheEventNamesArePermanentAndInTheirOrder)
{
    // Registration comes first because the ENGINE_ names collected below are read as they stand at
    // that moment.
    RegisterEngineEventNames();
    std::vector<FName> Registered;
#define VO_COLLECT_ENGINE_EVENT(Name) Registered.push_back(ENGINE_##Name);
    // Expands to one push_back for each event of the list, so Registered follows the order of
    // VO_ENGINE_EVENTS. EVENT_NAMES is a separate copy of that order, and moving or renaming an
    // event in only one of them fails the comparison.
    VO_ENGINE_EVENTS(VO_COLLECT_ENGINE_EVENT)
#undef VO_COLLECT_ENGINE_EVENT
    std::istringstream Expected(EVENT_NAMES);
    std::string Text;
    size_t i = 0;
    for (; Expected >> Text; i++)
    {
        // Stops the test before Registered is indexed past its end, which would happen if the
        // macro list were shorter than EVENT_NAMES.
        ASSERT_LT(i, Registered.size());
        EXPECT_EQ(*Registered[i], Text) << i;
        EXPECT_TRUE(Registered[i].GetFlags() & RF_Native) << Text;
    }
    // The loop ends with the expected words, so on its own it would miss extra events at the end
    // of the macro list. Checking both counts closes that gap, and a new event needs both numbers
    // raised.
    EXPECT_EQ(i, 167u);
    EXPECT_EQ(Registered.size(), 167u);
    EXPECT_EQ(ENGINE_Touch, FName(NAME_Touch)) << "a hard-coded name keeps its index";
}

TEST(EngineBase, TheCacheSizeFollowsTheSettingOnAClientOnly)
{
    struct FCase
    {
        UBOOL Client;
        int32_t Setting;
        int32_t Megabytes;
        int32_t Items;
    };
    // This test runs in the shared test process, so the flag is put back at the end. The checks in
    // the loop are EXPECT, which carry on after a failure, so the restore is still reached.
    const UBOOL SavedClient = GIsClient;
    // On a client the setting is held between 1 and 1024 megabytes: -5 gives 1 and 5000 gives
    // 1024. One megabyte goes with 2048 items, and 4 or more with 4096; no case fixes the result
    // for 2 or 3. Off a client the setting is ignored, so 64 still gives 1 and 2048.
    for (const FCase& Case : std::vector<FCase>{{1, 0, 1, 2048},
                                                {1, -5, 1, 2048},
                                                {1, 1, 1, 2048},
                                                {1, 4, 4, 4096},
                                                {1, 1024, 1024, 4096},
                                                {1, 5000, 1024, 4096},
                                                {0, 64, 1, 2048}})
    {
        GIsClient = Case.Client;
        const FEngineCacheSize Size = EngineCacheSize(Case.Setting);
        EXPECT_EQ(Size.Megabytes, Case.Megabytes) << Case.Setting << " client " << Case.Client;
        EXPECT_EQ(Size.Items, Case.Items) << Case.Setting << " client " << Case.Client;
    }
    GIsClient = SavedClient;
}

// The object system and the engine's class must be ready before this is called. The cast is
// unchecked and holds because the class passed in is UGameEngine itself.
UGameEngine* MakeEngine()
{
    return static_cast<UGameEngine*>(UObject::ConstructObject(UGameEngine::StaticClass(),
                                                              UObject::GetTransientPackage(), FName("Engine"), 0,
                                                              nullptr, GError));
}

// The game engine's own start is not the base's: the base's is called as the game engine's
// first step.
FRESH_ENGINE_TEST(EngineBase, StartingMakesTheDefaultPrimitiveAndTheLetters)
{
    UGameEngine* Engine = MakeEngine();
    // Set to 1 beforehand so that the 0 expected later proves that Init cleared it.
    Engine->PerformanceAlarms = 1;
    // The two words differ in case on purpose: "oui" must give 'O' and "Non" must give 'N', so the
    // letter is the first one of the word in upper case.
    appStrcpy(GYes, "oui");
    appStrcpy(GNo, "Non");
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    // The log is redirected for Init alone, which makes the last kept text the last line Init
    // wrote. It is put back before the first ASSERT, since an early return would leave GLog
    // pointing at a local device that is gone.
    GLog = &Log;
    Engine->UEngine::Init();
    GLog = SavedLog;
    ASSERT_NE(Engine->DefaultPrimitive, nullptr);
    EXPECT_EQ(Engine->DefaultPrimitive->GetClass(), UPrimitive::StaticClass());
    EXPECT_EQ(Engine->DefaultPrimitive->GetOuter(), UObject::GetTransientPackage());
    EXPECT_EQ(Engine->PerformanceAlarms, 0u);
    EXPECT_EQ(GYesLetter, 'O');
    EXPECT_EQ(GNoLetter, 'N');
    ASSERT_FALSE(Log.Texts.empty());
    EXPECT_EQ(Log.Texts.back(), "Tarvex engine initialized");
    EXPECT_EQ(Log.Events.back(), NAME_Init);
    // The engine is a root: a collection keeps it and what it refers to.
    UObject::GarbageCollect(RF_Native);
    EXPECT_TRUE(UObject::IsValidObject(Engine));
    EXPECT_TRUE(UObject::IsValidObject(Engine->DefaultPrimitive));
}

FRESH_ENGINE_TEST(EngineBase, OnlyTheQuitAndYesNoMenusTranslateTheLocalisedLetters)
{
    GYesLetter = 'O';
    GNoLetter = 'N';
    FScriptBuilder Builder(UObject::GetTransientPackage());
    // Builds a linked script class that borrows AMenu's native constructor, so that its objects
    // are constructed as menus. The static_cast to AMenu further down relies on that.
    auto MenuClass = [&](const char* Name, UClass* Super) {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = AMenu::StaticClass()->ClassConstructor;
        Builder.LinkClass(Class);
        return Class;
    };
    UClass* Quit = MenuClass("TarvexQuitMenu", AMenu::StaticClass());
    // Its own name is not one of the two translated menus. It is expected to translate all the
    // same, so the check has to follow the super classes and not just compare the name of the
    // menu's class.
    UClass* QuitChild = MenuClass("MyQuitMenu", Quit);
    UClass* YesNo = MenuClass("TarvexYesNoMenu", AMenu::StaticClass());
    UClass* Other = MenuClass("TarvexOptionsMenu", AMenu::StaticClass());

    auto* Pawn = MakeFixtureObject<APlayerPawn>("Pawn");
    // The menu is reached from the pawn through its HUD. The scene is built up one link at a time,
    // and while a link is null the key must come back unchanged.
    EXPECT_EQ(TranslateMenuKey(Pawn, 'O'), 'O') << "no HUD";
    Pawn->myHUD = MakeFixtureObject<AHUD>("HUD");
    EXPECT_EQ(TranslateMenuKey(Pawn, 'O'), 'O') << "no menu";
    for (UClass* Class : {Quit, QuitChild, YesNo})
    {
        Pawn->myHUD->MainMenu = static_cast<AMenu*>(Builder.Object(Class, nullptr, false));
        EXPECT_EQ(TranslateMenuKey(Pawn, 'O'), 'Y') << Class->GetName();
        // Case does not matter on the way in: with 'O' and 'N' as the letters, 'O' and 'o' both
        // become 'Y', and 'n' becomes a capital 'N'. A key that is neither letter, such as 'Q',
        // passes through.
        EXPECT_EQ(TranslateMenuKey(Pawn, 'o'), 'Y') << Class->GetName();
        EXPECT_EQ(TranslateMenuKey(Pawn, 'n'), 'N') << Class->GetName();
        EXPECT_EQ(TranslateMenuKey(Pawn, 'Q'), 'Q') << Class->GetName();
    }
    Pawn->myHUD->MainMenu = static_cast<AMenu*>(Builder.Object(Other, nullptr, false));
    EXPECT_EQ(TranslateMenuKey(Pawn, 'O'), 'O');
}

// With sound off in any of the three ways no audio class is loaded: the one the
// configuration names does not exist, and loading it would be fatal.
TEST(EngineBase, NoAudioClassIsLoadedWithSoundOff)
{
    struct FCase
    {
        const char* CmdLine;
        bool UseSound;
        UBOOL Client;
    };
    // Each case turns sound off in one way and leaves the other two on: first the command line
    // switch, then the UseSound setting, then not being a client. A check dropped from InitAudio
    // therefore fails exactly one case.
    for (const FCase& Case : {FCase{"Tarvex -NOSOUND", true, 1}, {"Tarvex", false, 1}, {"Tarvex", true, 0}})
    {
        RunInFreshProcess([&] {
            FFixtureGame Game("Game", "[Engine.Engine]\r\nAudioDevice=NoSuch.AudioDevice\r\n", Case.CmdLine);
            ASSERT_EQ(Game.Load("Engine"), "");
            UGameEngine* Engine = MakeEngine();
            Engine->UseSound = Case.UseSound;
            GIsClient = Case.Client;
            Engine->InitAudio();
            EXPECT_EQ(Engine->Audio, nullptr);
        });
    }
}

// Runs one console command and returns the lines it wrote. Expected is the result Exec must give,
// 1 for a command that was handled and 0 for one that was not; a wrong result is reported, but the
// lines are still returned.
std::vector<std::string> Command(UEngine* Engine, const char* Command, UBOOL Expected = 1)
{
    FKeepingDevice Out;
    EXPECT_EQ(Engine->Exec(Command, Out), Expected) << Command;
    return Out.Texts;
}

TEST(EngineBase, CrackUrlPrintsThePiecesAndFlushSaysSo)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game", "[URL]\r\nProtocol=tarvex\r\nMap=Index.vxm\r\nMapExt=vxm\r\nPort=7777\r\n");
        ASSERT_EQ(Game.Load("Engine"), "");
        UGameEngine* Engine = MakeEngine();
        Engine->UEngine::Init();
        using FLines = std::vector<std::string>;
        // The text names no protocol, so "tarvex" comes from the URL section of the ini, while the
        // port 7778 in the text wins over the configured 7777. The portal after '#' is printed
        // apart from the two options.
        EXPECT_EQ(Command(Engine, "CRACKURL 10.0.0.5:7778/Town?Name=Ann?Team=1#East"),
                  (FLines{"     Protocol: tarvex", "         Host: 10.0.0.5", "         Port: 7778",
                          "          Map: Town", "   NumOptions: 2", "     Option 0: Name=Ann",
                          "     Option 1: Team=1", "       Portal: East",
                          "       String: '10.0.0.5:7778/Town?Name=Ann?Team=1#East'"}));
        // The blank inside the option makes the URL a bad one. Exec still returns 1, because the
        // command was recognised and answered; the lower-case word also shows that commands match
        // in either case.
        EXPECT_EQ(Command(Engine, "crackurl Index?Name=Ann Lee"), FLines{"BAD URL"});
        EXPECT_EQ(Command(Engine, "FLUSH"), FLines{"Flushed engine caches"});
        // The text begins with a known command, so a plain prefix match would flush here and print
        // a line. An unhandled command has to return 0 and write nothing.
        EXPECT_TRUE(Command(Engine, "FLUSHED", 0).empty()) << "a word is matched whole";
        EXPECT_TRUE(Command(Engine, "NOSUCHCOMMAND", 0).empty());
    });
}
}
