// mkfixture: writes the script packages of the tests, Core.u, Engine.u, Fire.u, IpDrv.u, Render.u, NullDrv.u,
// D3D12Drv.u, VulkanDrv.u, ZivAru.u, Miles.u, TestGame.u and SampleGame.u (and, for the good game, Download/TestDownload.u beside it), with the program's own package writer, from the schemas of the registered native classes.
//
//   mkfixture <System folder> [--break=<kind>]
//
// The System folder's parent becomes a game folder, with Maps, Save and Logs beside System.
// The Core starts in a temporary folder; script data is built onto the registered classes and
// linked, so the linker's layout check runs on every class before anything is written. With
// --break, TestGame.u carries one class whose script disagrees with its native layout in the
// way the kind names (size, missing, inherited, offset, slot); that class alone is linked
// without the check, so that loading the package must find the fault.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "FStringOutputDevice.h"
#include "VoClassRegistration.h"
#include "VoCmdLine.h"
#include "VoCommandlet.h"
#include "VoEngineNatives.h"
#include "VoFireClasses.h"
#include "VoIpDrvClasses.h"
#include "Subsystem/VoMilesAudioSubsystem.h"
#include "VoRender.h"
#include "VoNullRenderDevice.h"
#include "Device/VoD3D12RenderDevice.h"
#include "Device/VoVulkanRenderDevice.h"
#include "Client/VoSDLClient.h"
#include "Viewport/VoSDLViewport.h"
#include "VoActor.h"
#include "VoArenaScene.h"
#include "VoMoverScene.h"
#include "VoTravelScene.h"
#include "VoRouteScene.h"
#include "VoClientClasses.h"
#include "CompiledInOnlySupport.h"
#include "VoFixtureScript.h"
#include "VoNativeTable.h"
#include "VoPackage.h"
#include "VoPackageMap.h"
#include "VoSampleGame.h"
#include "VoServerTravel.h"
#include "VoSound.h"
#include "VoScriptEntry.h"
#include "VoSystemClass.h"
#include "VoTestGameClasses.h"
#include "VoTestLinkClasses.h"
#include "VoTestNetClasses.h"
#include "VoTestRideClasses.h"
#include "VoTestTalkClasses.h"
#include "VoZoneClasses.h"

namespace
{
class FQuietLog : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override {}
};

// A fatal error ends the tool with its text, taking the temporary folder away first.
class FExitingError : public FOutputDeviceError
{
public:
    [[noreturn]] void Serialize(const char* V, FName) override
    {
        std::fprintf(stderr, "mkfixture: %s\n", V);
        std::fflush(stderr);
        std::error_code Ignored;
        if (!Folder.empty())
            std::filesystem::remove_all(Folder, Ignored);
        std::_Exit(1);
    }
    void HandleError() override {}

    std::filesystem::path Folder;
};

[[noreturn]] void Usage(const char* Text)
{
    std::fprintf(stderr,
                 "mkfixture: %s\nusage: mkfixture <System folder> [--break=size|missing|inherited|offset|slot]\n"
                 "       mkfixture --speech <WAVE file> <package file>\n",
                 Text);
    std::exit(2);
}

// The object system over a configuration in a temporary folder.
class FCoreRun
{
public:
    FCoreRun()
    {
        GLog = &Log;
        GNull = &Log;
        GError = &Error;
        GFileManager = &FileManager;
        appStoreCmdLine("mkfixture");
        char Pattern[] = "/tmp/mkfixture.XXXXXX";
        if (!mkdtemp(Pattern))
            Usage("cannot make a temporary folder");
        Folder = Pattern;
        Error.Folder = Folder;
        FName::StaticInit();
        Config.Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = &Config;
        UObject::InitObjectSubsystem();
    }

    ~FCoreRun()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    std::filesystem::path Folder;

private:
    FQuietLog Log;
    FExitingError Error;
    FFileManagerStd FileManager;
    FConfigCacheIni Config;
};

// Keeps the offset tables, slot sizes and native size out of the way while one class links
// (none when given null).
class FUncheckedLink
{
public:
    explicit FUncheckedLink(UClass* InClass)
        : Class(InClass), Tables(GCppOffsetTables), Slots(GScriptSlotSizes),
          NativeSize(InClass ? InClass->NativeSize : 0)
    {
        if (!Class)
            return;
        GCppOffsetTables = nullptr;
        GScriptSlotSizes = nullptr;
        Class->NativeSize = 0;
    }
    ~FUncheckedLink()
    {
        if (!Class)
            return;
        GCppOffsetTables = Tables;
        GScriptSlotSizes = Slots;
        Class->NativeSize = NativeSize;
    }

private:
    UClass* Class;
    FCppOffsetTable* Tables;
    FScriptSlotSize* Slots;
    int32_t NativeSize;
};

// A schema's properties with one fault, as the broken variants declare them.
struct FBrokenSchema
{
    std::vector<FPropertySchema> Properties;
    std::vector<std::string> Names;

    explicit FBrokenSchema(const FClassSchema& Schema) : Properties(Schema.Properties, Schema.Properties + Schema.Count)
    {
        Names.reserve(Properties.size() + 1);
    }
    void Rename(int32_t i, const char* Name) { Properties[i].Name = Names.emplace_back(Name).c_str(); }
    FClassSchema As(const FClassSchema& Schema) const
    {
        FClassSchema Result = Schema;
        Result.Properties = Properties.data();
        Result.Count = static_cast<int32_t>(Properties.size());
        return Result;
    }
};

void MarkForSave(UObject* Object)
{
    MakeSaveable(Object);
    Object->SetFlags(RF_ListMark);
}

void Save(UObject* Package, const std::filesystem::path& File)
{
    FStringOutputDevice Reason;
    if (!UObject::SavePackage(Package, nullptr, RF_ListMark, File.c_str(), &Reason, nullptr))
        GError->Logf("Cannot write %s: %s", File.c_str(), *Reason);
    for (FObjectIterator It; It; ++It)
        It->ClearFlags(RF_ListMark);
}

// Commandlet: its help texts, then a word of five switches, which the script names by their
// bits (chosen: nothing describes them but their bits).
void BuildCommandlet(FFixtureScript& Script)
{
    UClass* Commandlet = UCommandlet::StaticClass();
    Script.Builder.Property<UStrProperty>(Commandlet, "HelpTexts", 0, 4);
    Script.Builder.Property<UStrProperty>(Commandlet, "HelpParms", 0, UCommandlet::HELP_PARM_COUNT);
    Script.Builder.Property<UStrProperty>(Commandlet, "HelpDescriptions", 0, UCommandlet::HELP_PARM_COUNT);
    for (const char* Switch : {"Switch01", "Switch02", "Switch04", "Switch08", "Switch10"})
        Script.Builder.Property<UBoolProperty>(Commandlet, Switch);
    Script.Link(Commandlet);
    MarkForSave(Commandlet);
}

