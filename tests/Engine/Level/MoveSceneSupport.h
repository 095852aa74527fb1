// A level for the movement tests: a room from the BSP builder with a collision hash, its info
// and actors of script classes whose events record what they receive, in GMoveEvents, as
// "Receiver Event Other". The two movement-constraint events answer GCrossingAnswer.
// Used inside a FRESH_ENGINE_TEST.
#pragma once

#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "../PlacedActorSupport.h"
#include "../RoomLevelSupport.h"
#include "ScriptAssembler.h"
#include "VoBrushClasses.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

using FEvents = std::vector<std::string>;

// One list for the whole program, in the order the handlers run. FMoveScene empties it at
// construction, so a test sees just what its own moves cause; clear it again between two moves to
// check them apart.
inline FEvents GMoveEvents;
// The recording classes hold the address of these two answers, not their value, so a test may
// change an answer between moves and the next event returns the new one.
inline UBOOL GCrossingAnswer = 0;
inline UBOOL GEncroachingAnswer = 0;

// Stands in for the script body of a recorded event: the function being run gives the event's name
// and the object it runs on gives the receiver's.
inline void RecordMoveEvent(UObject* Context, FFrame& Stack, void*)
{
    // The size check keeps an event declared without parameters, such as BaseChange or HitWall
    // here, from reading an actor out of locals it does not have. Such an event, or one whose
    // actor is null, is recorded as "Receiver Event" alone.
    const auto* Function = static_cast<UFunction*>(Stack.Node);
    // Every recorded event with parameters takes the other actor first.
    AActor* Other = Function->ParmsSize >= sizeof(AActor*) ? *reinterpret_cast<AActor**>(Stack.Locals) : nullptr;
    GMoveEvents.push_back(std::string(Context->GetName()) + " " + Function->GetName() +
                          (Other ? std::string(" ") + Other->GetName() : std::string()));
}

// Records, then answers Answer through the boolean result.
template<UBOOL* Answer> void RecordAndAnswer(UObject* Context, FFrame& Stack, void* Result)
{
    // Recording comes first and does not depend on the answer, so a refused crossing shows in
    // GMoveEvents too.
    RecordMoveEvent(Context, Stack, Result);
    *static_cast<UBOOL*>(Result) = *Answer;
}

// Copies the hits out in list order, so that a test can compare both the set and the order; a null
// list gives an empty vector.
inline std::vector<AActor*> ActorsOf(const FCollisionHit* Hit)
{
    std::vector<AActor*> Result;
    for (; Hit; Hit = Hit->Next)
        Result.push_back(Hit->Actor);
    return Result;
}

