// The actor class model on actors made from the fixture package: construction in place keeps
// every field, the begun-play gate of events, the small helpers, destruction of the rendering
// object, and the coordinate frames of plain actors and brushes.
#include <gtest/gtest.h>

#include <vector>

#include "../FixtureActorSupport.h"
#include "CoreGlobals.h"
#include "ScriptAssembler.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoEffectClasses.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

namespace
{
// Expands to two statements, so Game stays alive as a local until the end of the calling body; a
// do-while wrapper would destroy it at once. ASSERT_EQ returns from the enclosing function on
// failure, so the macro fits only a body that returns void, and only once per scope.
#define VO_START_ENGINE()                                                                                      \
    FFixtureGame Game("Game");                                                                                 \
    ASSERT_EQ(Game.Load("Engine"), "")

TEST(ActorModel, ConstructionInPlaceKeepsEveryFieldButADecalsSurfaces)
{
    RunInFreshProcess([] {
        VO_START_ENGINE();
        UTexture* Skin = MakeFixtureObject<UTexture>("Skin");
        AActor* Template = MakeFixtureObject<AActor>("Template");
        Template->Location = FVector(1, 2, 3);
        Template->CollisionRadius = 17.0f;
        Template->TextInfo = FString("kept");
        Template->bHidden = 1;
        Template->bIsGhost = 1;
        Template->MultiSkins[7] = Skin;
        Template->LightRadius = 9;

        // The second argument is the template. The fields set above cover a vector, a float, a
        // string, two flags, the last element of an array and a byte, so a field kind that
        // construction in place resets shows up here.
        AActor* Made = MakeFixtureObject<AActor>("Made", Template);
        EXPECT_EQ(Made->Location.Z, 3.0f);
        EXPECT_EQ(Made->CollisionRadius, 17.0f);
        EXPECT_STREQ(*Made->TextInfo, "kept");
        // The texts must be equal but lie in different buffers: each actor owns its string, and a
        // shared buffer would be released by both.
        EXPECT_NE(static_cast<const void*>(*Made->TextInfo), static_cast<const void*>(*Template->TextInfo));
        EXPECT_EQ(Made->bHidden, 1u);
        EXPECT_EQ(Made->bIsGhost, 1u);
        EXPECT_EQ(Made->MultiSkins[7], Skin);
        EXPECT_EQ(Made->LightRadius, 9);

        ADecal* Pattern = MakeFixtureObject<ADecal>("Pattern");
        Pattern->SurfList.AddItem(4);
        Pattern->SurfList.AddItem(5);
        Pattern->Location = FVector(7, 8, 9);
        ADecal* Decal = MakeFixtureObject<ADecal>("Decal", Pattern);
        // The surface list is the one field that does not follow the template. Location still
        // does, and the pattern keeps its two entries, so the list is neither moved nor shared.
        EXPECT_EQ(Decal->SurfList.Num(), 0);
        EXPECT_EQ(Decal->Location.Y, 8.0f);
        EXPECT_EQ(Pattern->SurfList.Num(), 2);
    });
}

// A script class Probe extends Actor with an int Pokes that its event Poke sets to 7.
struct FProbeClass
{
    // Members are initialised in declaration order: Class needs Builder, and Pokes and Poke need
    // both, so these four lines cannot be reordered.
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Class = Builder.Class("Probe", AActor::StaticClass());
    UIntProperty* Pokes = Builder.Property<UIntProperty>(Class, "Pokes");
    UFunction* Poke = Builder.Function(Class, "Poke");

    // The native constructor is taken over from Actor, and linking comes last, once the property
    // and the finished function are in the class. Send relies on the linked offset of Pokes.
    FProbeClass()
    {
        Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        FScriptAssembler Code;
        // Let takes its destination first and its value second, so this reads as Pokes = 7
        // followed by an empty return.
        Code.Let().Instance(Pokes).IntConst(7).Return().Nothing();
        Builder.Finish(Poke, Code);
        Builder.LinkClass(Class);
    }

    // Sends Poke to the actor as native code sends events; the value of Pokes afterwards.
    int32_t Send(AActor* Actor)
    {
        // The 16 spare bytes keep the block from being empty, so data() points at real storage
        // even for an event without parameters.
        std::vector<uint8_t> Parms(Poke->ParmsSize + 16, 0);
        Actor->CallEvent(Poke, Parms.data());
        // Pokes exists only in the script class, so AActor has no member for it and the value is
        // read at the property's offset from the start of the object.
        return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Actor) + Pokes->Offset);
    }
};