// PackageMap: native state only. Script gives it room: the package list, the two maps as
// eight ints each (chosen), the name indices and the two counts.
void BuildPackageMap(FFixtureScript& Script)
{
    constexpr uint32_t NativeState = CPF_Native | CPF_Transient;
    auto Ints = [](const char* Name, int32_t ArrayDim) {
        return FPropertySchema{Name, EScriptKind::Int, 0, 4, ArrayDim, NativeState, false,
                               nullptr, EScriptKind::Int, nullptr, nullptr};
    };
    auto IntArray = [](const char* Name) {
        return FPropertySchema{Name, EScriptKind::Array, 0, 16, 1, NativeState, false,
                               nullptr, EScriptKind::Int, nullptr, nullptr};
    };
    UClass* PackageMap = UPackageMap::StaticClass();
    for (const FPropertySchema& Property : {IntArray("List"), Ints("LinkerMap", 8), Ints("ClassCacheMap", 8),
                                            IntArray("NameIndices"), Ints("MaxObjectIndex", 1),
                                            Ints("MaxNameIndex", 1)})
        Script.Property(PackageMap, Property);
    Script.Link(PackageMap);
    MarkForSave(PackageMap);
}

void WriteCore(const std::filesystem::path& System)
{
    FFixtureScript Script(UObject::StaticClass()->GetOuter());
    BuildCoreStructs(Script);
    BuildObjectProperties(Script);
    Script.Link(UObject::StaticClass());
    MarkForSave(UObject::StaticClass());
    // The engine's subsystems derive from Subsystem, whose native object carries the
    // command interface's table pointer after the object header: two ints in script.
    UClass* Subsystem = USubsystem::StaticClass();
    Script.Builder.Property<UIntProperty>(Subsystem, "ExecVtbl", CPF_Native, 2); /* chosen */
    Script.Link(Subsystem);
    MarkForSave(Subsystem);
    BuildCommandlet(Script);
    BuildPackageMap(Script);
    PublishCoreImports();
    Save(UObject::StaticClass()->GetOuter(), System / "Core.u");
}

// The layout lines of the settings that static constructors declare at their native places,
// taken before a package's link lays them out again.
std::vector<std::string> GSettingLayout;

void NoteSettingLayout(UClass* Class)
{
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        auto* Setting = Cast<UProperty>(Field);
        if (!Setting)
            continue;
        char Line[256];
        if (auto* Bool = Cast<UBoolProperty>(Setting))
            std::snprintf(Line, sizeof(Line), "bool %s %s %d %u", Class->GetName(), Setting->GetName(),
                          Setting->Offset, Bool->BitMask);
        else
            std::snprintf(Line, sizeof(Line), "prop %s %s %d", Class->GetName(), Setting->GetName(), Setting->Offset);
        GSettingLayout.emplace_back(Line);
    }
}

bool HasOwnProperties(UClass* Class)
{
    for (UField* Field = Class->Children; Field; Field = Field->Next)
        if (Cast<UProperty>(Field))
            return true;
    return false;
}

