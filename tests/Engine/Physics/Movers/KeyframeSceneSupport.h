// The keyframe modes' scene: the movement tests' level (a box room with a collision hash)
// with chains of interpolation points, actors that travel them and movers; the points, the
// travellers and the movers record the "InterpolateEnd" events they hear in GMoveEvents as
// "Receiver InterpolateEnd Other". The level's moving-brush tracker records what it is asked.
// Used inside a FRESH_ENGINE_TEST.
#pragma once

#include <memory>

#include "Level/MoveSceneSupport.h"
#include "VoMarkerClasses.h"
#include "VoMovingBrushTracker.h"

// Notes every request in GMoveEvents as "Tracker Update <actor>" or "Tracker Remove <actor>".
class FRecordingTracker : public FMovingBrushTrackerBase
{
public:
    void UpdateMovingBrush(AActor* Actor) override { Note("Update", Actor); }
    void RemoveMovingBrush(AActor* Actor) override { Note("Remove", Actor); }
    UBOOL IsDynamicSurface(int32_t) override { return 0; }
    void AccountMemory(FArchive&) override {}

private:
    static void Note(const char* Request, AActor* Actor)
    {
        GMoveEvents.push_back(std::string("Tracker ") + Request + " " + (Actor ? Actor->GetName() : "None"));
    }
};

// A point's "InterpolateEnd" that records, then clears the traveller's Target.
inline void RecordAndClearTarget(UObject* Context, FFrame& Stack, void* Result)
{
    RecordMoveEvent(Context, Stack, Result);
    if (auto* Other = *reinterpret_cast<AActor**>(Stack.Locals))
        Other->Target = nullptr;
}

// A point's "InterpolateEnd" that records, then destroys the traveller.
inline void RecordAndDestroyOther(UObject* Context, FFrame& Stack, void* Result)
{
    RecordMoveEvent(Context, Stack, Result);
    if (auto* Other = *reinterpret_cast<AActor**>(Stack.Locals))
        Other->XLevel->DestroyActor(Other);
}

struct FKeyframeScene : FMoveScene
{
    UClass* PointClass = Recording(AInterpolationPoint::StaticClass(), "RecPoint");
    UClass* PathPointClass = Recording(AZETH_InterpolationPoint::StaticClass(), "RecPathPoint");
    UClass* TravellerClass = Recording(AActor::StaticClass(), "RecTraveller");
    UClass* PlayerClass = Recording(APlayerPawn::StaticClass(), "RecPlayer");
    UClass* MoverClass = Recording(AMover::StaticClass(), "RecKeyMover");
    FRecordingTracker* Tracker = new FRecordingTracker;

    FKeyframeScene() { Level->SetBrushTracker(Tracker); }
    ~FKeyframeScene() { Level->SetBrushTracker(nullptr); }

    // A subclass of a recording class whose "InterpolateEnd" runs Handler.
    UClass* Hearing(UClass* Super, const char* Name, FNativeHandler Handler)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        Event1(Class, "InterpolateEnd", Handler);
        Builder.LinkClass(Class);
        return Class;
    }

    // An actor of the class in the level's zone at Location, that collides with nothing.
    template<class T = AActor> T* Free(UClass* Class, const char* Name, const FVector& Location,
                                       const FRotator& Rotation = FRotator())
    {
        auto* Made = static_cast<T*>(Builder.Object(Class, Name, false));
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Location = Location;
        Made->Rotation = Rotation;
        Made->bMovable = 1;
        Level->Actors.AddItem(Made);
        Level->UpdateActorZone(Made, 1, 0);
        return Made;
    }

    // Points of the class at the places, linked in order through Next and Prev.
    template<class TPoint> std::vector<TPoint*> Chain(UClass* Class, const std::vector<FVector>& Places,
                                                       const std::vector<FRotator>& Turns = {})
    {
        std::vector<TPoint*> Points;
        for (size_t i = 0; i < Places.size(); i++)
        {
            const std::string Name = std::string(1, static_cast<char>('A' + i));
            auto* Point = Free<TPoint>(Class, Name.c_str(), Places[i], i < Turns.size() ? Turns[i] : FRotator());
            Point->RateModifier = Point->GameSpeedModifier = Point->FovModifier = 1.0f;
            if (!Points.empty())
            {
                Point->Prev = Points.back();
                Points.back()->Next = Point;
            }
            Points.push_back(Point);
        }
        return Points;
    }

    // A traveller of the class on the segment that begins at Start, Alpha along it.
    AActor* Traveller(UClass* Class, AActor* Start, float Alpha, float Rate, const char* Name = "Mover")
    {
        AActor* Made = Free(Class, Name, Start ? Start->Location : FVector());
        Made->Target = Start;
        Made->PhysAlpha = Alpha;
        Made->PhysRate = Rate;
        Made->bInterpolating = 1;
        return Made;
    }
};