TEST(ActorModel, EventsAreDroppedUntilTheLevelHasBegunPlay)
{
    RunInFreshProcess([] {
        VO_START_ENGINE();
        FProbeClass Probe;
        auto* Actor = static_cast<AActor*>(Probe.Builder.Object(Probe.Class, "Prober", false));
        // Pokes starts at 0, so 0 means the event was dropped. The value 7 would stay once
        // written, which is why the dropped cases run before the delivered one on this actor.
        EXPECT_EQ(Probe.Send(Actor), 0) << "outside any level";
        ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("LevelInfo");
        Actor->Level = Info;
        EXPECT_EQ(Probe.Send(Actor), 0) << "before play began";
        Info->bPlayBegun = 1;
        EXPECT_EQ(Probe.Send(Actor), 7) << "after play began";
        // A second actor is needed because the first already holds 7. It sits in the level that
        // has begun play, so bDeleteMe alone accounts for the dropped event.
        auto* Destroyed = static_cast<AActor*>(Probe.Builder.Object(Probe.Class, "Destroyed", false));
        Destroyed->Level = Info;
        Destroyed->bDeleteMe = 1;
        EXPECT_EQ(Probe.Send(Destroyed), 0) << "once destroyed";
    });
}

TEST(ActorModel, SkinsLightRadiusAndScriptCounters)
{
    RunInFreshProcess([] {
        VO_START_ENGINE();
        AActor* Actor = MakeFixtureObject<AActor>("Actor");
        UTexture* First = MakeFixtureObject<UTexture>("First");
        UTexture* Last = MakeFixtureObject<UTexture>("Last");
        Actor->MultiSkins[0] = First;
        Actor->MultiSkins[7] = Last;
        EXPECT_EQ(Actor->GetSkin(0), First);
        EXPECT_EQ(Actor->GetSkin(7), Last);
        // Indices just past either end of the eight skins answer null instead of reading a
        // neighbouring field.
        EXPECT_EQ(Actor->GetSkin(8), nullptr);
        EXPECT_EQ(Actor->GetSkin(-1), nullptr);

        // The radius in units is 25 * (LightRadius + 1): 0 gives 25, 3 gives 100 and the largest
        // byte, 255, gives 6400. A stored 0 is therefore not a zero radius.
        for (const auto& [Radius, Units] : {std::pair{0, 25.0f}, {3, 100.0f}, {255, 6400.0f}})
        {
            Actor->LightRadius = static_cast<uint8_t>(Radius);
            EXPECT_EQ(Actor->LightRadiusInUnits(), Units) << Radius;
        }

        Actor->NoteScriptWarning("warned", NAME_ScriptWarning);
        Actor->NoteScriptLog("logged", NAME_ScriptLog);
        Actor->NoteScriptLog("logged", NAME_ScriptLog);
        // Each call counts, even with a repeated text: one warning gives 1, the same log line
        // twice gives 2.
        EXPECT_EQ(Actor->NumWarnings, 1);
        EXPECT_EQ(Actor->NumLogs, 2);

        EXPECT_FALSE(Actor->IsBeingDeleted());
        Actor->bDeleteMe = 1;
        EXPECT_TRUE(Actor->IsBeingDeleted());
    });
}

TEST(ActorModel, EditingLoadingAndDestroying)
{
    RunInFreshProcess([] {
        VO_START_ENGINE();
        AActor* Actor = MakeFixtureObject<AActor>("Actor");
        Actor->PostEditChange();
        EXPECT_EQ(Actor->bLightingDirty, 0u) << "outside the editor";
        // GIsEditor is global, so it is set for this one call and put back before anything else
        // runs.
        GIsEditor = 1;
        Actor->PostEditChange();
        GIsEditor = 0;
        EXPECT_EQ(Actor->bLightingDirty, 1u) << "in the editor";

        Actor->PostLoad(); // without a brush model, nothing else to touch
        UModel* Model = MakeFixtureObject<UModel>("Model");
        Actor->Brush = Model;
        Actor->PostLoad();
        // Loading the actor marks the brush model it refers to, not just the actor itself.
        EXPECT_TRUE(Model->GetFlags() & RF_Transactional);

        // Constructed directly so that the actor is the outer object; a render iterator with any
        // other kind of outer stops with a fatal error.
        auto* Render = static_cast<URenderIterator*>(KeepForTest(UObject::ConstructObject(
            URenderIterator::StaticClass(), Actor, FName("Render"), 0, nullptr, GError)));
        UObject::AddRootObject(Render);
        Actor->RenderInterface = Render;
        Actor->RouteDestroy();
        EXPECT_EQ(Actor->RenderInterface, nullptr);
        EXPECT_TRUE(Render->GetFlags() & RF_DestroyStarted);
    });
}