// The layout that the native classes give, for an independent reader to compare with the
// packages: each class's native size, each property's offset (a bool's word and mask), and
// every script slot size record; of a class that no package declares only its size.
void WriteLayout(const std::filesystem::path& File)
{
    std::FILE* Out = std::fopen(File.c_str(), "w");
    if (!Out)
        GError->Logf("Cannot write %s", File.c_str());
    std::vector<FClassSchema> Schemas(GEngineClassSchemas, GEngineClassSchemas + GEngineClassCount);
    Schemas.insert(Schemas.end(), {VO_TESTGAME_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_TESTGAME_LINK_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_TESTGAME_NET_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_TESTGAME_TALK_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_TESTGAME_RIDE_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_NULLDRV_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_D3D12DRV_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {VO_VULKANDRV_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.insert(Schemas.end(), {MakeClassSchema<URender>(), VO_ZIVARU_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    Schemas.push_back(MakeClassSchema<UMilesAudioSubsystem>());
    for (const FClassSchema& Schema : Schemas)
    {
        const char* Name = Schema.StaticClass()->GetName();
        if (IsCompiledInOnly(Schema.StaticClass()))
        {
            std::fprintf(Out, "native %s %d\n", Name, Schema.NativeSize);
            continue;
        }
        std::fprintf(Out, "size %s %d\n", Name, Schema.NativeSize);
        for (int32_t j = 0; j < Schema.Count; j++)
        {
            const FPropertySchema& Property = Schema.Properties[j];
            if (Property.Kind == EScriptKind::Bool)
            {
                const FBoolBit Bit = BoolBit(Schema, Property);
                std::fprintf(Out, "bool %s %s %d %u\n", Name, Property.Name, Bit.Offset, Bit.Mask);
            }
            else
                std::fprintf(Out, "prop %s %s %u\n", Name, Property.Name, Property.Offset);
        }
    }
    // The sample game's script classes add nothing to their native supers' objects but the
    // script variables a class declares itself, laid out after them.
    for (TObjectIterator<UClass> It; It; ++It)
    {
        if (It->GetOuter()->GetFName() != FName(SAMPLE_GAME_PACKAGE))
            continue;
        const UClass* Native = It->GetSuperClass();
        while (!Native->NativeSize)
            Native = Native->GetSuperClass();
        const bool bOwnVariables = HasOwnProperties(*It);
        std::fprintf(Out, "size %s %d\n", It->GetName(), bOwnVariables ? It->GetPropertiesSize() : Native->NativeSize);
    }
    for (const std::string& Line : GSettingLayout)
        std::fprintf(Out, "%s\n", Line.c_str());
    for (const FScriptSlotSize* Slot = GScriptSlotSizes; Slot; Slot = Slot->Next)
        std::fprintf(Out, "slot %s %s %d %d\n", Slot->ClassName, Slot->PropertyName, Slot->Size, Slot->Alignment);
    std::fclose(Out);
}

UProperty* PropertyOf(UClass* Class, const char* Name)
{
    auto* Found = static_cast<UProperty*>(UObject::FindObject(UProperty::StaticClass(), Class, Name));
    if (!Found)
        GError->Logf("%s has no property %s", Class->GetName(), Name);
    return Found;
}

template<class T> T& DefaultOf(UClass* Class, const char* Name)
{
    UProperty* Property = Class->FindPropertyByName(Name);
    return *reinterpret_cast<T*>(Class->Defaults.GetData() + Property->Offset);
}

// The names of the key codes that are no letter, digit or function key: every code the SDL
// viewport delivers (keyboard keys at their Windows virtual-key numbers, the mouse's buttons,
// motion and wheel, a joystick's or gamepad's buttons, axes and point of view) and the left
// and right modifiers its keyboard poll marks.
struct FKeyName
{
    int32_t Key;
    const char* Name;
};
constexpr FKeyName KEY_NAMES[] = {
    {0x01, "LeftMouse"},   {0x02, "RightMouse"},   {0x04, "MiddleMouse"},  {0x08, "Backspace"},
    {0x09, "Tab"},         {0x0D, "Enter"},        {0x10, "Shift"},        {0x11, "Ctrl"},
    {0x12, "Alt"},         {0x13, "Pause"},        {0x14, "CapsLock"},     {0x1B, "Escape"},
    {0x20, "Space"},       {0x21, "PageUp"},       {0x22, "PageDown"},     {0x23, "End"},
    {0x24, "Home"},        {0x25, "Left"},         {0x26, "Up"},           {0x27, "Right"},
    {0x28, "Down"},        {0x2C, "PrintScreen"},  {0x2D, "Insert"},       {0x2E, "Delete"},
    {0x5B, "LeftSystem"},  {0x5C, "RightSystem"},  {0x5D, "Menu"},         {0x6A, "PadStar"},
    {0x6B, "PadPlus"},     {0x6D, "PadMinus"},     {0x6E, "PadPeriod"},    {0x6F, "PadSlash"},
    {0x90, "NumLock"},     {0x91, "ScrollLock"},   {0xA0, "LeftShift"},    {0xA1, "RightShift"},
    {0xA2, "LeftCtrl"},    {0xA3, "RightCtrl"},    {0xA4, "LeftAlt"},      {0xA5, "RightAlt"},
    {0xBA, "Semicolon"},   {0xBB, "Equals"},       {0xBC, "Comma"},        {0xBD, "Minus"},
    {0xBE, "Period"},      {0xBF, "Slash"},        {0xC0, "Tilde"},        {0xDB, "LeftBracket"},
    {0xDC, "Backslash"},   {0xDD, "RightBracket"}, {0xDE, "Quote"},        {0xE0, "JoyX"},
    {0xE1, "JoyY"},        {0xE2, "JoyZ"},         {0xE3, "JoyR"},         {0xE4, "MouseX"},
    {0xE5, "MouseY"},      {0xE7, "MouseWheel"},   {0xE8, "JoyU"},         {0xE9, "JoyV"},
    {0xEC, "WheelUp"},     {0xED, "WheelDown"},    {0xF0, "PovUp"},        {0xF1, "PovDown"},
    {0xF2, "PovLeft"},     {0xF3, "PovRight"},
};
constexpr int32_t KEY_PAD_0 = 0x60, KEY_F1 = 0x70, KEY_F24 = 0x87, KEY_JOY_1 = 0xC8, KEY_JOY_16 = 0xD7;

// The name of a key code without "IK_", empty for a code no input delivers.
std::string KeyName(int32_t Key)
{
    if (Key == 0)
        return "None";
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
        return std::string(1, static_cast<char>(Key));
    if (Key >= KEY_PAD_0 && Key < KEY_PAD_0 + 10)
        return "Pad" + std::to_string(Key - KEY_PAD_0);
    if (Key >= KEY_F1 && Key <= KEY_F24)
        return "F" + std::to_string(Key - KEY_F1 + 1);
    if (Key >= KEY_JOY_1 && Key <= KEY_JOY_16)
        return "Joy" + std::to_string(Key - KEY_JOY_1 + 1);
    for (const FKeyName& Named : KEY_NAMES)
        if (Named.Key == Key)
            return Named.Name;
    return "";
}

// The actor class's key enumeration EInputKey, IK_MAX names: "IK_" and each code's name above;
// the codes no input delivers are unnamed.
void BuildInputKeys()
{
    auto* Keys = static_cast<UEnum*>(UObject::ConstructObject(UEnum::StaticClass(), AActor::StaticClass(),
                                                              FName("EInputKey"), RF_Public, nullptr, GError));
    for (int32_t Key = 0; Key < IK_MAX; Key++)
    {
        const std::string Name = KeyName(Key);
        Keys->Names.AddItem(Name.empty() ? FName() : FName(("IK_" + Name).c_str()));
    }
    // Last among the class's fields: a test that declares its own enumeration of that name
    // replaces this one in place, which leaves it without a next field.
    UField** Tail = &AActor::StaticClass()->Children;
    while (*Tail)
        Tail = &(*Tail)->Next;
    *Tail = Keys;
}

// Replicates a property of Class under the condition at Offset of its script; the class must
// be linked again for its replication tables.
void Replicate(UClass* Class, const char* Name, uint16_t Offset)
{
    UProperty* Property = PropertyOf(Class, Name);
    Property->PropertyFlags |= CPF_Net;
    Property->RepOffset = Offset;
}

// As script's defaults give it, every actor has authority where it is made, and a server
// considers it (when it replicates at all) a hundred times a second at the usual priority.
void GiveActorDefaults(UClass* Class)
{
    DefaultOf<uint8_t>(Class, "Role") = ROLE_Authority;
    DefaultOf<float>(Class, "NetUpdateFrequency") = 100.0f;
    DefaultOf<float>(Class, "NetPriority") = 1.0f;
}

// A navigation point enters its state at the start of play as a game's actors do (Actor's
// SetInitialState in a game's package), which gives its state frame the probe mask of its
// class:
//   event SetInitialState() { if (InitialState != '') GotoState(InitialState); else GotoState('Auto'); }
// A state frame is made probing every event: a path node left so would count as a node with
// special handling, and a route over it would end there. (The fixture's other actors keep the
// frame they are made with, which the engine's tests of events rely on.)
void BuildNavigationPointInitialState(FFixtureScript& Script)
{
    UClass* Node = ANavigationPoint::StaticClass();
    UProperty* Initial = PropertyOf(AActor::StaticClass(), "InitialState");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Automatic = Code.NewLabel();
    Code.JumpIfNot(Automatic).Native(OBJECT_NATIVE_NotEqual_NameName).Instance(Initial).NameConst(NAME_None).EndParms();
    Code.Native(OBJECT_NATIVE_GotoState).Instance(Initial).EndParms().Return().Nothing();
    Code.Mark(Automatic).Native(OBJECT_NATIVE_GotoState).NameConst(FName("Auto")).EndParms().Return().Nothing();
    Script.Builder.Finish(Script.Builder.Function(Node, "SetInitialState"), Code);
    Script.Link(Node); // which makes its defaults again
    GiveActorDefaults(Node);
}

// The actor's roles, location, rotation and velocity go from the server while it has
// authority. The actor lists its replicated properties natively; of those, the fixture
// replicates these six (chosen: what a client needs to place what it receives, tell its roles
// and know its own pawn, turn what it draws as a mesh, as another player's body, the way the
// server's faces, and carry another player's pawn on between the places it receives: a copy
// left without its velocity eases toward each place it is sent, and stops short of the last).
void BuildActorReplication(FFixtureScript& Script)
{
    UClass* Actor = AActor::StaticClass();
    const uint16_t Authority = AppendRoleCondition(Actor, OBJECT_NATIVE_EqualEqual_IntInt);
    for (const char* Name : {"Role", "RemoteRole", "bNetOwner", "Location", "Rotation", "Velocity"})
        Replicate(Actor, Name, Authority);
    // The conditions of other packages' classes read Role too: they import it.
    PropertyOf(Actor, "Role")->SetFlags(RF_Public);
    Script.Link(Actor); // which makes its defaults again
    GiveActorDefaults(Actor);
}

// The player pawns of a demo's viewer, script classes without native code of their own: the
// spectator of a third-person playback and the one a recording server spawns.
void WriteSpectators(FFixtureScript& Script)
{
    UClass* Super = APlayerPawn::StaticClass();
    for (const char* Name : {"Spectator", "DemoRecSpectator"})
    {
        UClass* Class = Script.Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        Script.Link(Class);
        GiveActorDefaults(Class);
        MarkForSave(Class);
        Super = Class;
    }
}

void WriteEngine(const std::filesystem::path& System)
{
    UPackage* Engine = UObject::FindOrCreatePackage(nullptr, GEnginePackage);
    FFixtureScript Script(Engine);
    for (int32_t i = 0; i < GEngineStructCount; i++)
        Script.Struct(GEngineStructSchemas[i].Owner(), GEngineStructSchemas[i].Name, *GEngineStructSchemas[i].Schema);
    for (int32_t i = 0; i < GEngineClassCount; i++)
    {
        if (IsCompiledInOnly(GEngineClassSchemas[i].StaticClass()))
            continue;
        UClass* Class = Script.Class(GEngineClassSchemas[i], GEngineFunctionSchemas, GEngineFunctionCount);
        if (Class->IsChildOf(AActor::StaticClass()))
            GiveActorDefaults(Class);
        MarkForSave(Class);
    }
    BuildInputKeys();
    PrepareEngineImports();
    PrepareArenaImports();
    PrepareMoverImports();
    PrepareTravelImports();
    PrepareRouteImports();
    PrepareServerTravelImports();
    BuildServerTravel(Script);
    Script.Link(ALevelInfo::StaticClass()); // which makes its defaults again
    GiveActorDefaults(ALevelInfo::StaticClass());
    BuildNavigationPointInitialState(Script);
    BuildActorReplication(Script);
    WriteSpectators(Script);
    MarkForSave(AActor::StaticClass());
    Save(Engine, System / "Engine.u");
}

// The Fire package: the structure Drop and the procedural texture classes over Engine's
// Texture, each laid out and checked against its native layout as it is linked.
void WriteFire(const std::filesystem::path& System)
{
    UPackage* Fire = UObject::FindOrCreatePackage(nullptr, GFirePackage);
    FFixtureScript Script(Fire);
    Script.Struct(UWaterTexture::StaticClass(), "Drop", MakeStructSchema<FDrop>());
#define VO_FIXTURE_FIRE_CLASS(TClass, ...) MarkForSave(Script.Class(MakeClassSchema<TClass>(), nullptr, 0));
    VO_FIRE_CLASSES(VO_FIXTURE_FIRE_CLASS)
#undef VO_FIXTURE_FIRE_CLASS
    Save(Fire, System / "Fire.u");
}

// The IpDrv package: the structure IpAddr, the links with their three native slots, the UDP
// driver and its connection over Engine's, and the commandlets.
void WriteIpDrv(const std::filesystem::path& System)
{
    UPackage* IpDrv = UObject::FindOrCreatePackage(nullptr, GIpDrvPackage);
    FFixtureScript Script(IpDrv);
    Script.Struct(AInternetLink::StaticClass(), "IpAddr", MakeStructSchema<FIpAddr>());
    for (int32_t i = 0; i < GIpDrvClassCount; i++)
        MarkForSave(Script.Class(GIpDrvClassSchemas[i], GIpDrvFunctionSchemas, GIpDrvFunctionCount));
    Save(IpDrv, System / "IpDrv.u");
}

// The Render package: the renderer class over Engine's RenderBase.
void WriteRender(const std::filesystem::path& System)
{
    UPackage* Render = UObject::FindOrCreatePackage(nullptr, GRenderPackage);
    FFixtureScript Script(Render);
    MarkForSave(Script.Class(MakeClassSchema<URender>(), nullptr, 0));
    Save(Render, System / "Render.u");
}

// The NullDrv package: the null render device over Engine's RenderDevice.
void WriteNullDrv(const std::filesystem::path& System)
{
    UPackage* NullDrv = UObject::FindOrCreatePackage(nullptr, GNullDrvPackage);
    FFixtureScript Script(NullDrv);
    MarkForSave(Script.Class(MakeClassSchema<UNullRenderDevice>(), nullptr, 0));
    Save(NullDrv, System / "NullDrv.u");
}

// A package of one native-only class (a GPU device over Engine's RenderDevice, the audio
// subsystem over Engine's AudioSubsystem): the settings its static constructor declares, and
// one native int array over the class's own fields.
template<class TDevice> void WriteGpuDevice(const std::filesystem::path& System, char* PackageName)
{
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, PackageName);
    FFixtureScript Script(Package);
    NoteSettingLayout(TDevice::StaticClass());
    MarkForSave(Script.Class(MakeClassSchema<TDevice>(), nullptr, 0));
    Save(Package, System / (std::string(PackageName) + ".u"));
}

// The ZivAru package: the SDL client over Engine's Client, with the settings its static
// constructor declares, and the SDL viewport over Engine's Viewport.
void WriteZivAru(const std::filesystem::path& System)
{
    UPackage* ZivAru = UObject::FindOrCreatePackage(nullptr, GZivAruPackage);
    FFixtureScript Script(ZivAru);
    UClass* Client = UWindowsClient::StaticClass();
    const std::vector<uint8_t> Static(Client->Defaults.GetData(), Client->Defaults.GetData() + Client->Defaults.Num());
#define VO_FIXTURE_ZIVARU_CLASS(TClass, ...) MarkForSave(Script.Class(MakeClassSchema<TClass>(), nullptr, 0));
    VO_ZIVARU_CLASSES(VO_FIXTURE_ZIVARU_CLASS)
#undef VO_FIXTURE_ZIVARU_CLASS
    // The settings keep the defaults the static constructor gave them (UseGamepad, RawMouse).
    const size_t Begin = sizeof(UClient);
    appMemcpy(Client->Defaults.GetData() + Begin, Static.data() + Begin, sizeof(UWindowsClient) - Begin);
    Save(ZivAru, System / "ZivAru.u");
}

// The enumeration of TestLayout's Mode.
void BuildModeEnum(UClass* Layout)
{
    auto* Modes = static_cast<UEnum*>(
        UObject::ConstructObject(UEnum::StaticClass(), Layout, FName("ETestMode"), RF_Public, nullptr, GError));
    for (const char* Name : {"Off", "On", "Blink"})
        Modes->Names.AddItem(FName(Name));
    Modes->Next = Layout->Children;
    Layout->Children = Modes;
    static_cast<UByteProperty*>(Layout->FindPropertyByName("Mode"))->Enum = Modes;
}

constexpr FFunctionSchema TestGameFunctions[] = {VO_TESTGAME_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)
                                                     VO_TESTGAME_LINK_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)
                                                         VO_TESTGAME_NET_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)
                                                             VO_TESTGAME_TALK_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)
                                                                 VO_TESTGAME_RIDE_FUNCTIONS(VO_FUNCTION_SCHEMA_ENTRY)};

