// The client: its settings with their ranges, the global client pointer, the viewports it
// keeps for the collector, and its two commands.
#include "VoClientClasses.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "VoEngineEvents.h"
#include "VoPawnClasses.h"
#include "VoParse.h"
#include "VoNativeEnum.h"
#include "VoProp.h"
#include "VoText.h"

// Publishes the client's settings as configurable properties, keeps four of them in range after an
// edit, and changes two by command. StaticConstructor walks the SETTINGS table and finds each
// entry's offset by name in the class schema, so table and schema must agree. Commands enter
// through Exec, which passes them to ExecBrightness or ExecMetrics; a changed value is saved to
// the configuration at once. Serialize, Flush and the brightness command share the viewport array
// and allow for null entries. GClient follows the object's life: ConstructFields sets it and
// Destroy clears it.
UClient* GClient = nullptr;

namespace
{
constexpr const char* CLIENT = "Client";
constexpr const char* DISPLAY = "Display";
constexpr uint32_t CONFIG_FLAGS = 0x00004000;
constexpr float MIN_MAX_FRAME_RATE = 10.0f;
constexpr float MAX_MIP_FACTOR = 3.0f;
// The index is the level stored in Metrics, so the order must match the "MetricsLevels"
// enumeration declared in StaticConstructor.
constexpr const char* METRICS_NAMES[] = {"Off", "Normal", "High"};

enum class ESettingKind
{
    Int,
    Bool,    // a bool in bit 0 of a word of its own
    Float,
    Detail,  // a byte of the enumeration "Details"
    Metrics, // a byte of the enumeration "MetricsLevels"
};

struct FClientSetting
{
    const char* Name;
    ESettingKind Kind;
    const char* Category;
};

// The settings in the order the class declares them.
constexpr FClientSetting SETTINGS[] = {
    {"WindowedViewportX", ESettingKind::Int, CLIENT},   {"WindowedViewportY", ESettingKind::Int, CLIENT},
    {"WindowedColorBits", ESettingKind::Int, CLIENT},   {"FullscreenViewportX", ESettingKind::Int, CLIENT},
    {"FullscreenViewportY", ESettingKind::Int, CLIENT}, {"FullscreenColorBits", ESettingKind::Int, CLIENT},
    {"MipFactor", ESettingKind::Float, CLIENT},         {"Brightness", ESettingKind::Float, DISPLAY},
    {"CaptureMouse", ESettingKind::Bool, DISPLAY},      {"CurvedSurfaces", ESettingKind::Bool, DISPLAY},
    {"TextureDetail", ESettingKind::Detail, DISPLAY},   {"SkinDetail", ESettingKind::Detail, DISPLAY},
    {"ScreenFlashes", ESettingKind::Bool, DISPLAY},     {"NoLighting", ESettingKind::Bool, DISPLAY},
    {"MinDesiredFrameRate", ESettingKind::Float, DISPLAY}, {"Decals", ESettingKind::Bool, DISPLAY},
    {"ProjectedShadows", ESettingKind::Bool, DISPLAY},  {"GameDetail", ESettingKind::Bool, DISPLAY},
    {"ForceTextureReduce", ESettingKind::Bool, DISPLAY}, {"DistanceFogging", ESettingKind::Bool, DISPLAY},
    {"HorPlusFOV", ESettingKind::Bool, DISPLAY},        {"MenusAt4By3", ESettingKind::Bool, DISPLAY},
    {"MaxFrameRate", ESettingKind::Float, DISPLAY},     {"OptionsScale", ESettingKind::Int, DISPLAY},
    {"Metrics", ESettingKind::Metrics, DISPLAY},
};

// The offset of a setting as the client's property list places it.
int32_t OffsetOf(const char* Name)
{
    static constexpr FClassSchema Schema = MakeClassSchema<UClient>();
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        // Case is ignored. A name in SETTINGS that the schema lacks ends in the error below, as
        // soon as the class is set up.
        if (appStricmp(Schema.Properties[i].Name, Name) == 0)
            return static_cast<int32_t>(Schema.Properties[i].Offset);
    }
    appErrorf("The client has no setting %s", Name);
}

void DeclareSetting(UClass* Class, const FClientSetting& Setting, UEnum* Details, UEnum* Levels)
{
    const FName Name(Setting.Name);
    const int32_t Offset = OffsetOf(Setting.Name);
    switch (Setting.Kind)
    {
    case ESettingKind::Int:
        DeclareCppProperty<UIntProperty>(Class, Name, Offset, Setting.Category, CONFIG_FLAGS);
        break;
    case ESettingKind::Bool:
        DeclareCppProperty<UBoolProperty>(Class, Name, Offset, Setting.Category, CONFIG_FLAGS)->BitMask = 1;
        break;
    case ESettingKind::Float:
        DeclareCppProperty<UFloatProperty>(Class, Name, Offset, Setting.Category, CONFIG_FLAGS);
        break;
    // Both kinds are stored as a byte and differ only in the enumeration attached to the property.
    case ESettingKind::Detail:
    case ESettingKind::Metrics:
        DeclareCppProperty<UByteProperty>(Class, Name, Offset, Setting.Category, CONFIG_FLAGS)->Enum =
            Setting.Kind == ESettingKind::Detail ? Details : Levels;
        break;
    }
}

