// The smoke family: puffs that grow and take their texture by age (mode 49), puffs pulled back
// over the source once they sink (mode 46), and the coloured trail behind a swirling actor
// (mode 43).
#include "VoEffectPhysics.h"

namespace
{
// One of the first four of a set of textures, at random.
UTexture* AnyOfFour(UTexture* const* Textures)
{
    return Textures[appTrunc(static_cast<double>(appRandFloat()) * 3.9)];
}

// The fading textures run from [0], two seconds before the end, to [13] at the end.
UTexture* FadingTexture(const AZETH_EXP_Smoke& Smoke, float LifeSpan)
{
    const double Index = 14.0 - 7.0 * LifeSpan;
    if (Index >= 14.0)
        return Smoke.FadeTex[13];
    return Smoke.FadeTex[Index < 0.0 ? 0 : appTrunc(Index)];
}
}

void ChooseSmokeTexture(const AZETH_EXP_Smoke* Smoke, UZETH_MultiMesh& Piece, float LifeSpan)
{
    if (!Smoke)
        GLog->Log("Can't find smoke.");
    else if (Smoke->Style == STYLE_TRANSLUCENT)
        Piece.Texture = AnyOfFour(Smoke->TranslucentTex);
    else if (LifeSpan < 2.0f)
        Piece.Texture = FadingTexture(*Smoke, LifeSpan);
    else
        Piece.Texture = AnyOfFour(Smoke->Tex);
}

// DrawScale never falls below 0.3, whatever the growth.
void AActor::PhysicsSmoke(float DeltaTime)
{
    const auto* Smoke = Cast<AZETH_EXP_Smoke>(this);
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Integrate(Piece, DeltaTime);
        Piece.DrawScale += Piece.Phase * DeltaTime;
        if (Piece.DrawScale < 0.3f)
            Piece.DrawScale = 0.3f;
        ChooseSmokeTexture(Smoke, Piece, Piece.LifeSpan);
        return Age(Piece, DeltaTime);
    });
}

// A puff that sinks faster than 40 a second is drawn back over the actor and lifted.
void AActor::PhysicsSmokePullback(float DeltaTime)
{
    const auto* Smoke = Cast<AZETH_EXP_Smoke>(this);
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Integrate(Piece, DeltaTime);
        Piece.DrawScale += Piece.Phase * DeltaTime;
        if (Piece.Velocity.Z < -40.0f)
            Piece.Acceleration = FVector(Location.X - Piece.Location.X, Location.Y - Piece.Location.Y, 50.0f);
        ChooseSmokeTexture(Smoke, Piece, Piece.LifeSpan);
        return Age(Piece, DeltaTime);
    });
}

// The anchor holds the trail's settings: its Phase the pieces' whole life, Vect1 and Vect2
// the colours at birth and death, Angle the swirl's strength and Acceleration its axis. The
// actor itself flies without collision.
void AActor::PhysicsSwirlTrail(float DeltaTime)
{
    if (const UZETH_MultiMesh* Pool = MultiMesh)
    {
        const float Total = Pool->Phase;
        const FVector Birth = Pool->Vect1;
        const FVector Death = Pool->Vect2;
        const auto* Smoke = Cast<AZETH_EXP_Smoke>(this);
        ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
            Integrate(Piece, DeltaTime);
            Piece.ColorFilter = Death + (Birth - Death) * (Piece.LifeSpan / Total);
            Piece.LifeSpan -= DeltaTime;
            ChooseSmokeTexture(Smoke, Piece, Piece.LifeSpan);
            return Piece.LifeSpan > 0.0f;
        });
    }
    Velocity = Velocity + Acceleration * DeltaTime;
    Location = Location + Velocity * DeltaTime;
    if (MultiMesh && MultiMesh->Angle > 0.0f)
        SwirlAbout(Velocity, MultiMesh->Acceleration, DeltaTime * MultiMesh->Angle * 2500.0f);
}