// A TestGame class from its schema, or from the schema with the fault of the broken kind.
void BuildTestClass(FFixtureScript& Script, const FClassSchema& Schema, const std::string& Break)
{
    UClass* Class = Schema.StaticClass();
    const std::string Name = Class->GetName();
    FBrokenSchema Broken(Schema);
    bool IsBroken = true;
    if (Break == "size" && Name == "TestChild")
        Broken.Properties.push_back(
            {"Extra", EScriptKind::Object, 0, 8, 1, 0, false, "Object", EScriptKind::Object, nullptr, nullptr});
    else if (Break == "missing" && Name == "TestCase")
        Broken.Rename(1, "Other");
    else if (Break == "inherited" && Name == "TestChild")
        Broken.Rename(0, "Spare");
    else if (Break == "inherited" && Name == "TestBase")
        Broken.Rename(0, "ChildValue");
    else if (Break == "offset" && Name == "TestCase")
        std::swap(Broken.Properties[0], Broken.Properties[1]);
    else if (Break == "slot" && Name == "TestLayout")
    {
        for (FPropertySchema& Property : Broken.Properties)
            Property.ArrayDim = std::strcmp(Property.Name, "Pair") == 0 ? 3 : Property.ArrayDim;
    }
    else
        IsBroken = false;
    FUncheckedLink Unchecked(IsBroken ? Class : nullptr);
    Script.Class(Broken.As(Schema), TestGameFunctions, static_cast<int32_t>(std::size(TestGameFunctions)));
    MarkForSave(Class);
}

