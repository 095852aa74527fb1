// Spark bursts (mode 53) and swirling sparks (modes 47 and 48): sparks that fly, flicker and,
// while untagged, leave tagged child sparks behind at random intervals.
#include "VoEffectPhysics.h"

#include "VoText.h"

namespace
{
// The share of its parent's motion that a child takes.
constexpr float CHILD_MOTION = 0.8f;

// How one mode makes its children; the size and life products and the next delay are double
// precision, the random draws in the order of the fields.
struct FChildRecipe
{
    double SizeFactor;  // child DrawScale = random × size source × this
    bool bKickParent;   // the parent's velocity gets a random kick of ±15 per axis
    double LifeScale;   // child LifeSpan = random × LifeScale + LifeBase
    double LifeBase;
    double DelayScale;  // the parent's next spawn delay = random × DelayScale + DelayBase
    double DelayBase;
};

constexpr FChildRecipe SPARK_CHILD = {0.25, true, 0.6, 0.0, 0.02, 0.01};
constexpr FChildRecipe SWIRL_CHILD = {0.7, false, 0.8, 0.5, 0.01, 0.005};

double Draw()
{
    return appRandFloat();
}

// The parent's spawn timer runs down; once it is below 0 an untagged parent makes a child,
// which copies the parent's motion from before any kick and never makes children itself.
void SpawnChildWhenDue(AActor& Actor, UZETH_MultiMesh& Parent, float DeltaTime, const FChildRecipe& Recipe,
                       float SizeSource, float ChildGlow)
{
    Parent.Angle -= DeltaTime;
    if (IsTagged(Parent) || !(Parent.Angle < 0.0f))
        return;
    UZETH_MultiMesh& Child = *UZETH_MultiMesh::AllocElement(Actor.MultiMesh, &Actor);
    Child.Location = Parent.Location;
    Child.DrawScale = float(Draw() * SizeSource * Recipe.SizeFactor);
    Child.Velocity = CHILD_MOTION * Parent.Velocity;
    Child.Acceleration = CHILD_MOTION * Parent.Acceleration;
    if (Recipe.bKickParent)
    {
        Parent.Velocity.X = float(Parent.Velocity.X + (Draw() - 0.5) * 30.0);
        Parent.Velocity.Y = float(Parent.Velocity.Y + (Draw() - 0.5) * 30.0);
        Parent.Velocity.Z = float(Parent.Velocity.Z + (Draw() - 0.5) * 30.0);
    }
    Child.ScaleGlow = ChildGlow;
    Child.Style = STYLE_TRANSLUCENT;
    Child.LifeSpan = float(Draw() * Recipe.LifeScale + Recipe.LifeBase);
    Child.ColorFilter = Parent.ColorFilter;
    SetTagged(Child, true);
    Child.Texture = Parent.Texture;
    Parent.Angle = float(Draw() * Recipe.DelayScale + Recipe.DelayBase);
}

// A small random step on each axis: the spark trembles.
void Jitter(FVector& Location)
{
    Location.X = float(Location.X + (Draw() - 0.5) * 0.2);
    Location.Y = float(Location.Y + (Draw() - 0.5) * 0.2);
    Location.Z = float(Location.Z + (Draw() - 0.5) * 0.2);
}

// A sideways speed above 100 loses Brake, never more than it has.
void BrakeSideways(FVector& Velocity, float Brake)
{
    const float Speed = Velocity.Size2D();
    if (!(Speed > 100.0f))
        return;
    const float Left = Speed - Brake > 0.0f ? Speed - Brake : 0.0f;
    const double Scale = Left * (1.0 / Speed);
    Velocity.X = float(Velocity.X * Scale);
    Velocity.Y = float(Velocity.Y * Scale);
}

// The random kick of mode 47: the acceleration moves by up to Phase per axis and the element
// draws a new swirl axis.
void KickSometimes(UZETH_MultiMesh& Element)
{
    if (!(Draw() < 0.1))
        return;
    Element.Acceleration.X += (2.0f * appRandFloat() - 1.0f) * Element.Phase;
    Element.Acceleration.Y += (2.0f * appRandFloat() - 1.0f) * Element.Phase;
    Element.Acceleration.Z += (2.0f * appRandFloat() - 1.0f) * Element.Phase;
    const float X = 2.0f * appRandFloat() - 1.0f;
    const float Y = 2.0f * appRandFloat() - 1.0f;
    const float Z = 2.0f * appRandFloat() - 1.0f;
    Element.Vect2 = FVector(X, Y, Z);
}

// One random point between the two colours of the pool head.
void PickColour(const UZETH_MultiMesh& Pool, UZETH_MultiMesh& Element)
{
    Element.ColorFilter = Pool.Vect1 + (Pool.ColorFilter - Pool.Vect1) * appRandFloat();
}

enum class ESwirlKind
{
    Kick,  // mode 47
    Plain, // mode 48
};

// Modes 47 and 48: the pool head gives the colour range and the swirl strength.
void SwirlSparks(AActor& Actor, float DeltaTime, ESwirlKind Kind)
{
    const UZETH_MultiMesh* Pool = Actor.MultiMesh;
    ForEachPiece(Actor, [&](UZETH_MultiMesh& Element) {
        Integrate(Element, DeltaTime);
        if (Kind == ESwirlKind::Kick)
            KickSometimes(Element);
        PickColour(*Pool, Element);
        Element.ScaleGlow = appRandFloat();
        if (Kind == ESwirlKind::Kick && Element.LifeSpan < 1.0f && Element.ScaleGlow > Element.LifeSpan)
            Element.ScaleGlow = Element.LifeSpan;
        else if (Kind == ESwirlKind::Plain && Element.LifeSpan < 1.0f)
            Element.ScaleGlow *= Element.LifeSpan;
        if (Pool->Angle > 0.0f && !IsTagged(Element))
            SwirlAbout(Element.Velocity, Element.Vect2, DeltaTime * Pool->Angle * 300.0f);
        if (!Age(Element, DeltaTime))
            return false;
        const float SizeSource = Kind == ESwirlKind::Kick ? Element.Use1 : Element.Phase;
        SpawnChildWhenDue(Actor, Element, DeltaTime, SWIRL_CHILD, SizeSource, 1.0f);
        return true;
    });
}
}

void AActor::PhysicsSparks(float DeltaTime)
{
    const AZETH_Sparks* Sparks = Cast<AZETH_Sparks>(this);
    if (!Sparks)
        return;
    const float Glow = Sparks->MaxScaleGlow;
    const float Brake = 500.0f * DeltaTime;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Element) {
        MoveThenAccelerate(Element, DeltaTime);
        Element.DrawScale = appRandFloat() * Element.Phase;
        Jitter(Element.Location);
        BrakeSideways(Element.Velocity, Brake);
        Element.ScaleGlow = Element.LifeSpan < 0.5f ? 2.0f * Element.LifeSpan * Glow : appRandFloat();
        if (!Age(Element, DeltaTime))
            return false;
        SpawnChildWhenDue(*this, Element, DeltaTime, SPARK_CHILD, Element.Phase, Glow);
        return true;
    });
}

void AActor::PhysicsSwirlKick(float DeltaTime)
{
    SwirlSparks(*this, DeltaTime, ESwirlKind::Kick);
}

void AActor::PhysicsSwirl(float DeltaTime)
{
    SwirlSparks(*this, DeltaTime, ESwirlKind::Plain);
}
