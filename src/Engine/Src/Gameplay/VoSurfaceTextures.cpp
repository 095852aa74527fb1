// GetSurfaceTexture and SetSurfaceTexture: the texture of the BSP surface a line meets, read or
// replaced. The line's hit node gives the plane; the surface is that of the first node of the
// plane's coplanar chain whose polygon holds the line's crossing of the plane.
#include "VoEngineNatives.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoActor.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPolys.h"
#include "VoZoneClasses.h"
#include "Geometry/VoVectorOps.h"

namespace
{
// The surface index the line from Start to End meets in the level's model, or -1.
int32_t SurfaceOnLine(const AActor* Actor, const FVector& Start, const FVector& End, uint32_t ExtraNodeFlags,
                      int32_t& Node)
{
    UModel* Model = Actor->XLevel ? Actor->XLevel->Model : nullptr;
    FCollisionHit Hit;
    if (!Model || Model->LineCheck(Hit, nullptr, End, Start, FVector(0.f, 0.f, 0.f), ExtraNodeFlags) || Hit.Item <= 0)
        return -1;
    Node = Hit.Item;
    const FBspSurf& Surf = Model->Surfs(Model->Nodes(Node).Surf);
    const FVector& Normal = Model->Vectors(Surf.Normal);
    const FVector Direction = End - Start;
    const float T = DotOf(Normal, Model->Points(Surf.BasePoint) - Start) / DotOf(Normal, Direction);
    return Model->FindNodeContainingPoint(Node, Start + Direction * T);
}

// Gives NewTexture to a surface that holds Old, toggling its flags.
void Retexture(FBspSurf& Surf, UTexture* Old, UTexture* NewTexture, uint32_t FlagsToggle)
{
    if (Surf.Texture != Old)
        return;
    Surf.Texture = NewTexture;
    Surf.PolyFlags ^= FlagsToggle;
}

// Every surface and polygon of the model that holds Old; polygons keep their flags.
void RetextureModel(UModel& Model, UTexture* Old, UTexture* NewTexture, uint32_t FlagsToggle)
{
    for (int32_t i = 0; i < Model.Surfs.Num(); i++)
        Retexture(Model.Surfs(i), Old, NewTexture, FlagsToggle);
    if (!Model.Polys)
        return;
    for (int32_t i = 0; i < Model.Polys->Polygons.Num(); i++)
    {
        FPoly& Poly = Model.Polys->Polygons(i);
        if (Poly.Texture == Old)
            Poly.Texture = NewTexture;
    }
}

// The level's model and every brush actor's.
void RetextureEverywhere(ULevel& Level, UTexture* Old, UTexture* NewTexture, uint32_t FlagsToggle)
{
    for (int32_t i = 0; i < Level.Actors.Num(); i++)
    {
        const AActor* Actor = Level.Actors(i);
        UModel* Model = !Actor ? nullptr : Actor->IsA(ALevelInfo::StaticClass()) ? Level.Model : Actor->Brush;
        if (Model)
            RetextureModel(*Model, Old, NewTexture, FlagsToggle);
    }
}

// The surfaces of the hit node's coplanar chain; the loader made sure the chain ends.
void RetextureChain(UModel& Model, int32_t Node, UTexture* Old, UTexture* NewTexture, uint32_t FlagsToggle)
{
    for (; Node >= 0; Node = Model.Nodes(Node).Coplanar)
        Retexture(Model.Surfs(Model.Nodes(Node).Surf), Old, NewTexture, FlagsToggle);
}

// The actor's HitTexture learns the old texture even when nothing changes.
void RetextureHitSurface(AActor* Actor, const FVector& TraceStart, const FVector& TraceEnd, UTexture* NewTexture,
                         bool bEverywhere, uint32_t FlagsToggle)
{
    // The line passes the surfaces that shots and sight pass through.
    constexpr uint32_t PASSABLE_NODES = NF_ShootThrough | NF_NotVisBlocking;
    int32_t Node = -1;
    const int32_t Surf = SurfaceOnLine(Actor, TraceStart, TraceEnd, PASSABLE_NODES, Node);
    if (Surf < 0)
        return;
    UModel& Model = *Actor->XLevel->Model;
    UTexture* Old = Model.Surfs(Surf).Texture;
    Actor->HitTexture = Old;
    if (!Old || Old == NewTexture)
        return;
    if (bEverywhere)
        RetextureEverywhere(*Actor->XLevel, Old, NewTexture, FlagsToggle);
    else
        RetextureChain(Model, Node, Old, NewTexture, FlagsToggle);
}
}

VO_ENGINE_NATIVE(AActor, GetSurfaceTexture)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(TraceStart);
    P_GET_VECTOR(TraceEnd);
    P_FINISH;
    int32_t Node = -1;
    const int32_t Surf = SurfaceOnLine(Actor, TraceStart, TraceEnd, 0, Node);
    UTexture* Found = Surf >= 0 ? Actor->XLevel->Model->Surfs(Surf).Texture : nullptr;
    *static_cast<UTexture**>(Result) = Found;
    Trace.Finish("execGetSurfaceTexture", Found ? "1" : "0");
}

// Traced whether or not a surface changed.
VO_ENGINE_NATIVE(AActor, SetSurfaceTexture)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(TraceStart);
    P_GET_VECTOR(TraceEnd);
    P_GET_OBJECT(UTexture, NewTexture);
    P_GET_UBOOL(bEverywhere);
    P_GET_INT(FlagsToggle);
    P_FINISH;
    RetextureHitSurface(Actor, TraceStart, TraceEnd, NewTexture, bEverywhere != 0, static_cast<uint32_t>(FlagsToggle));
    Trace.Finish("execSetSurfaceTexture", "0");
}
