// What an actor reaches through its level: the collision hash and the engine's default
// primitive.
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoPrimitive.h"
#include "VoResourceClasses.h"

#if __has_include("VoLevel.h")
#include "VoEngine.h"
#include "VoLevel.h"
#endif

UBOOL AActor::IsMovingBrush() const
{
    return Brush && IsA(ABrush::StaticClass()) && !bStatic;
}

// Until the level's own header is merged in, an actor reaches no level hash and no engine:
// the level then holds both (ULevel::Hash, ULevelBase::Engine).
#if __has_include("VoLevel.h")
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
    return XLevel->Engine->DefaultPrimitive;
}
#else
FCollisionHashBase* AActor::GetLevelHash()
{
    return nullptr;
}

UPrimitive* AActor::GetPrimitive()
{
    if (Brush)
        return Brush;
    check(Mesh);
    return Mesh;
}
#endif
