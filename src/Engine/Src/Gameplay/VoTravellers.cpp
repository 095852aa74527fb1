// Travelling actors: the travel text that the game engine wrote for a player leaving the last
// level, read back into actors of this one. The text is a sequence of blocks:
//
//   Class=<class path> Name=<name the actor had>
//   {
//   <Property>=<value>
//   <Property>[<index>]=<value>
//   }
//
// Only properties marked for travel take values.
#include "VoPlayerLogin.h"

#include <cctype>

#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoProp.h"
#include "VoText.h"

namespace
{
// Travel text lines, class paths and names are read up to this many characters.
constexpr int32_t MAX_TRAVEL_LINE = 256;
constexpr uint32_t TRAVEL_CLASS_LOAD_FLAGS = 0x22;

// The actor that stands for one block of the text, or null when the block is dropped.
AActor* TravellerOf(ULevel& Level, APlayerPawn* Pawn, const char* ClassName, UPackageMap* Sandbox)
{
    GLog->Logf("Incoming travelling actor of class %s", ClassName);
    UClass* Class =
        UObject::LoadClass(AActor::StaticClass(), nullptr, ClassName, nullptr, TRAVEL_CLASS_LOAD_FLAGS, Sandbox);
    if (!Class)
    {
        GLog->Logf("SpawnPlayActor: Cannot accept travelling class '%s'", ClassName);
        return nullptr;
    }
    if (Class->IsChildOf(APlayerPawn::StaticClass()))
        return Pawn;
    AActor* Spawned =
        Level.SpawnActor(Class, NAME_None, Pawn, nullptr, Pawn->Location, Pawn->Rotation, nullptr, 1, 0);
    if (!Spawned)
    {
        GLog->Logf("SpawnPlayActor: Failed to spawn travelling class '%s'", ClassName);
        return nullptr;
    }
    GLog->Log("SpawnPlayActor: Spawned travelling actor");
    return Spawned;
}

// One parsed property line: Name, the element Index and the value text.
struct FTravelLine
{
    char Name[MAX_TRAVEL_LINE] = {};
    int32_t Index = 0;
    const char* Value = nullptr;
};

// False for a line without "=" after its name, or with "[" and no "]".
bool ParseTravelLine(const char* Line, FTravelLine& Out)
{
    while (*Line == ' ' || *Line == '\t')
        Line++;
    int32_t Length = 0;
    while ((std::isalnum(static_cast<unsigned char>(*Line)) || *Line == '_') && Length < MAX_TRAVEL_LINE - 1)
        Out.Name[Length++] = *Line++;
    Out.Name[Length] = 0;
    if (*Line == '[')
    {
        const char* Close = appStrstr(Line, "]");
        if (!Close)
            return false;
        Out.Index = appAtoi(Line + 1);
        Line = Close + 1;
    }
    if (*Line != '=')
        return false;
    Out.Value = Line + 1;
    return true;
}

AActor* TravellerNamed(const FTravellers& Travellers, const char* Name)
{
    for (int32_t i = 0; i < Travellers.Num(); i++)
        if (!appStricmp(*Travellers(i).Name, Name))
            return Travellers(i).Actor;
    return nullptr;
}

// Every travel property of the actor's class chain that the line names takes its value.
void ApplyTravelLine(const FTravellers& Travellers, AActor* Actor, const FTravelLine& Line)
{
    for (UProperty* Property = Actor->GetClass()->PropertyLink; Property; Property = Property->PropertyLinkNext)
    {
        if (!(Property->PropertyFlags & CPF_Travel) || appStricmp(Property->GetName(), Line.Name) ||
            Line.Index < 0 || Line.Index >= Property->ArrayDim)
            continue;
        uint8_t* Data = reinterpret_cast<uint8_t*>(Actor) + Property->Offset + Line.Index * Property->ElementSize;
        auto* Reference = Cast<UObjectProperty>(Property);
        if (Reference && Reference->PropertyClass->IsChildOf(AActor::StaticClass()))
        {
            if (AActor* Other = TravellerNamed(Travellers, Line.Value))
                *reinterpret_cast<AActor**>(Data) = Other;
        }
        else
        {
            Property->ImportText(Line.Value, Data, 0);
        }
    }
}
}

FTravellers ReadTravellers(ULevel& Level, APlayerPawn* Pawn, const char* Text, UPackageMap* Sandbox)
{
    FTravellers Travellers;
    char Line[MAX_TRAVEL_LINE];
    while (ParseLine(Text, Line, MAX_TRAVEL_LINE, 1))
    {
        char ClassName[MAX_TRAVEL_LINE];
        char Name[MAX_TRAVEL_LINE];
        if (!Parse(Line, "CLASS=", ClassName, MAX_TRAVEL_LINE) || !Parse(Line, "NAME=", Name, MAX_TRAVEL_LINE))
            continue;
        FTraveller* Traveller = nullptr;
        if (AActor* Actor = TravellerOf(Level, Pawn, ClassName, Sandbox))
        {
            Traveller = new (Travellers) FTraveller();
            Traveller->Actor = Actor;
            Traveller->Name = Name;
        }
        ParseLine(Text, Line, MAX_TRAVEL_LINE, 1); // the opening brace
        while (ParseLine(Text, Line, MAX_TRAVEL_LINE, 1) && appStrcmp(Line, "}"))
            if (Traveller)
                new (Traveller->Lines) FString(Line);
    }
    return Travellers;
}

void ApplyTravelValues(FTravellers& Travellers)
{
    for (int32_t i = 0; i < Travellers.Num(); i++)
    {
        for (int32_t j = 0; j < Travellers(i).Lines.Num(); j++)
        {
            FTravelLine Line;
            if (ParseTravelLine(*Travellers(i).Lines(j), Line))
                ApplyTravelLine(Travellers, Travellers(i).Actor, Line);
        }
    }
}

void AcceptTravellers(AGameInfo* Game, APlayerPawn* Pawn, FTravellers& Travellers)
{
    for (int32_t i = Travellers.Num() - 1; i >= 0; i--)
        SendActorEvent(Travellers(i).Actor, ENGINE_TravelPreAccept);
    SendActorEvent(Game, ENGINE_AcceptInventory, Pawn);
    for (int32_t i = Travellers.Num() - 1; i >= 0; i--)
        SendActorEvent(Travellers(i).Actor, ENGINE_TravelPostAccept);
    SendActorEvent(Pawn, ENGINE_TravelPostAccept);
    SendActorEvent(Game, ENGINE_PostLogin, Pawn);
}
