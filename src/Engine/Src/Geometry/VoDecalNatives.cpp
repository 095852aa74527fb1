// The decal actor's natives: they lay the decal on, and take it off, the model of its level.
// Decals are drawn only by a client whose "Decals" setting is on, so nothing is attached
// elsewhere (a dedicated server, a level without an engine).
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoEngine.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

namespace
{
ULevel* LevelOf(const ADecal* Decal)
{
    return Decal->Level ? Decal->Level->XLevel : nullptr;
}

// The model the decal attaches to: its level's, while a client shows decals.
UModel* DecalModel(const ADecal* Decal)
{
    ULevel* Level = LevelOf(Decal);
    if (!Level || !Level->Engine || !Level->Engine->Client || !Level->Engine->Client->Decals)
        return nullptr;
    return Level->Model;
}
}

VO_ENGINE_NATIVE(ADecal, AttachDecal)
{
    P_GET_FLOAT(TraceDistance);
    P_GET_VECTOR_OPTX(DecalDir, FVector(0.0f, 0.0f, 0.0f));
    P_FINISH;
    auto* Decal = static_cast<ADecal*>(Context);
    UModel* Model = DecalModel(Decal);
    *static_cast<UTexture**>(Result) = Model ? Decal->AttachDecal(*Model, TraceDistance, DecalDir) : nullptr;
}

// Detaching needs no client: records made while decals were on still come off.
VO_ENGINE_NATIVE(ADecal, DetachDecal)
{
    P_FINISH;
    auto* Decal = static_cast<ADecal*>(Context);
    ULevel* Level = LevelOf(Decal);
    if (Level && Level->Model)
        Decal->DetachDecal(*Level->Model);
}
