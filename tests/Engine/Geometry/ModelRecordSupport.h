// A BSP model's record as the model loader's fuzz target and its seeds store it: up to
// version 61 the records of the five database objects whose arrays the model takes (vectors,
// points, nodes, surfaces, vertices) come first, then the model's own record. References are
// packed indices into one table: the five database objects, the model's polygons, a zone and
// an actor (ModelReferenceTable).
#pragma once

#include <vector>

#include "Client/LazyMemoryArchive.h"
#include "VoModel.h"

inline constexpr int32_t LAST_DATABASE_MODEL_VERSION = 61;

struct FModelDatabases
{
    UVectors* Vectors = nullptr;
    UVectors* Points = nullptr;
    UBspNodes* Nodes = nullptr;
    UBspSurfs* Surfs = nullptr;
    UVerts* Verts = nullptr;

    std::vector<UObject*> ReferenceTable(UObject* Polys, UObject* Zone, UObject* Actor) const
    {
        return {Vectors, Points, Nodes, Surfs, Verts, Polys, Zone, Actor};
    }
};

// Loads what Ar holds into the databases and the model, as a package load would: the
// databases first, since the model's load preloads each one it names. A damaged record throws
// its load error.
inline void LoadModelRecord(FLazyMemoryArchive& Ar, UModel& Model, const FModelDatabases& Databases)
{
    if (Ar.PackageVersion <= LAST_DATABASE_MODEL_VERSION)
    {
        for (UObject* Database : std::vector<UObject*>{Databases.Vectors, Databases.Points, Databases.Nodes,
                                                      Databases.Surfs, Databases.Verts})
            Database->Serialize(Ar);
    }
    Model.Serialize(Ar);
}