// A recording class's state "EventsOff", which disables the physics probes.
void BuildRecordingState(FFixtureScript& Script, UClass* Class)
{
    UState* Off = Script.Builder.State(Class, RECORDING_EVENTS_OFF);
    Off->SetFlags(RF_Public); // an actor in it refers to it from a saved level
    Off->ProbeMask = Class->ProbeMask;
    for (const EName Probe : RECORDING_PROBES)
        Off->IgnoreMask &= ~(uint64_t(1) << (Probe - PROBE_NAME_FIRST));
    Script.Builder.Finish(Off, FScriptAssembler());
    FArchive Plain;
    Off->Link(Plain, 1);
    UState* Frozen = Script.Builder.State(Class, RECORDING_FROZEN);
    Frozen->SetFlags(RF_Public);
    Frozen->ProbeMask = Class->ProbeMask;
    Script.Builder.Finish(Frozen, FScriptAssembler());
    Frozen->Link(Plain, 1);
}

// TestMover's script: SetInitialState enters "Moving", whose code steps forward and sleeps for
// no time, over and over: one step a tick.
void BuildMoverScript(FFixtureScript& Script)
{
    UClass* Mover = ATestMover::StaticClass();
    FScriptAssembler Enter;
    Enter.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Moving")).EndParms().Return().Nothing();
    UFunction* SetInitialState = Script.Builder.Function(Mover, "SetInitialState");
    SetInitialState->SetFlags(RF_Public); // a hostile saved frame's code node in the load tests
    Script.Builder.Finish(SetInitialState, Enter);

    auto* StepForward =
        static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Mover, "StepForward"));
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).FinalFunction(StepForward).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(0.0f).EndParms();
    Code.Jump(Begin);
    const uint16_t Labels = Code.BeginLabelTable();
    Code.LabelEntry(NAME_Begin, Begin).EndLabelTable();
    UState* Moving = Script.Builder.State(Mover, "Moving");
    Moving->SetFlags(RF_Public); // the mover's state frame refers to it from a saved level
    Script.Builder.Finish(Moving, Code, Labels);
    Script.Link(Mover);
    // A copy that a client spawns moves where the server's went.
    auto* Movable = static_cast<UBoolProperty*>(Mover->FindPropertyByName("bMovable"));
    *reinterpret_cast<uint32_t*>(Mover->Defaults.GetData() + Movable->Offset) |= Movable->BitMask;
    MarkForSave(Mover);
}

// TestSplineCamera's script: SetInitialState enters "Following", whose code runs once a tick:
//   Path.GetSplineData(LevelTime(), PathAlpha, PathSegment, PathPosition, PathRotation);
//   SetLocation(PathPosition); SetRotation(PathRotation); Sleep(0.0);
void BuildSplineCameraScript(FFixtureScript& Script)
{
    UClass* Camera = ATestSplineCamera::StaticClass();
    FScriptAssembler Enter;
    Enter.Native(OBJECT_NATIVE_GotoState).NameConst(FName("Following")).EndParms().Return().Nothing();
    Script.Builder.Finish(Script.Builder.Function(Camera, "SetInitialState"), Enter);

    auto* LevelTime = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Camera, "LevelTime"));
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Context().Instance(PropertyOf(Camera, "Path"));
    const FScriptAssembler::FSkip Call = Code.ContextMember(0);
    Code.Native(ENGINE_NATIVE_AZETH_Spline_GetSplineData).FinalFunction(LevelTime).EndParms();
    for (const char* Out : {"PathAlpha", "PathSegment", "PathPosition", "PathRotation"})
        Code.Instance(PropertyOf(Camera, Out));
    Code.EndParms().EndSkip(Call);
    Code.Native(ENGINE_NATIVE_AActor_SetLocation).Instance(PropertyOf(Camera, "PathPosition")).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_SetRotation).Instance(PropertyOf(Camera, "PathRotation")).EndParms();
    Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(0.0f).EndParms();
    Code.Jump(Begin);
    const uint16_t Labels = Code.BeginLabelTable();
    Code.LabelEntry(NAME_Begin, Begin).EndLabelTable();
    UState* Following = Script.Builder.State(Camera, "Following");
    Following->SetFlags(RF_Public); // the camera's state frame refers to it from a saved level
    Script.Builder.Finish(Following, Code, Labels);
    Script.Link(Camera);
    MarkForSave(Camera);
}