// The tolerance applies to each component separately, not to the distance between the points.
void ExpectNear(const FVector& Actual, const FVector& Expected, float Tolerance)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// Points taken into the world and back come back; the actor's own origin (its pivot, for a
// brush) lies at its Location in the world.
void ExpectInverseFrames(AActor* Actor, const FVector& LocalOrigin)
{
    // Both orders are checked, into the world and back as well as out of it and back. The last
    // check fixes the placement, which two frames with the same wrong offset could otherwise hide.
    const FCoords ToWorld = Actor->LocalToWorldCoords();
    const FCoords ToLocal = Actor->WorldToLocalCoords();
    for (const FVector& Point : {FVector(0, 0, 0), FVector(10, -20, 30), FVector(-250, 125, 3)})
    {
        SCOPED_TRACE(Point.X);
        ExpectNear(Point.TransformPointBy(ToWorld).TransformPointBy(ToLocal), Point, 1e-3f);
        ExpectNear(Point.TransformPointBy(ToLocal).TransformPointBy(ToWorld), Point, 1e-3f);
    }
    ExpectNear(LocalOrigin.TransformPointBy(ToWorld), Actor->Location, 1e-3f);
}

ABrush* MakeBrush(const FScale& MainScale, const FScale& PostScale)
{
    // Location, all three rotation angles and the pivot are non-zero, so a term left out of either
    // frame moves the result.
    ABrush* Brush = MakeFixtureObject<ABrush>("Brush");
    Brush->Location = FVector(100, -50, 30);
    Brush->Rotation = FRotator(8000, 20000, -3000);
    Brush->PrePivot = FVector(5, 6, 7);
    Brush->MainScale = MainScale;
    Brush->PostScale = PostScale;
    return Brush;
}

// The base render iterator walks one item, its actor: with no items it is done at once; it
// belongs to an actor and to nothing else.
TEST(ActorModel, TheRenderIteratorWalksItsActor)
{
    RunInFreshProcess([] {
        VO_START_ENGINE();
        APlayerPawn* Viewer = MakeFixtureObject<APlayerPawn>("Viewer");
        AActor* Actor = MakeFixtureObject<AActor>("Owner");
        auto* Iterator = static_cast<URenderIterator*>(KeepForTest(UObject::ConstructObject(
            URenderIterator::StaticClass(), Actor, FName("Iterator"), 0, nullptr, GError)));
        // Pins the size of the class's properties: a field added or removed fails here.
        EXPECT_EQ(Iterator->GetClass()->GetPropertiesSize(), 88);
        EXPECT_EQ(Iterator->ItemCount, 0);
        EXPECT_EQ(Iterator->Observer, nullptr);
        Iterator->Init(Viewer);
        EXPECT_EQ(Iterator->Observer, Viewer);
        Iterator->First();
        EXPECT_TRUE(Iterator->IsDone());
        // Raising the count after First leaves the position at the start, so the walk is open
        // again. With two items, two Next calls reach the end.
        Iterator->ItemCount = 2;
        EXPECT_FALSE(Iterator->IsDone());
        EXPECT_EQ(Iterator->GetCurrent(), Actor);
        Iterator->Next();
        Iterator->Next();
        EXPECT_TRUE(Iterator->IsDone());
        // The fatal text quotes the failed condition, so the search string must match its
        // spelling, inner spaces included.
        EXPECT_NE(FatalErrorOf([] { MakeFixtureObject<URenderIterator>("Loose"); })
                      .find("GetOuter()->IsA( AActor::StaticClass() )"),
                  std::string::npos);
    });
}

TEST(ActorModel, LocalAndWorldFramesAreInverses)
{
    RunInFreshProcess([] {
        VO_START_ENGINE();
        AActor* Actor = MakeFixtureObject<AActor>("Actor");
        Actor->Location = FVector(100, -50, 30);
        Actor->Rotation = FRotator(8000, 20000, -3000);
        {
            // The braces end this trace before the next case, so a failure names only its own
            // frame.
            SCOPED_TRACE("plain actor");
            ExpectInverseFrames(Actor, FVector(0, 0, 0));
        }
        {
            SCOPED_TRACE("scaled brush");
            ABrush* Brush = MakeBrush(FScale(FVector(2, 3, 0.5f), 0, 0), FScale(FVector(1.5f, 1, 2), 0, 0));
            ExpectInverseFrames(Brush, Brush->PrePivot);
        }
        // A shear frame is not orthonormal: the frames turn directions back exactly, while
        // their origins pass through the shears as points do, so that a point comes back only
        // up to the shear of the brush's offset.
        SCOPED_TRACE("scaled and sheared brush");
        ABrush* Brush = MakeBrush(FScale(FVector(2, 3, 0.5f), 0.25f, 5), FScale(FVector(1.5f, 1, 2), 0.7f, 2));
        const FCoords ToWorld = Brush->LocalToWorldCoords();
        const FCoords ToLocal = Brush->WorldToLocalCoords();
        // The three axes cover the whole linear part, and the mixed direction checks them
        // together. Directions ignore the origins, which is why they come back exactly where
        // points would not.
        for (const FVector& Direction : {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(10, -20, 30)})
        {
            SCOPED_TRACE(Direction.X);
            ExpectNear(Direction.TransformVectorBy(ToWorld).TransformVectorBy(ToLocal), Direction, 1e-4f);
            ExpectNear(Direction.TransformVectorBy(ToLocal).TransformVectorBy(ToWorld), Direction, 1e-4f);
        }
    });
}
}
