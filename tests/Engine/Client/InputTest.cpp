// The input class's configurable aliases and bindings, made over the input object's members
// and filled from the user ini, and the input's reset of held keys and driven properties.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Anim/MeshTestSupport.h"
#include "FileTestSupport.h"
#include "FixtureActorSupport.h"
#include "ScriptAssembler.h"
#include "TextureTestSupport.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoLinker.h"
#include "VoPawnClasses.h"
#include "VoProp.h"

namespace
{
// The actor class's key enumeration: "IK_Key<n>" for every code, except a few without a name
// and a few with the names a binding test uses.
UEnum* DeclareInputKeys()
{
    auto* Keys = static_cast<UEnum*>(UObject::ConstructObject(UEnum::StaticClass(), AActor::StaticClass(),
                                                              FName("EInputKey"), RF_Public, nullptr, GError));
    for (int32_t Key = 0; Key < IK_MAX; Key++)
    {
        std::string Name = "IK_Key" + std::to_string(Key);
        if (Key == 0x20)
            Name = "IK_Space";
        else if (Key == 0x0D)
            Name = "IK_Enter";
        Keys->Names.AddItem(Key >= 0xF0 && Key <= 0xF2 ? FName() : FName(Name.c_str()));
    }
    return Keys;
}

template<class T> T& ValueAt(UObject* Object, int32_t Offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Offset);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
FRESH_ENGINE_TEST(Input, StaticInitInputDeclaresTheIniKeysOverTheMembers)
{
    DeclareInputKeys();
    GConfig->SetString("Engine.Input", "Aliases[0]", "(Command=\"Button bFire | Jump\",Alias=Shoot)", "User");
    GConfig->SetString("Engine.Input", "Aliases[39]", "(Alias=Duck,Command=\"Axis aUp Speed=-300\")", "User");
    GConfig->SetString("Engine.Input", "Space", "Shoot", "User");
    GConfig->SetString("Engine.Input", "Enter", "Button bRun | OnRelease Fly", "User");
    GConfig->SetString("Engine.Input", "Key200", "Duck", "User");
    UInput::StaticInitInput();

    UClass* Class = UInput::StaticClass();
    auto* Aliases = Cast<UStructProperty>(Class->FindPropertyByName("Aliases"));
    ASSERT_NE(Aliases, nullptr);
    EXPECT_EQ(Aliases->ArrayDim, UInput::MAX_ALIASES);
    EXPECT_EQ(Aliases->Offset, static_cast<int32_t>(offsetof(UInput, Aliases)));
    EXPECT_STREQ(*Aliases->Category, "Aliases");
    EXPECT_TRUE(Aliases->PropertyFlags & CPF_Config);
    UStruct* Alias = Aliases->Struct;
    EXPECT_STREQ(Alias->GetName(), "Alias");
    EXPECT_EQ(Alias->GetOuter(), Class);
    EXPECT_EQ(Alias->GetPropertiesSize(), static_cast<int32_t>(sizeof(FInputAlias)));
    auto* First = Cast<UNameProperty>(Alias->Children);
    ASSERT_NE(First, nullptr);
    EXPECT_STREQ(First->GetName(), "Alias");
    auto* Second = Cast<UStrProperty>(First->Next);
    ASSERT_NE(Second, nullptr);
    EXPECT_STREQ(Second->GetName(), "Command");
    EXPECT_EQ(Second->Offset, static_cast<int32_t>(offsetof(FInputAlias, Command)));

    // One string per named key, without "IK_", in category RawKeys at the key's binding.
    auto* Space = Cast<UStrProperty>(Class->FindPropertyByName("Space"));
    ASSERT_NE(Space, nullptr);
    EXPECT_EQ(Space->Offset, static_cast<int32_t>(offsetof(UInput, Bindings) + 0x20 * sizeof(FString)));
    EXPECT_STREQ(*Space->Category, "RawKeys");
    EXPECT_TRUE(Space->PropertyFlags & CPF_Config);
    EXPECT_NE(Class->FindPropertyByName("Key239"), nullptr);
    EXPECT_EQ(Class->FindPropertyByName("Key240"), nullptr) << "a key without a name has no ini key";
    EXPECT_EQ(Class->FindPropertyByName("IK_Space"), nullptr);

    // The defaults hold the ini's values, and every new input object begins with them.
    auto* Input = static_cast<UInput*>(KeepForTest(UObject::ConstructObject(
        Class, UObject::GetTransientPackage(), FName("Input"), 0, nullptr, GError)));
    EXPECT_STREQ(*Input->Bindings[0x20], "Shoot");
    EXPECT_STREQ(*Input->Bindings[0x0D], "Button bRun | OnRelease Fly");
    EXPECT_STREQ(*Input->Bindings[200], "Duck");
    EXPECT_STREQ(*Input->Bindings[201], "");
    EXPECT_STREQ(*Input->Aliases[0].Alias, "Shoot");
    EXPECT_STREQ(*Input->Aliases[0].Command, "Button bFire | Jump");
    EXPECT_STREQ(*Input->Aliases[39].Alias, "Duck");
    EXPECT_STREQ(*Input->Aliases[39].Command, "Axis aUp Speed=-300");
    EXPECT_EQ(Input->Aliases[1].Alias, NAME_None);
    // The object has copies of its own: the defaults keep theirs when it changes.
    Input->Bindings[0x20] = "Jump";
    EXPECT_STREQ(*ValueAt<FString>(Class->GetDefaultObject(), Space->Offset), "Shoot");
    Input->RouteDestroy();
    EXPECT_STREQ(*Input->Bindings[200], "");
    EXPECT_STREQ(*Input->Aliases[39].Command, "");
}
#pragma GCC diagnostic pop

// The program reads the Engine package only as far as its maps need it, so the viewport's load
// of its input class by name is what makes the class's export, reading the class from the
// package. An input made that way still begins with the ini's bindings and aliases.
TEST(Input, AnInputClassFirstReadForTheViewportKeepsTheIniBindings)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_NE(UObject::LoadPackage(nullptr, "Engine", LOAD_NoCreate), nullptr);
        ASSERT_NE(UObject::LoadClass(AActor::StaticClass(), nullptr, "Engine.Actor", nullptr, 0, nullptr), nullptr);
        GConfig->SetString("Engine.Input", "F1", "SOCKETS", "User");
        GConfig->SetString("Engine.Input", "Aliases[2]", "(Alias=Record,Command=\"DEMOREC m3\")", "User");
        UInput::StaticInitInput();

