// A mover's key operations: where it stands follows from its base position and rotation plus
// the offsets of one of its eight keys. The editor operations keep the base and the keys in
// step with where the designer put the mover; the raytrace keys place it for the level's
// raytracing passes. Every move is handed to the level's moving-brush tracker, which keeps
// the mover's polygons in the BSP.
#include "VoKeyframe.h"
#include "VoBrushClasses.h"
#include "VoCollisionHash.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoMovingBrushTracker.h"

// No raytracing pass uses the mover.
constexpr uint8_t NO_RAYTRACE_KEY = 255;

void AMover::PostLoad()
{
    AActor::PostLoad();
    // No placed mover stands so: the tracker takes the mover in afresh.
    SavedPos = FVector(-12345.0f, -12345.0f, -12345.0f);
    SavedRot = FRotator(123, 456, 789);
    if (Brush && Brush->Polys)
    {
        TArray<FPoly>& Polygons = Brush->Polys->Polygons;
        for (int32_t i = 0; i < Polygons.Num(); i++)
            Polygons(i).iSurfLink = i;
    }
}

void AMover::PostEditChange()
{
    AActor::PostEditChange();
    KeyNum = ClampedKey(KeyNum);
    BasePos = Location - OldPos;
    BaseRot = RotatorDifference(Rotation, OldRot);
    OldPos = KeyPos[KeyNum];
    OldRot = KeyRot[KeyNum];
    Location = OldPos + BasePos;
    Rotation = RotatorSum(OldRot, BaseRot);
    EditorMoved();
}

void AMover::EditorMoved()
{
    const int32_t Key = ClampedKey(KeyNum);
    if (Key == 0)
    {
        BasePos = Location - OldPos;
        BaseRot = RotatorDifference(Rotation, OldRot);
    }
    else
    {
        // Keys above 0 are kept relative to key 0.
        KeyPos[Key] = Location - (BasePos + KeyPos[0]);
        KeyRot[Key] = RotatorDifference(Rotation, RotatorSum(BaseRot, KeyRot[0]));
        OldPos = KeyPos[Key];
        OldRot = KeyRot[Key];
    }
    Location = BasePos + KeyPos[Key];
}

void AMover::ClearSavedKeyState()
{
    SavedPos = FVector();
    SavedRot = FRotator();
}

void AMover::RememberBasePosition()
{
    BasePos = Location;
    BaseRot = Rotation;
}

void AMover::ReturnToCurrentKey()
{
    PlaceAtKey(ClampedKey(KeyNum));
    // Cleared, so that the tracker re-inserts the mover wherever it stands.
    ClearSavedKeyState();
    UpdateTrackedBrush();
}

void AMover::MoveToWorldRaytraceKey()
{
    if (WorldRaytraceKey == NO_RAYTRACE_KEY)
    {
        if (XLevel && XLevel->BrushTracker)
            XLevel->BrushTracker->RemoveMovingBrush(this);
        return;
    }
    WorldRaytraceKey = ClampedKey(WorldRaytraceKey);
    PlaceAtKey(WorldRaytraceKey);
    UpdateTrackedBrush();
}

void AMover::MoveToBrushRaytraceKey()
{
    BrushRaytraceKey = ClampedKey(BrushRaytraceKey);
    PlaceAtKey(BrushRaytraceKey);
    UpdateTrackedBrush();
}

void AMover::PlaceAtKey(int32_t Key)
{
    FCollisionHashBase* Hash = bCollideActors ? GetLevelHash() : nullptr;
    if (Hash)
        Hash->UnhashActor(this);
    Location = BasePos + KeyPos[Key];
    Rotation = RotatorSum(BaseRot, KeyRot[Key]);
    if (Hash)
        Hash->HashActor(this);
}

void AMover::UpdateTrackedBrush()
{
    if (XLevel && XLevel->BrushTracker)
        XLevel->BrushTracker->UpdateMovingBrush(this);
}
