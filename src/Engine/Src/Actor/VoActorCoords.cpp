// The coordinate frames between the world and an actor's own space: an actor turns about its
// Location; a brush also pivots about PrePivot and carries two scales, MainScale applied in the
// brush's own axes and PostScale in the turned ones.
#include "VoActor.h"
#include "VoBrushClasses.h"

FCoords AActor::WorldToLocalCoords()
{
    FCoords Frame = GMath.UnitCoords / Rotation;
    Frame.Origin = Frame.Origin + Location;
    return Frame;
}

FCoords AActor::LocalToWorldCoords()
{
    FCoords Frame = GMath.UnitCoords;
    Frame.Origin = Frame.Origin - Location;
    return Frame * Rotation;
}

FCoords ABrush::WorldToLocalCoords()
{
    FCoords Frame = GMath.UnitCoords;
    Frame.Origin = Frame.Origin - PrePivot;
    Frame = Frame.MultiplyByScale(MainScale) / Rotation;
    Frame = Frame.MultiplyByScale(PostScale);
    Frame.Origin = Frame.Origin + Location;
    return Frame;
}

FCoords ABrush::LocalToWorldCoords()
{
    FCoords Frame = GMath.UnitCoords;
    Frame.Origin = Frame.Origin - Location;
    Frame = Frame.DivideByScale(PostScale) * Rotation;
    Frame = Frame.DivideByScale(MainScale);
    Frame.Origin = Frame.Origin + PrePivot;
    return Frame;
}