        UClass* Class = UObject::LoadClass(UInput::StaticClass(), nullptr, "Engine.Input", nullptr, 0, nullptr);
        ASSERT_EQ(Class, UInput::StaticClass());
        EXPECT_NE(Class->FindPropertyByName("F1"), nullptr);
        auto* Input = static_cast<UInput*>(KeepForTest(UObject::ConstructObject(
            Class, UObject::GetTransientPackage(), FName("Input"), 0, nullptr, GError)));
        EXPECT_STREQ(*Input->Bindings[0x70], "SOCKETS");
        EXPECT_STREQ(*Input->Bindings[0x71], "");
        EXPECT_STREQ(*Input->Aliases[2].Alias, "Record");
        EXPECT_STREQ(*Input->Aliases[2].Command, "DEMOREC m3");
        Input->RouteDestroy();
    });
}

FRESH_ENGINE_TEST(Input, StaticInitInputNeedsANameForEveryKey)
{
    UEnum* Keys = DeclareInputKeys();
    Keys->Names.Remove(100, Keys->Names.Num() - 100);
    EXPECT_NE(FatalErrorOf([] { UInput::StaticInitInput(); }), "");
}

// A script actor with buttons and axes (input properties), and values that are not.
struct FDrivenActor
{
    static constexpr uint32_t CPF_Input = 0x00000004;
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Base = Builder.Class("DrivenBase", APlayerPawn::StaticClass());
    UByteProperty* bFire = Builder.Property<UByteProperty>(Base, "bFire", CPF_Input);
    UClass* Class = Builder.Class("Driven", Base);
    UFloatProperty* aAxes = Builder.Property<UFloatProperty>(Class, "aAxes", CPF_Input, 3);
    UByteProperty* Mood = Builder.Property<UByteProperty>(Class, "Mood");
    UIntProperty* Count = Builder.Property<UIntProperty>(Class, "Count", CPF_Input);

    FDrivenActor()
    {
        Base->ClassConstructor = APlayerPawn::StaticClass()->ClassConstructor;
        Class->ClassConstructor = APlayerPawn::StaticClass()->ClassConstructor;
        Builder.LinkClass(Base);
        Builder.LinkClass(Class);
    }
};

// Commands that reach the viewport's render device, which the viewport's handler asks after
// the input object: they show what the bindings gave the viewport.
std::vector<std::string> GDeviceCommands;

class FCommandRecordingDevice : public FStandInDevice
{
public:
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GDeviceCommands.emplace_back(Cmd);
        return 1;
    }
};

