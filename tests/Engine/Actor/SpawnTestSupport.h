// A level over a BSP room with its collision hash, for the tests of spawning, destruction and
// the player's login: classes made by script whose events record what they receive, and may
// be told to act inside an event (destroy the actor, refuse an encroachment).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoClassRegistration.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoPrimitive.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

using FEvents = std::vector<std::string>;

// A vector's coordinates, for comparisons in expectations.
inline std::array<float, 3> XYZ(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}

// "Receiver Event [Other]" per event received, in order.
inline FEvents GEvents;
// Runs inside every recorded event, after it is recorded.
inline std::function<void(UObject* Receiver, FName Event)> GOnEvent;
// What EncroachingOn answers.
inline UBOOL GEncroachRefuses = 0;

inline void RecordEvent(UObject* Context, FFrame& Stack, void* Result)
{
    auto* Function = static_cast<UFunction*>(Stack.Node);
    AActor* Other = Function->ParmsSize ? *reinterpret_cast<AActor**>(Stack.Locals) : nullptr;
    GEvents.push_back(std::string(Context->GetName()) + " " + Function->GetName() +
                      (Other ? std::string(" ") + Other->GetName() : std::string()));
    if (Result)
        *static_cast<UBOOL*>(Result) = GEncroachRefuses;
    if (GOnEvent)
        GOnEvent(Context, Function->GetFName());
}

// Events whose one parameter is another actor, and those without parameters.
inline constexpr const char* OTHER_EVENTS[] = {
    "Touch",          "UnTouch",        "Attach",         "Detach",      "LostChild",     "GainedChild",
    "ZoneChange",     "ActorEntered",   "ActorLeaving",   "HeadZoneChange", "FootZoneChange", "EncroachedBy",
    "AcceptInventory", "PostLogin"};
inline constexpr const char* PLAIN_EVENTS[] = {
    "SetInitialState", "Spawned",   "PreBeginPlay",    "BeginPlay",        "PostBeginPlay", "Destroyed",
    "BaseChange",      "TravelPreAccept", "TravelPostAccept", "DetailChange",  "Possess"};

struct FSpawnScene
{
    FScriptBuilder Builder;
    UClass* InfoClass = Recording(ALevelInfo::StaticClass(), "RecInfo");
    UClass* GameClass = nullptr;
    UClass* ActorClass = Recording(AActor::StaticClass(), "RecActor");
    UClass* PawnClass = Recording(APawn::StaticClass(), "RecPawn");
    ULevel* Level = MakeFixtureObject<ULevel>("TestLevel");
    UModel* Model = MakeFixtureObject<UModel>("TestModel");
    ALevelInfo* Info = nullptr;
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;

    // The scene's classes live in Package, its game derives from GameBase.
    explicit FSpawnScene(UClass* GameBase = AGameInfo::StaticClass(),
                         UObject* Package = UObject::GetTransientPackage())
        : Builder(Package)
    {
        RegisterEngineEventNames();
        GEvents.clear();
        GOnEvent = nullptr;
        GEncroachRefuses = 0;
        GameClass = Recording(GameBase, "RecGame");
        BuildRoomModel(*Model, BoxRoom());
        Level->Model = Model;
        Level->Engine = MakeFixtureObject<UGameEngine>("Engine");
        Level->Engine->DefaultPrimitive = MakeFixtureObject<UPrimitive>("Cylinder");
        Info = static_cast<ALevelInfo*>(Builder.Object(InfoClass, "Info", false));
        Info->Level = Info;
        Info->XLevel = Level;
        Info->bPlayBegun = 1;
        Info->bFullDetail = 1;
        Level->Actors.AddItem(Info);
        Level->SetActorCollision(1);
        GLog = &Log;
    }
    ~FSpawnScene()
    {
        GLog = SavedLog;
        GOnEvent = nullptr;
        Level->SetActorCollision(0);
    }

    // A script class below Super whose events record (EncroachingOn answers GEncroachRefuses).
    UClass* Recording(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        for (const char* Event : OTHER_EVENTS)
            RecordingFunction(Class, Event)->PropertyClass = AActor::StaticClass();
        for (const char* Event : PLAIN_EVENTS)
            Finish(Builder.Function(Class, Event));
        UFunction* Encroaching = Builder.Function(Class, "EncroachingOn");
        Builder.Parm<UObjectProperty>(Encroaching, "Other")->PropertyClass = AActor::StaticClass();
        Builder.Parm<UIntProperty>(Encroaching, "ReturnValue", CPF_ReturnParm);
        Finish(Encroaching);
        Builder.LinkClass(Class);
        return Class;
    }
    // A script class below a native class T that registration leaves abstract (and so builds
    // as a plain object), built as a T.
    template<class T> UClass* Concrete(const char* Name)
    {
        UClass* Class = Builder.Class(Name, T::StaticClass());
        Class->ClassConstructor = ConstructKeepingValues<T>;
        Builder.LinkClass(Class);
        return Class;
    }

    // Sets a default of the class from text, through its property: the default object is a
    // value block, not an actor.
    static void SetDefault(UClass* Class, const char* Name, const char* Value)
    {
        UProperty* Property = Class->FindPropertyByName(Name);
        ASSERT_NE(Property, nullptr) << Name;
        Property->ImportText(Value, Class->Defaults.GetData() + Property->Offset, 0);
    }

    // An actor spawned at Location with no room or encroachment test.
    template<class T = AActor> T* Spawn(UClass* Class, const FVector& Location = FVector(), AActor* Owner = nullptr)
    {
        return static_cast<T*>(Level->SpawnActor(Class, NAME_None, Owner, nullptr, Location, FRotator(), nullptr, 1));
    }

    // The game info of the level, spawned like any actor.
    AGameInfo* Game()
    {
        if (!Info->Game)
            Info->Game = Spawn<AGameInfo>(GameClass);
        return Info->Game;
    }

    // The log lines of the category, in order.
    // The steps not built yet warn the first time any test of the process reaches them: what a
    // test expects of the log leaves those announcements out.
    static bool IsAnnouncement(const std::string& Text) { return Text.ends_with(" is not built yet: it does nothing"); }
    FEvents LogWithoutAnnouncements(FName Event) const
    {
        FEvents Result;
        for (const std::string& Text : LogOf(Event))
            if (!IsAnnouncement(Text))
                Result.push_back(Text);
        return Result;
    }
    std::string LastLineWithoutAnnouncements() const
    {
        for (size_t i = Log.Texts.size(); i-- > 0;)
            if (!IsAnnouncement(Log.Texts[i]))
                return Log.Texts[i];
        return "";
    }
    FEvents LogOf(FName Event) const
    {
        FEvents Result;
        for (size_t i = 0; i < Log.Texts.size(); i++)
            if (Log.Events[i] == Event.GetIndex())
                Result.push_back(Log.Texts[i]);
        return Result;
    }

private:
    UObjectProperty* RecordingFunction(UClass* Class, const char* Event)
    {
        UFunction* Function = Builder.Function(Class, Event);
        auto* Other = Builder.Parm<UObjectProperty>(Function, "Other");
        Finish(Function);
        return Other;
    }
    void Finish(UFunction* Function)
    {
        Builder.Finish(Function, FScriptAssembler().Return().Nothing());
        Function->Func = RecordEvent;
    }
};
