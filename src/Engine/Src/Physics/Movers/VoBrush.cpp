// A brush's placement: where its model stands in the world (Location, Rotation, PrePivot and
// two scales), copied from another brush or reset to the origin.
#include "VoBrushClasses.h"
#include "VoModel.h"

void ABrush::CopyBrushPlacement(ABrush* Other)
{
    check(Brush);
    check(Other);
    check(Other->Brush);
    Location = Other->Location;
    Rotation = Other->Rotation;
    PrePivot = Other->PrePivot;
    MainScale = Other->MainScale;
    PostScale = Other->PostScale;
    Brush->BuildBounds();
}

void ABrush::ResetBrushPlacement()
{
    check(Brush);
    MainScale = GMath.UnitScale;
    PostScale = GMath.UnitScale;
    Location = FVector();
    Rotation = FRotator();
    PrePivot = FVector();
}