// A viewport of a client, with its input, a driven player and a recording render device.
struct FBindingScene
{
    FTestCache Cache; // the input property lists live in the resource cache
    FDrivenActor Driven;
    UEnum* Keys = DeclareInputKeys();
    UClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UViewport* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    UInput* Input = MakeFixtureObject<UInput>("Input");
    APlayerPawn* Player = static_cast<APlayerPawn*>(KeepForTest(Driven.Builder.Object(Driven.Class, "Player", false)));
    alignas(FCommandRecordingDevice) uint8_t DeviceStorage[sizeof(FCommandRecordingDevice)] = {};
    FKeepingDevice Out;

    FBindingScene()
    {
        Viewport->Input = Input;
        Viewport->Actor = Player;
        Viewport->RenDev = ::new (DeviceStorage) FCommandRecordingDevice;
        Input->Viewport = Viewport;
        GDeviceCommands.clear();
    }
    ~FBindingScene() { Viewport->RenDev = nullptr; }

    uint8_t& Fire() { return ValueAt<uint8_t>(Player, Driven.bFire->Offset); }
    float& Axis(int32_t i) { return ValueAt<float>(Player, Driven.aAxes->Offset + 4 * i); }
    UBOOL Event(int32_t Key, EInputAction Action, float Delta = 0.0f)
    {
        return Input->PreProcess(static_cast<uint8_t>(Key), Action, Delta) && Input->Process(Out, Key, Action, Delta);
    }
};

FRESH_ENGINE_TEST(Input, ResetClearsHeldKeysAndTheActorsButtonsAndAxes)
{
    FBindingScene Scene;
    UObject* Actor = Scene.Player;
    Scene.Fire() = 1;
    for (int32_t i = 0; i < 3; i++)
        Scene.Axis(i) = 2.5f * (i + 1);
    ValueAt<uint8_t>(Actor, Scene.Driven.Mood->Offset) = 9;
    ValueAt<int32_t>(Actor, Scene.Driven.Count->Offset) = 4;
    UInput* Input = Scene.Input;
    Input->KeyDown[0x20] = 1;
    Input->KeyDown[254] = 1;
    Input->Action = IST_Hold;
    Input->Delta = 0.25f;
    Input->ResetInput();
    for (uint8_t Down : Input->KeyDown)
        EXPECT_EQ(Down, 0);
    EXPECT_EQ(Input->Action, IST_None);
    EXPECT_EQ(Input->Delta, 0.0f);
    EXPECT_EQ(Scene.Fire(), 0) << "a button of the base class";
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(Scene.Axis(i), 0.0f) << "every element of an axis";
    EXPECT_EQ(ValueAt<uint8_t>(Actor, Scene.Driven.Mood->Offset), 9) << "not an input property";
    EXPECT_EQ(ValueAt<int32_t>(Actor, Scene.Driven.Count->Offset), 4) << "neither a button nor an axis";

    // Without an actor (before the player is spawned) only the input's own state is reset.
    Scene.Viewport->Actor = nullptr;
    Input->KeyDown[1] = 1;
    Input->ResetInput();
    EXPECT_EQ(Input->KeyDown[1], 0);
    Scene.Input->Viewport = nullptr;
    EXPECT_NE(FatalErrorOf([&] { Input->ResetInput(); }).find("Viewport"), std::string::npos);
}

// The class's list of input properties is made once and kept in the resource cache.
FRESH_ENGINE_TEST(Input, TheInputPropertiesOfAClassAreCachedInOrder)
{
    FBindingScene Scene;
    const uint64_t Id = uint64_t(Scene.Driven.Class->GetIndex()) * 256 + 31;
    FResourceItem* Item = nullptr;
    EXPECT_EQ(GCache.Get(Id, Item, 8), nullptr);
    EXPECT_NE(Scene.Input->FindAxisName(Scene.Player, "aAxes"), nullptr);
    uint8_t* Data = GCache.Get(Id, Item, 8);
    ASSERT_NE(Data, nullptr);
    // The engine's player pawn declares input axes of its own, last in the list.
    std::vector<UProperty*> PlayerInputs;
    for (UField* Field = APlayerPawn::StaticClass()->Children; Field; Field = Field->Next)
        if (auto* Property = Cast<UProperty>(Field); Property && (Property->PropertyFlags & FDrivenActor::CPF_Input))
            PlayerInputs.push_back(Property);
    ASSERT_EQ(*reinterpret_cast<int32_t*>(Data), 2 + static_cast<int32_t>(PlayerInputs.size()))
        << "aAxes of the class, then bFire of its base, then its base's base's";
    auto** Properties = reinterpret_cast<UProperty**>(Data + 8);
    EXPECT_EQ(Properties[0], Scene.Driven.aAxes);
    EXPECT_EQ(Properties[1], Scene.Driven.bFire);
    for (size_t i = 0; i < PlayerInputs.size(); i++)
        EXPECT_EQ(Properties[2 + i], PlayerInputs[i]);
    Item->Unlock();
}

