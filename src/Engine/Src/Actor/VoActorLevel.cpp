// What an actor reaches through its level: the collision hash and the engine's default
// primitive.
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoPrimitive.h"
#include "VoResourceClasses.h"

UBOOL AActor::IsMovingBrush() const
{
    return Brush && IsA(ABrush::StaticClass()) && !bStatic;
}

FCollisionHashBase* AActor::GetLevelHash()
{
    return XLevel ? XLevel->Hash : nullptr;
}

UPrimitive* AActor::GetPrimitive()
{
    if (Brush)
        return Brush;
    if (Mesh)
        return Mesh;
    return XLevel && XLevel->Engine ? XLevel->Engine->DefaultPrimitive : nullptr;
}
