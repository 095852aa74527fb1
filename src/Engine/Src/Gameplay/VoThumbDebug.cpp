// Y3DThumbDebug: a tool for adjusting the thumb bones of a skeletal mesh by hand. It keeps one
// current bone for the whole run, steps it round the four thumbs, turns it about its axes, and
// prints the two adjustment transforms of each thumb as the "#exec MESH" lines that would
// apply them when the mesh is imported again. Every edit changes the mesh data itself.
//
// The tool remembers its bone by name, with the mesh data it was found in: when the calling
// actor's mesh data is another (or that data was unloaded), the bone is forgotten and the first
// thumb looked up again; a name is never left pointing into freed data.
#include "VoEngineNatives.h"

#include "VoActor.h"
#include "VoMesh.h"
#include "VoOutputDevice.h"
#include "Y3DMesh.h"
#include "Y3DMeshStateObject.h"

namespace
{
constexpr const char* THUMB_CYCLE[] = {"Thumb1-L", "Thumb2-L", "Thumb1-R", "Thumb2-R"};
constexpr int32_t THUMB_COUNT = 4;
constexpr float TURN_DEGREES = 5.f;
constexpr float TURN_RADIANS = 0.08726646f;

struct FThumbTool
{
    Y3DSTRING BoneName; // empty: no current bone
    const Y3DMESH* Data = nullptr; // where the bone was found
};

FThumbTool GThumbTool;

// The bone of the mesh's tree named so, without regard to case; the tool edits the mesh.
Y3DBONE* FindThumb(Y3DMESH& Data, const char* Name)
{
    return const_cast<Y3DBONE*>(Data.RootBone.FindBone(Y3DSTRING(Name)));
}

// The thumb after Current in the cycle, by its exact name; Current itself for another bone.
Y3DBONE* NextThumb(Y3DMESH& Data, Y3DBONE& Current)
{
    for (int32_t i = 0; i < THUMB_COUNT; i++)
    {
        if (Current.Name == THUMB_CYCLE[i])
            return FindThumb(Data, THUMB_CYCLE[(i + 1) % THUMB_COUNT]);
    }
    return &Current;
}

// Rotation (on the left) times the bone's second adjustment transform.
void TurnBindOffset(Y3DBONE& Bone, Y3DTRMATRIX* (*Rotation)(Y3DTRMATRIX*, float), float Radians)
{
    Y3DTRMATRIX Turn;
    Rotation(&Turn, Radians);
    Bone.BindOffset = Turn * Bone.BindOffset;
}

void LogAdjustment(const char* Kind, const Y3DBONE& Bone, const Y3DTRMATRIX& T)
{
    GLog->Logf("#exec MESH Y3D_%s_BONEADJ MESH= BONE=%s %s11=%f %s12=%f %s13=%f %s21=%f %s22=%f %s23=%f %s31=%f "
               "%s32=%f %s33=%f %s41=%f %s42=%f %s43=%f %sFLAG=%d",
               Kind, Bone.Name.Text ? Bone.Name.Text : "", Kind, T.M[0][0], Kind, T.M[0][1], Kind, T.M[0][2], Kind,
               T.M[1][0], Kind, T.M[1][1], Kind, T.M[1][2], Kind, T.M[2][0], Kind, T.M[2][1], Kind, T.M[2][2], Kind,
               T.T.x, Kind, T.T.y, Kind, T.T.z, Kind, T.Flags);
}

// Four steps round the cycle, each thumb's auxiliary transform as the "H" adjustment and its
// bind offset as the "R" one; the walk ends on the bone it began with. None when a thumb is
// missing from the mesh.
Y3DBONE* LogThumbs(Y3DMESH& Data, Y3DBONE* Bone)
{
    for (int32_t i = 0; i < THUMB_COUNT && Bone; i++)
    {
        Bone = NextThumb(Data, *Bone);
        if (Bone)
        {
            LogAdjustment("H", *Bone, Bone->AuxTransform);
            LogAdjustment("R", *Bone, Bone->BindOffset);
        }
    }
    return Bone;
}

// The current bone after the command.
Y3DBONE* RunCommand(Y3DMESH& Data, Y3DBONE& Bone, int32_t Command)
{
    switch (Command)
    {
    case 1: return NextThumb(Data, Bone);
    case 2: Bone.RotateZ(TURN_DEGREES); break;
    case 3: Bone.RotateZ(-TURN_DEGREES); break;
    case 4: TurnBindOffset(Bone, &Y3DTRMATRIX::RotationY, TURN_RADIANS); break;
    case 5: TurnBindOffset(Bone, &Y3DTRMATRIX::RotationY, -TURN_RADIANS); break;
    case 6: TurnBindOffset(Bone, &Y3DTRMATRIX::RotationX, TURN_RADIANS); break;
    case 7: TurnBindOffset(Bone, &Y3DTRMATRIX::RotationX, -TURN_RADIANS); break;
    case 8: return LogThumbs(Data, &Bone);
    default: break;
    }
    return &Bone;
}
}

VO_ENGINE_NATIVE(AActor, Y3DThumbDebug)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_INT(Command);
    P_FINISH;
    Y3DMESH* Data = Actor->Mesh ? Actor->Mesh->SkeletalMesh : nullptr;
    if (!Actor->Y3DOurMeshState || !Data)
        return;
    FThumbTool& Tool = GThumbTool;
    if (Tool.Data != Data)
        Tool.BoneName.Empty();
    Y3DBONE* Bone = FindThumb(*Data, Tool.BoneName.Len() > 0 ? Tool.BoneName.Text : THUMB_CYCLE[0]);
    Tool.Data = Data;
    Bone = Bone ? RunCommand(*Data, *Bone, Command) : nullptr;
    if (Bone)
        Tool.BoneName = Bone->Name;
    else
        Tool.BoneName.Empty();
}