// The default initializers run in declaration order: Builder has to stay ahead of the three
// classes, because Recording builds them through it.
struct FMoveScene
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* InfoClass = Recording(ALevelInfo::StaticClass(), "RecInfo");
    UClass* ActorClass = Recording(AActor::StaticClass(), "RecActor");
    UClass* PawnClass = Recording(APawn::StaticClass(), "RecPawn");
    ULevel* Level = MakeFixtureObject<ULevel>("TestLevel");
    UModel* Model = MakeFixtureObject<UModel>("TestModel");
    UMesh* Shape = MakeFixtureObject<UMesh>("Shape");
    ALevelInfo* Info = nullptr;

    // The room opens before the record is cleared, so events sent while the level is set up do not
    // reach the test. Both answers start at 0, whatever an earlier scene left in them.
    explicit FMoveScene(const FBspRoom& Room = BoxRoom())
    {
        Info = OpenRoomLevel(Builder, Level, Model, InfoClass, Room);
        GMoveEvents.clear();
        GCrossingAnswer = GEncroachingAnswer = 0;
    }
    ~FMoveScene()
    {
        // Runs before the members are destroyed, so Builder is still there while the level closes.
        CloseRoomLevel(Level);
    }

    UClass* Recording(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        // Instances are built by the native constructor of Super, which is what makes it sound to
        // cast a RecPawn object to APawn.
        Class->ClassConstructor = Super->ClassConstructor;
        for (const char* Event : {"Touch", "UnTouch", "Bump", "Bump2", "Attach", "Detach", "ZoneChange", "ActorEntered",
                                  "ActorLeaving", "HeadZoneChange", "FootZoneChange", "ChestZoneChange", "EncroachedBy",
                                  "InterpolateEnd"})
            Event1(Class, Event, RecordMoveEvent);
        Event1(Class, "EncroachingOn", RecordAndAnswer<&GEncroachingAnswer>, true);
        for (const char* Event : {"BaseChange", "HitWall"})
        {
            // No parameters are declared for these two, so the record never names the wall or the
            // new base.
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = RecordMoveEvent;
        }
        for (const char* Event : {"CanIEnterMovementConstraint", "CanIExitMovementConstraint"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            // The handler writes its answer through Result, so the function needs a boolean return
            // value declared for it.
            Builder.Parm<UBoolProperty>(Function, "ReturnValue", CPF_ReturnParm);
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = RecordAndAnswer<&GCrossingAnswer>;
        }
        Builder.LinkClass(Class);
        return Class;
    }

    // An event of one actor parameter, with a boolean result when asked.
    void Event1(UClass* Class, const char* Event, FNativeHandler Func, bool bAnswers = false)
    {
        UFunction* Function = Builder.Function(Class, Event);
        // The actor must be the first parameter: RecordMoveEvent reads it from the very start of
        // the locals. The optional result therefore comes after it.
        Builder.Parm<UObjectProperty>(Function, "Other")->PropertyClass = AActor::StaticClass();
        if (bAnswers)
            Builder.Parm<UBoolProperty>(Function, "ReturnValue", CPF_ReturnParm);
        Builder.Finish(Function, FScriptAssembler().Return().Nothing());
        Function->Func = Func;
    }

    // A colliding, blocking, movable actor placed and hashed in the level.
    template<class T = AActor> T* Place(UClass* Class, const char* Name, const FVector& Location, float Radius = 20.0f,
                                        float Height = 40.0f)
    {
        // The cast is unchecked, so Class has to derive from T: PawnClass for APawn, for instance.
        auto* Made = static_cast<T*>(Builder.Object(Class, Name, false));
        Made->Physics = PHYS_Falling;
        PlaceBlockingActor(Level, Made, Shape, Location, Radius, Height);
        return Made;
    }
    AActor* Actor(const char* Name, const FVector& Location, float Radius = 20.0f, float Height = 40.0f)
    {
        return Place(ActorClass, Name, Location, Radius, Height);
    }

    // A mover whose brush is a box of half-size Half around its Location, unrotated and
    // unscaled; it blocks and collides with actors.
    AMover* Mover(UClass* MoverClass, const char* Name, const FVector& Location, const FVector& Half)
    {
        // The brush takes its name from the mover, so movers with different names get different
        // brushes.
        auto* Brush = MakeFixtureObject<UModel>((std::string(Name) + "Brush").c_str());
        FBox Box;
        // The brush is built around the origin, in the mover's own space, and Location alone
        // carries it into the level. With Half.X at 32, the first two planes stand at x = 32 and x
        // = -32, their normals pointing outward.
        Box.Min = FVector() - Half;
        Box.Max = Half;
        BuildConvexSolidModel(*Brush,
                              {FPlane(1, 0, 0, Half.X), FPlane(-1, 0, 0, Half.X), FPlane(0, 1, 0, Half.Y),
                               FPlane(0, -1, 0, Half.Y), FPlane(0, 0, 1, Half.Z), FPlane(0, 0, -1, Half.Z)},
                              Box);
        auto* Made = static_cast<AMover*>(Builder.Object(MoverClass, Name, false));
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Brush = Brush;
        Made->MainScale = Made->PostScale = FScale(FVector(1, 1, 1), 0.0f, 0);
        Made->bMovable = 1;
        Made->bCollideActors = Made->bBlockActors = Made->bBlockPlayers = 1;
        Made->Location = Location;
        Level->Actors.AddItem(Made);
        // Hashing comes after the brush, scale, flags and location are set, since the hash files
        // an actor under the cells that its shape covers at that moment.
        Level->Hash->HashActor(Made);
        Level->UpdateActorZone(Made, 1, 0);
        return Made;
    }
};