// Ends a state's code with its label table ("Begin" at the start) and links the class.
void FinishStateCode(FFixtureScript& Script, UClass* Class, const char* StateName, FScriptAssembler& Code,
                     FScriptAssembler::FLabel Begin, uint32_t StateFlags = 0)
{
    Script.InitialStateCode(Class, StateName, Code, Begin, StateFlags);
    Script.Link(Class);
    MarkForSave(Class);
}

// TestGhost's "Fading": Sleep(1.0); MakeGhost(true); stop. TestGhostWaker's "Waking":
//   Sleep(2.0); ForEach GhostActors(None, Found, 'Ghosty', false) {}
//   ForEach RadiusPathNodes(None, Found, 600.0) NoteNode(Found); stop.
void BuildGhostScripts(FFixtureScript& Script)
{
    FScriptAssembler Fading;
    const FScriptAssembler::FLabel FadingBegin = Fading.NewLabel();
    Fading.Mark(FadingBegin).Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(1.0f).EndParms();
    Fading.Native(ENGINE_NATIVE_AActor_MakeGhost).True().EndParms().Stop();
    FinishStateCode(Script, ATestGhost::StaticClass(), "Fading", Fading, FadingBegin);

    UClass* Waker = ATestGhostWaker::StaticClass();
    UProperty* Found = PropertyOf(Waker, "Found");
    auto* NoteNode = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Waker, "NoteNode"));
    FScriptAssembler Waking;
    const FScriptAssembler::FLabel WakingBegin = Waking.NewLabel();
    Waking.Mark(WakingBegin).Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(2.0f).EndParms();
    EmitForEach(
        Waking, ENGINE_NATIVE_AActor_GhostActors,
        [&] { Waking.NoObject().Instance(Found).NameConst(FName("Ghosty")).False(); }, [] {});
    EmitForEach(
        Waking, ENGINE_NATIVE_AActor_RadiusPathNodes,
        [&] { Waking.NoObject().Instance(Found).FloatConst(600.0f).Nothing(); },
        [&] { Waking.FinalFunction(NoteNode).Instance(Found).EndParms(); });
    Waking.Stop();
    FinishStateCode(Script, Waker, "Waking", Waking, WakingBegin);
}

UFunction* FunctionOf(UClass* Class, const char* Name)
{
    auto* Found = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Class, Name));
    if (!Found)
        GError->Logf("%s has no function %s", Class->GetName(), Name);
    return Found;
}

// TestSaver's "Saving": Sleep(2.0); SaveGame(); stop.
void BuildSaverScript(FFixtureScript& Script)
{
    UClass* Saver = ATestSaver::StaticClass();
    FScriptAssembler Saving;
    const FScriptAssembler::FLabel SavingBegin = Saving.NewLabel();
    Saving.Mark(SavingBegin).Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(2.0f).EndParms();
    Saving.FinalFunction(FunctionOf(Saver, "SaveGame")).EndParms().Stop();
    FinishStateCode(Script, Saver, "Saving", Saving, SavingBegin);
}

// The effects' scripts, each a loop run once a tick:
//   TestSparks' "Sparking": CountDownBurst(); SparkTick(TickSeconds()); Sleep(0.0);
//   TestChainSpark's "Arcing": SpawnChain(); then ChainSparkTick(TickSeconds()); Sleep(0.0);
//   TestWeather's "Raining": ReseedWeather(); InitialSetUp(); ReportSetUp(); then
//     ReseedWeather(); WeatherTick(TickSeconds()); ReportTick(); Sleep(0.0).
void BuildEffectScripts(FFixtureScript& Script)
{
    const auto Call = [](FScriptAssembler& Code, UClass* Class, const char* Name) {
        Code.FinalFunction(FunctionOf(Class, Name)).EndParms();
    };
    const auto TickNative = [&](FScriptAssembler& Code, UClass* Class, int32_t Native) {
        Code.Native(Native);
        Call(Code, Class, "TickSeconds");
        Code.EndParms();
    };
    const auto SleepAndLoop = [](FScriptAssembler& Code, FScriptAssembler::FLabel Loop) {
        Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(0.0f).EndParms().Jump(Loop);
    };

    UClass* Sparks = ATestSparks::StaticClass();
    FScriptAssembler Sparking;
    const FScriptAssembler::FLabel SparkingBegin = Sparking.NewLabel();
    Sparking.Mark(SparkingBegin);
    Call(Sparking, Sparks, "CountDownBurst");
    TickNative(Sparking, Sparks, ENGINE_NATIVE_AZETH_Sparks_SparkTick);
    SleepAndLoop(Sparking, SparkingBegin);
    FinishStateCode(Script, Sparks, "Sparking", Sparking, SparkingBegin);

    UClass* Chain = ATestChainSpark::StaticClass();
    FScriptAssembler Arcing;
    const FScriptAssembler::FLabel ArcingBegin = Arcing.NewLabel();
    const FScriptAssembler::FLabel ArcingLoop = Arcing.NewLabel();
    Arcing.Mark(ArcingBegin).Native(ENGINE_NATIVE_AZETH_ChainSpark_SpawnChain).EndParms();
    Arcing.Mark(ArcingLoop);
    TickNative(Arcing, Chain, ENGINE_NATIVE_AZETH_ChainSpark_ChainSparkTick);
    SleepAndLoop(Arcing, ArcingLoop);
    FinishStateCode(Script, Chain, "Arcing", Arcing, ArcingBegin);

    UClass* Weather = ATestWeather::StaticClass();
    FScriptAssembler Raining;
    const FScriptAssembler::FLabel RainingBegin = Raining.NewLabel();
    const FScriptAssembler::FLabel RainingLoop = Raining.NewLabel();
    Raining.Mark(RainingBegin);
    Call(Raining, Weather, "ReseedWeather");
    Raining.Native(ENGINE_NATIVE_AZETH_Weather_InitialSetUp).EndParms();
    Call(Raining, Weather, "ReportSetUp");
    Raining.Mark(RainingLoop);
    Call(Raining, Weather, "ReseedWeather");
    TickNative(Raining, Weather, ENGINE_NATIVE_AZETH_Weather_WeatherTick);
    Call(Raining, Weather, "ReportTick");
    SleepAndLoop(Raining, RainingLoop);
    FinishStateCode(Script, Weather, "Raining", Raining, RainingBegin);
}