// The level named by Word, in any case; -1 when none is.
int32_t MetricsLevelNamed(const char* Word)
{
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(METRICS_NAMES)); i++)
    {
        if (appStricmp(Word, METRICS_NAMES[i]) == 0)
            return i;
    }
    return -1;
}

// A byte above the top level is read as the top one, so a stored 7 gives "High" and doesn't index
// past the table.
const char* MetricsName(uint8_t Level)
{
    return METRICS_NAMES[std::min<int32_t>(Level, UClient::METRICS_High)];
}
}

void UClient::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    UEnum* Details = appDeclareNativeEnum(Class, "Details", {"High", "Medium", "Low", "Ultra Low"});
    UEnum* Levels = appDeclareNativeEnum(Class, "MetricsLevels", {"Off", "Normal", "High"});
    // Each declaration joins the head of the class's fields: the last setting is declared first.
    for (int32_t i = static_cast<int32_t>(std::size(SETTINGS)) - 1; i >= 0; i--)
        DeclareSetting(Class, SETTINGS[i], Details, Levels);
    // A bool setting fills a 32-bit word with its value in bit 0, so writing the integer 1 turns
    // it on.
    DefaultValueAt<int32_t>(DefaultObject, OffsetOf("HorPlusFOV")) = 1;
    DefaultValueAt<int32_t>(DefaultObject, OffsetOf("MenusAt4By3")) = 1;
}

void UClient::ConstructFields()
{
    GClient = this;
}

void UClient::Destroy()
{
    // A client destroyed after another took over the pointer must leave that newer one in place.
    if (GClient == this)
        GClient = nullptr;
    UObject::Destroy();
}

void UClient::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    int32_t Count = Viewports.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        // The count is checked before anything is allocated; an unsound one returns with the
        // present viewports untouched.
        if (!Ar.IsLoadedCountSound(Count, sizeof(UViewport*)))
            return;
        Viewports.Empty();
        // Zeroed entries give the loop below null pointers to read into.
        Viewports.AddZeroed(Count);
    }
    for (int32_t i = 0; i < Viewports.Num(); i++)
        Ar << Viewports(i);
}

void UClient::PostEditChange()
{
    UObject::PostEditChange();
    Brightness = std::clamp(Brightness, 0.0f, 1.0f);
    MipFactor = std::clamp(MipFactor, -MAX_MIP_FACTOR, MAX_MIP_FACTOR);
    // Zero and negative rates both become 0, and a positive one is raised to at least 10: 4
    // becomes 10, -3 becomes 0.
    MaxFrameRate = MaxFrameRate > 0.0f ? std::max(MaxFrameRate, MIN_MAX_FRAME_RATE) : 0.0f;
    Metrics = std::min<uint8_t>(Metrics, METRICS_High);
}

void UClient::Flush()
{
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        if (Viewports(i) && Viewports(i)->RenDev)
            Viewports(i)->RenDev->Flush(1);
    }
}

UBOOL UClient::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // ExecMetrics takes the first word it is given as the level, so Cmd must stand past the
    // command's name once ParseCommand has matched.
    if (ParseCommand(Cmd, "BRIGHTNESS"))
        return ExecBrightness();
    if (ParseCommand(Cmd, "METRICS"))
        return ExecMetrics(Cmd, Ar);
    return 0;
}

UBOOL UClient::ExecBrightness()
{
    Brightness = static_cast<float>(static_cast<double>(Brightness) + 0.1);
    // Repeated steps of 0.1 may end just short of 1, so the wrap to 0 starts a little below it.
    // This leaves ten levels, 0.0 to 0.9.
    if (Brightness >= 0.999f)
        Brightness = 0.0f;
    Engine->Flush();
    SaveConfig(CONFIG_FLAGS);
    APlayerPawn* Actor = Viewports.Num() && Viewports(0) ? Viewports(0)->Actor : nullptr;
    if (Actor)
    {
        // Levels are shown from 1: a brightness of 0.5 gives 5 + 1, "6/10", and the wrapped 0
        // gives "1/10".
        const int32_t Level = static_cast<int32_t>(Brightness * 10.0f) + 1;
        Actor->ClientMessage(FString::Printf("Brightness level %i/10", Level));
    }
    return 1;
}

UBOOL UClient::ExecMetrics(const char* Args, FOutputDevice& Ar)
{
    char Word[NAME_SIZE] = "";
    int32_t Level;
    // Without a word the level steps on by one and wraps: Off, Normal, High, then (2 + 1) % 3 = 0,
    // Off again.
    if (!ParseToken(Args, Word, sizeof(Word), 0))
        Level = (std::min<int32_t>(Metrics, METRICS_High) + 1) % 3;
    else if (appStricmp(Word, "ON") == 0)
        Level = 1;
    else if ((Level = MetricsLevelNamed(Word)) < 0)
    {
        // An unknown word changes and saves nothing, yet counts as handled, since the usage line
        // has answered it.
        Ar.Logf("Metrics: %s. METRICS [Off|Normal|High] sets them, METRICS alone steps through them",
                MetricsName(Metrics));
        return 1;
    }
    Metrics = static_cast<uint8_t>(Level);
    SaveConfig(CONFIG_FLAGS);
    Ar.Logf("Metrics: %s", MetricsName(Metrics));
    return 1;
}