// Each frame the held keys run their bindings as holds, and the axes summed over the frame
// become rates: x 20 / delta. A delta of -1 runs nothing and zeroes the axes.
FRESH_ENGINE_TEST(Input, ReadInputTurnsTheFramesAxisAmountsIntoRates)
{
    FBindingScene Scene;
    UInput* Input = Scene.Input;
    Input->Bindings[228] = "Axis aAxes Speed=2";
    Input->Bindings['H'] = "Axis aAxes Speed=3|Button bFire";
    GIsRunning = 1;
    Scene.Event(228, IST_Axis, 10.0f);
    EXPECT_FLOAT_EQ(Scene.Axis(0), 0.2f);
    Input->ReadInput(0.05f);
    EXPECT_FLOAT_EQ(Scene.Axis(0), 0.2f * 400.0f);

    Scene.Axis(0) = 0.0f;
    Scene.Event('H', IST_Press);
    Scene.Fire() = 0;
    Input->ReadInput(0.1f);
    EXPECT_FLOAT_EQ(Scene.Axis(0), 3.0f * 0.1f * 200.0f) << "the held key ran as a hold";
    EXPECT_EQ(Scene.Fire(), 0) << "a hold leaves buttons alone";

    Scene.Axis(1) = 5.0f;
    Input->ReadInput(-1.0f);
    EXPECT_EQ(Scene.Axis(0), 0.0f);
    EXPECT_EQ(Scene.Axis(1), 0.0f);

    GIsRunning = 0;
    Scene.Axis(0) = 1.0f;
    Input->ReadInput(0.05f);
    EXPECT_EQ(Scene.Axis(0), 1.0f) << "nothing while the main loop is not running";
}

FRESH_ENGINE_TEST(Input, PressesAndReleasesPairUpAndUnboundKeysAreNotHandled)
{
    FBindingScene Scene;
    UInput* Input = Scene.Input;
    EXPECT_EQ(Input->PreProcess('A', IST_Release, 0.0f), 0) << "a free key";
    EXPECT_EQ(Input->PreProcess('A', IST_Press, 0.0f), 1);
    EXPECT_EQ(Input->PreProcess('A', IST_Press, 0.0f), 0) << "held already";
    EXPECT_EQ(Input->PreProcess('A', IST_Hold, 0.1f), 1);
    EXPECT_EQ(Input->PreProcess('A', IST_Release, 0.0f), 1);
    EXPECT_EQ(Input->KeyDown['A'], 0);
    EXPECT_EQ(Input->Process(Scene.Out, 'A', IST_Press, 0.0f), 0) << "unbound";
    EXPECT_NE(FatalErrorOf([&] { Input->Process(Scene.Out, 255, IST_Press, 0.0f); }).find("iKey>=0&&iKey<IK_MAX"),
              std::string::npos);
}

// A press runs every command through the viewport's handler; a release only its "OnRelease"
// commands, the rest reaching the input commands alone.
FRESH_ENGINE_TEST(Input, ABindingRunsItsCommandsByTheEventsAction)
{
    FBindingScene Scene;
    Scene.Input->Bindings['F'] = "Button bFire|Jump// a comment|OnRelease Land";
    EXPECT_EQ(Scene.Event('F', IST_Press), 1);
    EXPECT_EQ(Scene.Fire(), 1);
    EXPECT_EQ(GDeviceCommands, (std::vector<std::string>{"Jump", "OnRelease Land"}));
    EXPECT_EQ(Scene.Input->Action, IST_None) << "only while the binding runs";
    GDeviceCommands.clear();
    EXPECT_EQ(Scene.Event('F', IST_Release), 1);
    EXPECT_EQ(Scene.Fire(), 0);
    EXPECT_EQ(GDeviceCommands, std::vector<std::string>{"Land"});
    EXPECT_TRUE(Scene.Out.Texts.empty());
}