// The dialog scene's state code (VoTestTalkClasses.h):
//   TestTalkPawn's and TestTalkPlayer's "Frozen": stop.
//   TestTalkInput's "Listening": DialogTick(TickSeconds()); Sleep(0.0); over and over.
//   TestHailer's "Hailing": Sleep(1.0); StartDialog("HAL", None, 'SLK', None, ""); stop.
//   TestKiller's "Killing": Sleep(3.0); KillVictim(); stop.
//   TestConversation's "Conversing": Sleep(0.5); PlayDialogLine("Talk", 1); ... up to entry 4; stop.
void BuildTalkScripts(FFixtureScript& Script)
{
    const auto Sleep = [](FScriptAssembler& Code, float Seconds) {
        Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(Seconds).EndParms();
    };
    for (UClass* Speaking : {ATestTalkPawn::StaticClass(), ATestTalkPlayer::StaticClass()})
    {
        FScriptAssembler Frozen;
        const FScriptAssembler::FLabel Begin = Frozen.NewLabel();
        Frozen.Mark(Begin).Stop();
        FinishStateCode(Script, Speaking, TEST_TALK_FROZEN, Frozen, Begin);
    }

    UClass* Input = ATestTalkInput::StaticClass();
    FScriptAssembler Listening;
    const FScriptAssembler::FLabel ListeningBegin = Listening.NewLabel();
    Listening.Mark(ListeningBegin).Native(ENGINE_NATIVE_AZETH_DialogInput_DialogTick);
    Listening.FinalFunction(FunctionOf(Input, "TickSeconds")).EndParms().EndParms();
    Sleep(Listening, 0.0f);
    Listening.Jump(ListeningBegin);
    FinishStateCode(Script, Input, "Listening", Listening, ListeningBegin);

    FScriptAssembler Hailing;
    const FScriptAssembler::FLabel HailingBegin = Hailing.NewLabel();
    Hailing.Mark(HailingBegin);
    Sleep(Hailing, 1.0f);
    Hailing.Native(ENGINE_NATIVE_AActor_StartDialog).StringConst("HAL").NameConst(NAME_None).NameConst(FName("SLK"));
    Hailing.NameConst(NAME_None).StringConst("").EndParms().Stop();
    FinishStateCode(Script, ATestHailer::StaticClass(), "Hailing", Hailing, HailingBegin);

    UClass* Killer = ATestKiller::StaticClass();
    FScriptAssembler Killing;
    const FScriptAssembler::FLabel KillingBegin = Killing.NewLabel();
    Killing.Mark(KillingBegin);
    Sleep(Killing, 3.0f);
    Killing.FinalFunction(FunctionOf(Killer, "KillVictim")).EndParms().Stop();
    FinishStateCode(Script, Killer, "Killing", Killing, KillingBegin);

    FScriptAssembler Conversing;
    const FScriptAssembler::FLabel ConversingBegin = Conversing.NewLabel();
    Conversing.Mark(ConversingBegin);
    for (int32_t Entry = 1; Entry <= TEST_TALK_ENTRIES + 1; Entry++)
    {
        Sleep(Conversing, 0.5f);
        Conversing.Native(ENGINE_NATIVE_AZETH_Dialog_PlayDialogLine).StringConst(TEST_TALK_SECTION).IntConst(Entry);
        Conversing.EndParms();
    }
    Conversing.Stop();
    FinishStateCode(Script, ATestConversation::StaticClass(), "Conversing", Conversing, ConversingBegin);
}

// The animation scene's script (VoTestRideClasses.h):
//   TestAnimHost's and TestAnimRider's Tick: Y3DUpdateAnimationState(Self).
//   TestAnimHost's "Performing": Y3DPlayAnim('Arms', 'Wave', true, TEST_RIDE_RATE, TEST_RIDE_TWEEN);
//     Y3DFinishAnim('Arms'); Move(vect(TEST_RIDE_STEP, 0, 0)); stop.
//   TestAnimRider's "Riding": Y3DAttach(Host, 'Tri', 'Fixed'); stop.
void BuildRideScripts(FFixtureScript& Script)
{
    UClass* Host = ATestAnimHost::StaticClass();
    UClass* Rider = ATestAnimRider::StaticClass();
    // Before the state code's link, which gives each class the Tick probe of the body.
    for (UClass* Updating : {Host, Rider})
    {
        FScriptAssembler Tick;
        Tick.Native(ENGINE_NATIVE_AActor_Y3DUpdateAnimationState).Self().EndParms().Return().Nothing();
        Script.Builder.Finish(FunctionOf(Updating, "Tick"), Tick);
    }
    FScriptAssembler Performing;
    const FScriptAssembler::FLabel PerformingBegin = Performing.NewLabel();
    Performing.Mark(PerformingBegin).Native(ENGINE_NATIVE_AActor_Y3DPlayAnim).NameConst(FName("Arms"));
    Performing.NameConst(FName("Wave")).True().FloatConst(TEST_RIDE_RATE).FloatConst(TEST_RIDE_TWEEN).EndParms();
    Performing.Native(ENGINE_NATIVE_AActor_Y3DFinishAnim).NameConst(FName("Arms")).EndParms();
    Performing.Native(ENGINE_NATIVE_AActor_Move).VectorConst(TEST_RIDE_STEP, 0.0f, 0.0f).EndParms();
    Performing.Stop();
    FinishStateCode(Script, Host, "Performing", Performing, PerformingBegin);

    FScriptAssembler Riding;
    const FScriptAssembler::FLabel RidingBegin = Riding.NewLabel();
    Riding.Mark(RidingBegin).Native(ENGINE_NATIVE_AActor_Y3DAttach).Instance(PropertyOf(Rider, "Host"));
    Riding.NameConst(FName("Tri")).NameConst(FName("Fixed")).EndParms().Stop();
    FinishStateCode(Script, Rider, "Riding", Riding, RidingBegin);
}

// TestReplica: Sent and ToClient replicated while Role is authority, ToServer while it is
// below; its simulated state "Replicating" (run by a client's copy too) calls Exchange() and
// sleeps for no time, once a tick.
void BuildReplicaScript(FFixtureScript& Script)
{
    UClass* Replica = ATestReplica::StaticClass();
    const uint16_t Authority = AppendRoleCondition(Replica, OBJECT_NATIVE_EqualEqual_IntInt);
    const uint16_t Proxy = AppendRoleCondition(Replica, OBJECT_NATIVE_Less_IntInt);
    Replicate(Replica, "Sent", Authority);
    FunctionOf(Replica, "ToClient")->RepOffset = Authority;
    FunctionOf(Replica, "ToServer")->RepOffset = Proxy;
    FScriptAssembler Replicating;
    const FScriptAssembler::FLabel Begin = Replicating.NewLabel();
    Replicating.Mark(Begin).FinalFunction(FunctionOf(Replica, "Exchange")).EndParms();
    Replicating.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(0.0f).EndParms().Jump(Begin);
    FinishStateCode(Script, Replica, "Replicating", Replicating, Begin, STATE_Simulated);
}

