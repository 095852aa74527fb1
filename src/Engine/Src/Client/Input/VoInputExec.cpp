// The input commands: what a key binding does to the viewport actor's buttons and axes, the
// key-name queries, and the aliases that name command lists.
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoInputProperties.h"
#include "VoParse.h"
#include "VoPawnClasses.h"

namespace
{
constexpr int32_t KEY_PREFIX_LENGTH = 3; // "IK_"
constexpr int32_t MAX_INPUT_TOKEN = 256;
// One process-wide flag: an alias never expands inside another, whichever input runs it.
bool GRunningAlias = false;

// The address of the actor's first input property of that name and class, or null.
uint8_t* FindInputProperty(AActor* Actor, const char* Name, UClass* PropertyClass)
{
    const FName Wanted(Name, FNAME_Find);
    if (Wanted == NAME_None)
        return nullptr;
    UProperty* Found = nullptr;
    ForEachInputProperty(Actor, [&](UProperty* Property) {
        if (!Found && Property->GetFName() == Wanted && Property->IsA(PropertyClass))
            Found = Property;
    });
    return Found ? reinterpret_cast<uint8_t*>(Actor) + Found->Offset : nullptr;
}
}

void UInput::ConstructFields()
{
    InputKeys = static_cast<UEnum*>(FindObject(UEnum::StaticClass(), AActor::StaticClass(), "EInputKey"));
}

void UInput::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << InputKeys;
}

FString UInput::GetKeyName(int32_t Key) const
{
    if (Key < 0 || Key >= IK_MAX || !InputKeys || Key >= InputKeys->Names.Num() || InputKeys->Names(Key) == NAME_None)
        return FString();
    const char* Name = *InputKeys->Names(Key);
    return appStrlen(Name) > KEY_PREFIX_LENGTH ? FString(Name + KEY_PREFIX_LENGTH) : FString();
}

UBOOL UInput::FindKeyName(const char* Name, int32_t& Key) const
{
    const FName Wanted(*FString::Printf("IK_%s", Name), FNAME_Find);
    if (Wanted == NAME_None || !InputKeys)
        return 0;
    for (int32_t i = 0; i < InputKeys->Names.Num(); i++)
    {
        if (InputKeys->Names(i) == Wanted)
        {
            Key = i;
            return 1;
        }
    }
    return 0;
}

uint8_t* UInput::FindButtonName(AActor* Actor, const char* Name) const
{
    check(Viewport);
    check(Actor);
    return FindInputProperty(Actor, Name, UByteProperty::StaticClass());
}

float* UInput::FindAxisName(AActor* Actor, const char* Name) const
{
    check(Viewport);
    check(Actor);
    return reinterpret_cast<float*>(FindInputProperty(Actor, Name, UFloatProperty::StaticClass()));
}

namespace
{
// The viewport actor's button or axis that the command's next token names, or null.
uint8_t* NamedButton(const UInput& Input, const char*& Str)
{
    char Name[MAX_INPUT_TOKEN];
    if (!Input.Viewport || !Input.Viewport->Actor || !ParseToken(Str, Name, sizeof(Name), 0))
        return nullptr;
    return Input.FindButtonName(Input.Viewport->Actor, Name);
}

// Applies Effect to the button the command names, or reports Error; handled either way.
template<class TEffect>
UBOOL DriveButton(const UInput& Input, const char*& Str, FOutputDevice& Ar, const char* Error, TEffect&& Effect)
{
    if (uint8_t* Button = NamedButton(Input, Str))
        Effect(*Button);
    else
        Ar.Log(Error);
    return 1;
}

float* NamedAxis(const UInput& Input, const char*& Str)
{
    char Name[MAX_INPUT_TOKEN];
    if (!Input.Viewport || !Input.Viewport->Actor || !ParseToken(Str, Name, sizeof(Name), 0))
        return nullptr;
    return Input.FindAxisName(Input.Viewport->Actor, Name);
}

// The alias that the command's first word names runs its command list; not handled while an
// alias runs already, or when no alias has that name, so that other handlers get the command.
UBOOL RunAlias(UInput& Input, const char* Cmd, FOutputDevice& Ar)
{
    char Name[MAX_INPUT_TOKEN];
    if (GRunningAlias || !ParseToken(Cmd, Name, sizeof(Name), 0))
        return 0;
    const FName Wanted(Name, FNAME_Find);
    if (Wanted == NAME_None)
        return 0;
    for (const FInputAlias& Alias : Input.Aliases)
    {
        if (Alias.Alias != Wanted)
            continue;
        GRunningAlias = true;
        Input.ExecInputCommands(*Alias.Command, Ar);
        GRunningAlias = false;
        return 1;
    }
    return 0;
}

// An axis event adds a hundredth of its movement, a hold the speed for the time held.
void DriveAxis(float& Axis, EInputAction Action, float Delta, float Speed)
{
    if (Action == IST_Axis)
        Axis = static_cast<float>(static_cast<double>(Delta) * 0.01 * Speed + Axis);
    else if (Action == IST_Hold)
        Axis = Axis + Speed * Delta;
}
}

UBOOL UInput::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    const EInputAction Event = static_cast<EInputAction>(Action);
    if (ParseCommand(Str, "BUTTON"))
        return DriveButton(*this, Str, Ar, "Bad Button command", [&](uint8_t& Button) {
            if (Event == IST_Press)
                Button = 1;
            else if (Event == IST_Release && Button)
                Button = 0;
        });
    if (ParseCommand(Str, "PULSE"))
        return DriveButton(*this, Str, Ar, "Bad Button command", [&](uint8_t& Button) {
            if (Event == IST_Press)
                Button = 1;
        });
    if (ParseCommand(Str, "TOGGLE"))
        return DriveButton(*this, Str, Ar, "Bad Toggle command", [&](uint8_t& Button) {
            if (Event == IST_Press)
                Button ^= 0x80;
        });
    if (ParseCommand(Str, "AXIS"))
    {
        if (float* Axis = NamedAxis(*this, Str))
        {
            float Speed = 1.0f;
            Parse(Str, "SPEED=", Speed);
            DriveAxis(*Axis, Event, Delta, Speed);
        }
        else
            Ar.Log("Bad Axis command");
        return 1;
    }
    if (ParseCommand(Str, "KEYNAME"))
    {
        Ar.Log(*GetKeyName(appAtoi(Str)));
        return 1;
    }
    if (ParseCommand(Str, "KEYBINDING"))
    {
        char Name[MAX_INPUT_TOKEN];
        int32_t Key;
        if (ParseToken(Str, Name, sizeof(Name), 0) && FindKeyName(Name, Key))
            Ar.Log(*Bindings[Key]);
        return 1;
    }
    return RunAlias(*this, Cmd, Ar);
}
