// The empty hit record that every move and trace starts from.
#include "VoCollisionHit.h"

FCollisionHit::FCollisionHit(float InTime, FCollisionHit* InNext)
    : Next(InNext), Actor(nullptr), Location(0.f, 0.f, 0.f), Normal(0.f, 0.f, 0.f), Primitive(nullptr),
      Time(InTime), Item(-1)
{
}
