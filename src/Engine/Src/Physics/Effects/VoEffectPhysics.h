// What the effect modes share: the walk over an actor's pooled pieces, the steps most modes
// take on a piece (integrate, count down), the generator that drives a particle actor and the
// smoke textures.
//
// Conventions: a piece's values are single-precision floats; a step that the mode describes in
// double precision evaluates in double and stores the float. Truncation is toward zero.
#pragma once

#include "VoEffectClasses.h"
#include "VoPieceFetchAhead.h"

// The render style of translucent pieces, numbered like the actor's Style.
inline constexpr uint8_t STYLE_TRANSLUCENT = 3;

// Calls Visit(Piece) for each piece in use of the actor's pool, in list order, and gives back
// each piece for which it answers false. A piece that a visit takes from the pool (a child) is
// linked before the walk's place and waits for the next tick; a piece given back goes to the
// end, and the walk goes on at the piece that followed it. The pieces ahead are fetched in
// the order of the pool's last walk (VoPieceFetchAhead.h).
template<class TVisit> void ForEachPiece(AActor& Actor, TVisit&& Visit)
{
    UZETH_MultiMesh* Pool = Actor.MultiMesh;
    if (!Pool)
        return;
    FPieceFetchAhead Ahead(*Pool);
    for (UZETH_DllObject* Piece = Pool->Next; Piece && !Piece->bFree;)
    {
        Ahead.Visit(Piece);
        auto* Element = static_cast<UZETH_MultiMesh*>(Piece);
        const bool bKeep = Visit(*Element);
        // Read after the visit: a child taken from the free end may have been the piece that
        // followed this one, and must not be walked this tick.
        Piece = Piece->Next;
        if (bKeep)
            Ahead.Kept(Element);
        else
            UZETH_MultiMesh::FreeElement(Element);
    }
}

// Whether each mode's own mark on the piece is set (the pool's bNoSplit bit): a child, a landed
// particle, a follower, a piece in its second phase.
inline bool IsTagged(const UZETH_MultiMesh& Piece)
{
    return Piece.bNoSplit != 0;
}

inline void SetTagged(UZETH_MultiMesh& Piece, bool bTagged)
{
    Piece.bNoSplit = bTagged ? 1 : 0;
}

// Velocity += Acceleration x dt, then Location += Velocity x dt with the new velocity.
inline void Integrate(UZETH_MultiMesh& Piece, float DeltaTime)
{
    Piece.Velocity = Piece.Velocity + Piece.Acceleration * DeltaTime;
    Piece.Location = Piece.Location + Piece.Velocity * DeltaTime;
}

// Location += Velocity x dt with the velocity from before, then Velocity += Acceleration x dt.
inline void MoveThenAccelerate(UZETH_MultiMesh& Piece, float DeltaTime)
{
    Piece.Location = Piece.Location + Piece.Velocity * DeltaTime;
    Piece.Velocity = Piece.Velocity + Piece.Acceleration * DeltaTime;
}

// LifeSpan -= dt; whether the piece still lives (a LifeSpan of 0 or less is not counted).
inline bool CountDown(UZETH_MultiMesh& Piece, float DeltaTime)
{
    if (Piece.LifeSpan <= 0.0f)
        return true;
    Piece.LifeSpan -= DeltaTime;
    return Piece.LifeSpan > 0.0f;
}

// LifeSpan -= dt whatever it held; whether the piece still lives.
inline bool Age(UZETH_MultiMesh& Piece, float DeltaTime)
{
    Piece.LifeSpan -= DeltaTime;
    return Piece.LifeSpan > 0.0f;
}

// LifeSpan / (LifeSpan + dt): the share of its size or brightness that a piece in its last
// second keeps this tick, so that both reach nothing with its life.
inline float LifeShare(float LifeSpan, float DeltaTime)
{
    return LifeSpan / (LifeSpan + DeltaTime);
}

// Turns Velocity about Axis by Turn (the turn's rate times dt) and keeps its speed. At rest
// it has no direction to turn and stays as it is.
inline void SwirlAbout(FVector& Velocity, const FVector& Axis, float Turn)
{
    const float Speed = Velocity.Size();
    if (Speed == 0.0f)
        return;
    const FVector Direction = Velocity * static_cast<float>(1.0 / Speed);
    Velocity.X += Turn * (Axis.Y * Direction.Z - Axis.Z * Direction.Y);
    Velocity.Y += Turn * (Axis.Z * Direction.X - Axis.X * Direction.Z);
    Velocity.Z += Turn * (Axis.X * Direction.Y - Axis.Y * Direction.X);
    Velocity = Velocity * (Speed / Velocity.Size());
}

// The generator that drives a particle actor: its owner, when that is one.
AZETH_Generator* DrivingGenerator(const AActor& Actor);

// The texture of a smoke piece whose life value is LifeSpan, from the actor's texture sets
// (Smoke, the actor as an AZETH_EXP_Smoke); a piece of another actor (Smoke null) keeps its
// texture and logs "Can't find smoke." once for each call (VoEffectSmoke.cpp).
void ChooseSmokeTexture(const AZETH_EXP_Smoke* Smoke, UZETH_MultiMesh& Piece, float LifeSpan);
