// The frame of a texture's animation chain that an actor's age picks, for sprites animated
// once over their life and for the particles of a mesh.
#include <algorithm>
#include <cmath>

#include "Actor/VoActorDraw.h"
#include "VoActor.h"
#include "VoTexture.h"

namespace
{
// More frames than any animation: a chain that loops back to a frame other than its first ends
// here instead of never.
constexpr int32_t MAX_CHAIN = 1024;

int32_t ChainLength(UTexture* Texture)
{
    int32_t Count = 1;
    for (UTexture* T = Texture->NextAnimFrame; T && T != Texture && Count < MAX_CHAIN; T = T->NextAnimFrame)
        Count++;
    return Count;
}

// The default object is raw class data, not a constructed actor: read the field, skip the
// sanitizer's type check.
__attribute__((no_sanitize("vptr"))) float DefaultLifeSpan(UClass* Class)
{
    return reinterpret_cast<const AActor*>(Class->GetDefaultObject())->LifeSpan;
}

// How far through its life the actor is, 0 .. 1; an actor whose class lives forever (a
// default LifeSpan of 0) is at its start.
double AgeOf(const AActor& Actor)
{
    UClass* Class = Actor.GetClass();
    check(Class->Defaults.Num());
    const float Default = DefaultLifeSpan(Class);
    if (Default == 0.0f)
        return 0.0;
    const double Age = 1.0 - static_cast<double>(Actor.LifeSpan / Default);
    return Age < 0.0 ? 0.0 : Age > 1.0 ? 1.0 : Age;
}
} // namespace

UTexture* TextureFrameByAge(UTexture* Texture, const AActor& Actor)
{
    const int32_t Count = ChainLength(Texture);
    const float Scaled = static_cast<float>(AgeOf(Actor) * Count);
    const int32_t Frame = static_cast<int32_t>(std::nearbyint(static_cast<double>(Scaled) - 0.5));
    if (Frame < 0)
        return Texture;
    for (int32_t Step = std::min(Frame, Count - 1); Step > 0; Step--)
        Texture = Texture->NextAnimFrame;
    return Texture;
}