FRESH_ENGINE_TEST(Input, ButtonsPulsesTogglesAndAxesDriveTheActor)
{
    FBindingScene Scene;
    UInput* Input = Scene.Input;
    Input->Bindings['T'] = "Toggle bFire";
    Input->Bindings['P'] = "Pulse bFire";
    Input->Bindings[228] = "Axis aAxes Speed=2";
    Scene.Fire() = 1;
    Scene.Event('T', IST_Press);
    EXPECT_EQ(Scene.Fire(), 129);
    Scene.Event('T', IST_Release);
    EXPECT_EQ(Scene.Fire(), 129) << "a toggle acts on the press alone";
    Scene.Fire() = 0;
    Scene.Event('P', IST_Press);
    Scene.Event('P', IST_Release);
    EXPECT_EQ(Scene.Fire(), 1) << "nothing clears a pulse";

    Scene.Axis(0) = 1.0f;
    Scene.Event(228, IST_Axis, 10.0f);
    EXPECT_EQ(Scene.Axis(0), static_cast<float>(10.0 * 0.01 * 2.0 + 1.0));
    Scene.Event(228, IST_Hold, 0.25f);
    EXPECT_EQ(Scene.Axis(0), static_cast<float>(1.2f + 2.0f * 0.25f));

    struct FCase
    {
        const char* Command;
        const char* Error;
    };
    for (const FCase& Case : {FCase{"Button", "Bad Button command"}, {"Button Mood", "Bad Button command"},
                              {"Pulse aAxes", "Bad Button command"}, {"Toggle NoSuchName", "Bad Toggle command"},
                              {"Axis bFire", "Bad Axis command"}, {"Axis Count", "Bad Axis command"}})
    {
        Scene.Out.Texts.clear();
        EXPECT_EQ(Input->Exec(Case.Command, Scene.Out), 1) << Case.Command;
        EXPECT_EQ(Scene.Out.Texts, std::vector<std::string>{Case.Error}) << Case.Command;
    }
}

FRESH_ENGINE_TEST(Input, KeyNamesAndBindingsAreAnswered)
{
    FBindingScene Scene;
    UInput* Input = Scene.Input;
    EXPECT_EQ(Input->InputKeys, Scene.Keys) << "found when the input is made";
    Input->Bindings[0x20] = "Jump";
    const auto Answer = [&](const char* Command) {
        Scene.Out.Texts.clear();
        EXPECT_EQ(Input->Exec(Command, Scene.Out), 1) << Command;
        return Scene.Out.Texts;
    };
    using FLines = std::vector<std::string>;
    EXPECT_EQ(Answer("KEYNAME 32"), FLines{"Space"});
    EXPECT_EQ(Answer("KEYNAME 300"), FLines{""});
    EXPECT_EQ(Answer("KEYNAME 240"), FLines{""}) << "a key without a name";
    EXPECT_EQ(Answer("KEYBINDING Space"), FLines{"Jump"});
    EXPECT_EQ(Answer("KEYBINDING Enter"), FLines{""});
    EXPECT_EQ(Answer("KEYBINDING NoSuchKey"), FLines{});
}

// An alias runs its list as the event's; an alias named inside it is not expanded.
FRESH_ENGINE_TEST(Input, AliasesRunTheirListsButNeverInsideAnother)
{
    FBindingScene Scene;
    UInput* Input = Scene.Input;
    Input->Aliases[0] = FInputAlias{FName("Shoot"), "Button bFire|Reload"};
    Input->Aliases[1] = FInputAlias{FName("Twice"), "Shoot"};
    Input->Bindings['S'] = "Shoot";
    Input->Bindings['W'] = "Twice";

    Scene.Event('S', IST_Press);
    EXPECT_EQ(Scene.Fire(), 1);
    EXPECT_EQ(GDeviceCommands, std::vector<std::string>{"Reload"});

    // Typed at the console (no action) the list reaches the input commands only.
    Scene.Fire() = 0;
    GDeviceCommands.clear();
    EXPECT_EQ(Input->Exec("Shoot", Scene.Out), 1);
    EXPECT_TRUE(GDeviceCommands.empty());

    // The inner alias goes to the viewport's handler, whose input object leaves it alone.
    Scene.Event('W', IST_Press);
    EXPECT_EQ(Scene.Fire(), 0);
    EXPECT_EQ(GDeviceCommands, std::vector<std::string>{"Shoot"});
    EXPECT_EQ(Input->Exec("NoSuchAlias", Scene.Out), 0);
    EXPECT_EQ(Input->Exec("", Scene.Out), 0);
}
}