void WriteTestGame(const std::filesystem::path& System, const std::string& Break)
{
    UPackage* TestGame = UObject::FindOrCreatePackage(nullptr, GTestGamePackage);
    FFixtureScript Script(TestGame);
#define VO_FIXTURE_TEST_CLASS(TClass, ...) BuildTestClass(Script, MakeClassSchema<TClass>(), Break);
    VO_TESTGAME_CLASSES(VO_FIXTURE_TEST_CLASS)
    VO_TESTGAME_LINK_CLASSES(VO_FIXTURE_TEST_CLASS)
    VO_TESTGAME_NET_CLASSES(VO_FIXTURE_TEST_CLASS)
    VO_TESTGAME_TALK_CLASSES(VO_FIXTURE_TEST_CLASS)
    VO_TESTGAME_RIDE_CLASSES(VO_FIXTURE_TEST_CLASS)
#undef VO_FIXTURE_TEST_CLASS
    BuildMoverScript(Script);
    BuildReplicaScript(Script);
    BuildSplineCameraScript(Script);
    BuildGhostScripts(Script);
    BuildSaverScript(Script);
    BuildEffectScripts(Script);
    BuildTalkScripts(Script);
    BuildRideScripts(Script);
#define VO_FIXTURE_RECORDING_STATE(Unused, TClass, TSuper) BuildRecordingState(Script, TClass::StaticClass());
    VO_RECORDING_CLASSES(VO_FIXTURE_RECORDING_STATE, _)
#undef VO_FIXTURE_RECORDING_STATE
    UClass* Layout = UTestLayout::StaticClass();
    BuildModeEnum(Layout);
    DefaultOf<int32_t>(Layout, "Count") = 7;
    DefaultOf<float>(Layout, "Scale") = 1.5f;
    DefaultOf<FString>(Layout, "Text") = "seven";
    DefaultOf<FName>(Layout, "Label") = FName("Seventh");
    DefaultOf<uint8_t>(Layout, "Mode") = 2;

    // A class that script declares without native code: no slot record widens its ints.
    UClass* Plain = Script.Builder.Class("TestPlain");
    Script.Builder.Property<UIntProperty>(Plain, "Pair", 0, 2);
    Script.Link(Plain);
    MarkForSave(Plain);
    Save(TestGame, System / "TestGame.u");
}

// SampleGame.u: the sample game's classes, which need no native code of their own, the font of
// its HUD, and the classes of the arena, mover, travel and route scenes (ArenaScene.h,
// MoverScene.h, TravelScene.h, RouteScene.h).
void WriteSampleGame(const std::filesystem::path& System)
{
    UPackage* Sample = UObject::FindOrCreatePackage(nullptr, SAMPLE_GAME_PACKAGE);
    FFixtureScript Script(Sample);
    BuildSampleGame(Script);
    BuildArenaScene(Script);
    BuildMoverScene(Script);
    BuildTravelScene(Script);
    BuildRouteScene(Script);
    for (FObjectIterator It; It; ++It)
        if (It->GetOuter() == Sample)
            MarkForSave(*It);
    Save(Sample, System / "SampleGame.u");
    std::error_code Error;
    std::filesystem::create_directories(System.parent_path() / "Tests", Error);
    WriteSampleFontGlyphs(System.parent_path() / "Tests" / "samplefont.txt");
}

// TestDownload.u: a package that a server offers and a client lacks, for the download tests:
// one script class, saved as every package is, downloadable. It lies in a folder of its own
// (Download beside the game folder), so that no game has it unless a test puts it there.
void WriteTestDownload(const std::filesystem::path& Folder)
{
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "TestDownload");
    FFixtureScript Script(Package);
    UClass* Thing = Script.Builder.Class("DownloadedThing");
    Script.Link(Thing);
    MarkForSave(Thing);
    Save(Package, Folder / "TestDownload.u");
}

// A dialog package: one speech sound, named as the WAVE file without its extension, holding
// the file's bytes; the package is named as its file.
void WriteSpeechPackage(const std::filesystem::path& Wave, const std::filesystem::path& File)
{
    std::FILE* In = std::fopen(Wave.c_str(), "rb");
    if (!In)
        GError->Logf("Cannot read %s", Wave.c_str());
    std::vector<uint8_t> Bytes;
    for (int Byte; (Byte = std::fgetc(In)) != EOF;)
        Bytes.push_back(static_cast<uint8_t>(Byte));
    std::fclose(In);
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, File.stem().c_str());
    auto* Sound = static_cast<USound*>(UObject::ConstructObject(USound::StaticClass(), Package,
                                                                FName(Wave.stem().c_str()), RF_Public, nullptr, GError));
    Sound->FileKind = FName("WAV");
    Sound->Data.Add(static_cast<int32_t>(Bytes.size()));
    std::memcpy(Sound->Data.GetData(), Bytes.data(), Bytes.size());
    Sound->SetFlags(RF_ListMark);
    Save(Package, File);
}
}

int main(int argc, char** argv)
{
    GGarbageStress = false; // a step of the build, never a subject of the garbage stress
    if (argc == 4 && std::strcmp(argv[1], "--speech") == 0)
    {
        static FMallocAnsi SpeechMalloc;
        SpeechMalloc.Init();
        GMalloc = &SpeechMalloc;
        FCoreRun Run;
        WriteSpeechPackage(std::filesystem::absolute(argv[2]), std::filesystem::absolute(argv[3]));
        return 0;
    }
    if (argc < 2 || argc > 3)
        Usage("wrong arguments");
    std::string Break;
    if (argc == 3)
    {
        if (std::strncmp(argv[2], "--break=", 8) != 0)
            Usage("unknown option");
        Break = argv[2] + 8;
        if (Break != "size" && Break != "missing" && Break != "inherited" && Break != "offset" && Break != "slot")
            Usage("unknown kind of break");
    }
    const std::filesystem::path System = std::filesystem::absolute(argv[1]);
    // A game folder: the packages in System, and the folders a run writes to beside it.
    std::error_code Error;
    for (const char* Folder : {"System", "Maps", "Save", "Logs"})
        std::filesystem::create_directories(System.parent_path() / Folder, Error);
    // The plain allocator, as in the test programs.
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    FCoreRun Run;
    WriteCore(System);
    WriteEngine(System);
    WriteFire(System);
    WriteIpDrv(System);
    WriteRender(System);
    WriteNullDrv(System);
    WriteGpuDevice<UD3D12RenderDevice>(System, GD3D12DrvPackage);
    WriteGpuDevice<UVulkanRenderDevice>(System, GVulkanDrvPackage);
    WriteGpuDevice<UMilesAudioSubsystem>(System, GMilesPackage);
    WriteZivAru(System);
    WriteTestGame(System, Break);
    WriteSampleGame(System);
    if (Break.empty())
        WriteTestDownload(System.parent_path().parent_path() / "Download");
    WriteLayout(System.parent_path() / "Layout.txt");
    return 0;
}
