// An actor's skeletal mesh state as levels and saved games store it: the input's first byte
// chooses whether the record carries the tag, and the library data version the tag names; the
// rest is the record after the tag (or the whole untagged record). A state that loads is then
// relinked to the fixture mesh, updated and posed. A damaged record must be a load error,
// never a crash or a fatal error.
#include "FuzzSupport.h"

#include <vector>

#include "Anim/Y3DSkinning.h"
#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoMesh.h"
#include "VoPackage.h"
#include "Y3DAnimFixtureMesh.h"
#include "Y3DEngine.h"
#include "Y3DTestArchive.h"

namespace
{
constexpr size_t HEADER = 1;
constexpr int32_t OLDEST_VERSION = 11;

// A reader that seeks, with names stored as their index (read back as none).
class FStateReader : public FY3DMemoryArchive
{
public:
    using FY3DMemoryArchive::FY3DMemoryArchive;
    void Seek(int32_t InPos) override { Pos = InPos; }
    FArchive& operator<<(FName& Name) override
    {
        int32_t Index = 0;
        *this << Index;
        Name = NAME_None;
        return *this;
    }
};

class FQuietFeedback : public FFeedbackContext
{
public:
    void Serialize(const char*, FName) override {}
    UBOOL AskYesNo(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, UBOOL, UBOOL) override {}
    void EndSlowTask() override {}
    UBOOL StatusUpdate(int32_t, int32_t, const char*, ...) override { return 1; }
    void Reserved5() override {}
};

AActor* GActor = nullptr;
UMesh* GMesh = nullptr;

UMesh* MakeMesh(const char* Name, bool bAlternative)
{
    auto* Mesh = static_cast<UMesh*>(
        UObject::ConstructObject(UMesh::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
    UObject::AddRootObject(Mesh);
    auto* Data = new Y3DMESH;
    if (bAlternative)
        Y3DFixture::BuildAltMesh(*Data);
    else
        Y3DFixture::BuildMesh(*Data);
    Mesh->SkeletalFlag = 1;
    Mesh->SkeletalMesh = Data;
    Mesh->VertsPerFrame = Y3DFixture::VertexCount;
    return Mesh;
}

FBytes Record(const uint8_t* Data, size_t Size)
{
    FBytes Bytes(4, 0); // the object's own part: no tagged properties
    if (Data[0] & 1)
    {
        PutInt32(Bytes, UY3DMESHSTATE::STREAM_TAG);
        PutInt32(Bytes, UY3DMESHSTATE::CURRENT_STATE_VERSION);
        PutInt32(Bytes, OLDEST_VERSION + (Data[0] >> 1) % (Y3D_NEWEST_VERSION - OLDEST_VERSION + 1));
    }
    Bytes.insert(Bytes.end(), Data + HEADER, Data + Size);
    return Bytes;
}

void Exercise(UY3DMESHSTATE* State)
{
    try
    {
        Y3DRelinkMeshState(GActor);
    }
    catch (const char*)
    {
        return;
    }
    Y3DUpdateAnimationState(GActor);
    for (const int32_t Request : {Y3DFixture::VertexCount, 3, 40})
    {
        std::vector<FVector> Buffer(static_cast<size_t>(Request));
        FCoords Coords = GMath.UnitCoords;
        int32_t Count = Request;
        Y3DBuildSkinnedVerts(GMesh, GActor, Coords, Buffer.data(), sizeof(FVector), State, 1, &Count);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    static FQuietFeedback Feedback;
    GWarn = &Feedback;
    MakeMesh("AltMesh", true);
    GMesh = MakeMesh("AnimFixture", false);
    GActor = static_cast<AActor*>(UObject::ConstructObject(AActor::StaticClass(), UObject::GetTransientPackage(),
        FName("FuzzActor"), 0, nullptr, GError));
    UObject::AddRootObject(GActor);
    GActor->Mesh = GMesh;
    GActor->DrawScale = 1.0f;
    GActor->AxisScale = FVector(1.0f, 1.0f, 1.0f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < HEADER)
        return 0;
    const FFuzzLeftovers Leftovers;
    FStateReader Reader(Record(Data, Size));
    auto* State = static_cast<UY3DMESHSTATE*>(ConstructForInput(UY3DMESHSTATE::StaticClass(), GActor));
    State->Serialize(Reader);
    if (!Reader.IsError())
    {
        GActor->Y3DOurMeshState = State;
        Exercise(State);
        GActor->Y3DOurMeshState = nullptr;
    }
    delete State;
    Leftovers.CollectIfAny();
    return 0;
}
