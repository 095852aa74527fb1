// BSP models as a package stores them: the first byte chooses the package version (bit 0) and
// whether the queries carry the model in an owner's space (bit 1); the rest is the model's
// record, up to version 61 after the records of the database objects that hold its arrays
// (Geometry/ModelRecordSupport.h), read through an archive in memory whose names read as none
// and whose references are indices into the table of those objects, the model's polygons, a
// zone and an actor.
// A model that loads is then asked every query: rays, swept boxes, points and boxes, clear
// lines and zones between a few points, and a sphere classification. A damaged record must be
// a load error (a thrown text) and every walk of what loads must end, never a crash.
#include "FuzzSupport.h"

#include "CoreGlobals.h"
#include "Geometry/ModelRecordSupport.h"
#include "VoActor.h"
#include "VoModel.h"
#include "VoPackage.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t VERSIONS[2] = {LAST_DATABASE_MODEL_VERSION, 73};

UModel* GModel = nullptr;
AActor* GOwner = nullptr;
AZoneInfo* GZone = nullptr;
FModelDatabases GDatabases;
std::vector<UObject*> GReferences;

bool Load(FLazyMemoryArchive& Ar)
{
    try
    {
        LoadModelRecord(Ar, *GModel, GDatabases);
    }
    catch (const char*)
    {
        return false; // a load error, as the package reader reports it
    }
    return true;
}

void Query(AActor* Owner)
{
    static const FVector Points[] = {
        {0, 0, 0}, {300, -200, 50}, {-512, 512, -128}, {1000, 10, -5}, {0.5f, 0.25f, -0.125f}};
    for (const FVector& A : Points)
    {
        FCollisionHit Point, Box;
        GModel->PointCheck(Point, Owner, A, FVector(), 0);
        GModel->PointCheck(Box, Owner, A, FVector(16, 16, 24), NF_NotCsg);
        GModel->ZoneRegionAt(GZone, A);
        for (const FVector& B : Points)
        {
            FCollisionHit Ray, Swept;
            GModel->LineCheck(Ray, Owner, B, A, FVector(), NF_BoxOccluded);
            GModel->LineCheck(Swept, Owner, B, A, FVector(16, 16, 24), 0);
            GModel->LineClear(A, B);
        }
    }
    FSphere Sphere;
    Sphere.W = 256.0f;
    GModel->ClassifyNodesBySphere(Sphere);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GModel = MakeRooted<UModel>("FuzzModel");
    GOwner = MakeRooted<AActor>("FuzzOwner");
    GOwner->Location = FVector(100, -50, 20);
    GOwner->Rotation = FRotator(0, 16384, 1000);
    GZone = MakeRooted<AZoneInfo>("FuzzZone");
    GDatabases = {MakeRooted<UVectors>("FuzzVectors"), MakeRooted<UVectors>("FuzzPoints"),
                  MakeRooted<UBspNodes>("FuzzNodes"), MakeRooted<UBspSurfs>("FuzzSurfs"), MakeRooted<UVerts>("FuzzVerts")};
    GReferences = GDatabases.ReferenceTable(MakeRooted<UPolys>("FuzzPolys"), GZone, GOwner);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    FLazyMemoryArchive Ar(Data + 1, Size - 1, VERSIONS[Data[0] & 1]);
    Ar.References = &GReferences;
    if (Load(Ar))
        Query(Data[0] & 2 ? GOwner : nullptr);
    GModel->ClearModel(1, 0);
    return 0;
}
