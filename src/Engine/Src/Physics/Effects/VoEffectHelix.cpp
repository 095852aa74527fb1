// The helix (mode 51): elements travel out along an axis from the actor while they circle it
// on a widening radius. The pool head gives the helix: its Velocity is the axis per unit of
// travel, its Phase the radius per unit of travel, Vect1 and Vect2 the sine and cosine radius
// vectors, Use1 the growth per second, Use2 the brightness factor and Use3 the travel per second.
#include <cmath>

#include "VoEffectPhysics.h"

namespace
{
// One turn, as the helix counts it.
constexpr double HELIX_TURN = 6.28;

// The angle one tick further on, taken back by one turn once it passes a turn.
float TurnOn(float Angle, float DeltaTime)
{
    const float Turned = float(Angle + HELIX_TURN * DeltaTime);
    return Turned > HELIX_TURN ? float(Turned - HELIX_TURN) : Turned;
}
}

void AActor::PhysicsHelix(float DeltaTime)
{
    const UZETH_MultiMesh* Pool = MultiMesh;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Element) {
        const float Travel = Element.Phase + Pool->Use3 * DeltaTime;
        Element.Phase = Travel;
        const float Radius = Travel * Pool->Phase;
        const double Angle = Element.Angle;
        Element.Location = Location + Pool->Velocity * Travel + Pool->Vect1 * float(Radius * std::sin(Angle)) +
                           Pool->Vect2 * float(Radius * std::cos(Angle));
        Element.Angle = TurnOn(Element.Angle, DeltaTime);
        Element.DrawScale += Pool->Use1 * DeltaTime;
        if (Element.LifeSpan < 1.0f)
            Element.ScaleGlow = Element.LifeSpan * Pool->Use2;
        return CountDown(Element, DeltaTime);
    });
}
