// The ZivAru package's class registration, one per line of its class list, and the client's
// nine settings.
#include <iterator>

#include "Client/VoSDLClient.h"
#include "VoClassRegistration.h"
#include "VoProp.h"
#include "VoText.h"
#include "Viewport/VoSDLViewport.h"

// Writable, as every record points at this one text.
char GZivAruPackage[] = "ZivAru";

#define VO_IMPLEMENT_ZIVARU_CLASS(...) VO_IMPLEMENT_CLASS(GZivAruPackage, __VA_ARGS__)
VO_ZIVARU_CLASSES(VO_IMPLEMENT_ZIVARU_CLASS)

namespace
{
constexpr const char* DISPLAY = "Display";
constexpr const char* JOYSTICK = "Joystick";
constexpr uint32_t CONFIG_FLAGS = 0x00004000;

struct FSetting
{
    const char* Name;
    const char* Category;
    bool Float;
};

// In the order of the ini's section.
constexpr FSetting SETTINGS[] = {
    {"UseJoystick", DISPLAY, false},    {"StartupFullscreen", DISPLAY, false}, {"DeadZoneXYZ", JOYSTICK, false},
    {"DeadZoneRUV", JOYSTICK, false},   {"InvertVertical", JOYSTICK, false},   {"ScaleXYZ", JOYSTICK, true},
    {"ScaleRUV", JOYSTICK, true},       {"UseGamepad", JOYSTICK, false},       {"RawMouse", DISPLAY, false},
};

constexpr FClassSchema SCHEMA = MakeClassSchema<UWindowsClient>();

const FPropertySchema& SchemaOf(const char* Name)
{
    for (int32_t i = 0; i < SCHEMA.Count; i++)
    {
        if (appStricmp(SCHEMA.Properties[i].Name, Name) == 0)
            return SCHEMA.Properties[i];
    }
    appErrorf("The SDL client has no setting %s", Name);
}

void DeclareSetting(UClass* Class, const FSetting& Setting)
{
    const FName Name(Setting.Name);
    if (Setting.Float)
    {
        DeclareCppProperty<UFloatProperty>(Class, Name, static_cast<int32_t>(SchemaOf(Setting.Name).Offset),
                                           Setting.Category, CONFIG_FLAGS);
        return;
    }
    const FBoolBit Bit = BoolBit(SCHEMA, SchemaOf(Setting.Name));
    DeclareCppProperty<UBoolProperty>(Class, Name, Bit.Offset, Setting.Category, CONFIG_FLAGS)->BitMask = Bit.Mask;
}

void SetDefaultBool(UObject* DefaultObject, const char* Name)
{
    const FBoolBit Bit = BoolBit(SCHEMA, SchemaOf(Name));
    DefaultValueAt<uint32_t>(DefaultObject, Bit.Offset) |= Bit.Mask;
}
}

// Each declaration joins the head of the class's fields: the last setting is declared first.
void UWindowsClient::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    for (int32_t i = static_cast<int32_t>(std::size(SETTINGS)) - 1; i >= 0; i--)
        DeclareSetting(Class, SETTINGS[i]);
    SetDefaultBool(DefaultObject, "UseGamepad");
    SetDefaultBool(DefaultObject, "RawMouse");
}
