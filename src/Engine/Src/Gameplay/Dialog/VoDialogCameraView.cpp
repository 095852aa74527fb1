// The view a playing line's camera shot gives: placed in the world or in the speaker's frame,
// and, for a moving shot, carried toward, around and zoomed on the point looked at as the
// line's time runs.
#include <cmath>

#include "VoDialogPrivate.h"
#include "VoActor.h"
#include "VoLevel.h"
#include "VoSound.h"
#include "VoText.h"

namespace
{
// A full turn is 65536 rotation units, so 65536 / 360 gives this factor; 90 degrees become 16384.
constexpr float UNITS_PER_DEGREE = 182.04445f;
constexpr float NEARLY_ZERO = 0.0001f;
constexpr int32_t VIEW_FLAGS = CAMF_Absolute | CAMF_Relative | CAMF_Move;

int32_t ToUnits(float Degrees)
{
    return appTrunc(Degrees * UNITS_PER_DEGREE);
}

bool IsNearlyZero(const FVector& V)
{
    return std::fabs(V.X) < NEARLY_ZERO && std::fabs(V.Y) < NEARLY_ZERO && std::fabs(V.Z) < NEARLY_ZERO;
}

// Seconds since the thread's line began: its end time less the speech's length and tail.
float LineTime(const ULevel* Level, const FDialogThread& Thread, const FDialogEntry& Entry)
{
    auto* Sound = static_cast<USound*>(Thread.Sound);
    const float Length = Sound ? Sound->GetDurationCached() : DIALOG_MISSING_SOUND_SECONDS;
    const double Clock = IsLineOfType(Entry, "HUD") ? Level->NoPauseTimeSeconds : Level->TimeSeconds;
    // Subtracted in double and narrowed only at the end, so a large clock value does not cost the
    // small difference its precision.
    return static_cast<float>(Clock - (double(Thread.EndTime) - (double(Length) + DIALOG_LINE_TAIL_SECONDS)));
}

// A moving shot at line time Time: Location and Rotation come in placed, Target is the point
// looked at.
void MoveView(const FDialogCamera& Shot, float Time, const FVector& Target, FVector& Location, FRotator& Rotation,
              float& FOV)
{
    FVector Offset = Location - Target;
    // A shot without a placement starts on the target and has no direction to move along. One unit
    // behind it, against the view's forward axis, keeps the facing and gives the dolly a line: a
    // rate of -50 is 101 units back after 2 seconds.
    if (IsNearlyZero(Offset))
        Offset = -(GMath.UnitCoords / Rotation).XAxis;
    if (Shot.DollyRate != 0.0f)
    {
        const float Length = Offset.Size();
        // From 300 units away, a rate of 50 leaves 200 after 2 seconds; from 6 seconds on the
        // distance stays 0, so the camera does not pass through the target.
        const float Left = Length - Time * Shot.DollyRate;
        Offset = Offset.SafeNormal() * (Left > 0.0f ? Left : 0.0f);
    }
    if (std::fabs(Shot.TurnRate[0]) >= NEARLY_ZERO || std::fabs(Shot.TurnRate[1]) >= NEARLY_ZERO ||
        std::fabs(Shot.TurnRate[2]) >= NEARLY_ZERO)
    {
        // Roll is added directly because turning the offset cannot express it, and the facing
        // below replaces only pitch and yaw.
        Rotation.Roll += ToUnits(Time * Shot.TurnRate[2]);
        const FRotator Turn(ToUnits(Time * Shot.TurnRate[0]), ToUnits(Time * Shot.TurnRate[1]), 0);
        Offset = Offset.TransformVectorBy(GMath.UnitCoords * Turn);
    }
    // Computed from the shot's own FOV and the whole line time, so repeated calls do not
    // accumulate.
    if (Shot.ZoomRate != 0.0f)
        FOV = Clamp(Shot.FOV + Time * Shot.ZoomRate, 0.0f, 180.0f);
    Location = Target + Offset;
    const FRotator Facing = (-Offset).Rotation();
    Rotation.Pitch = Facing.Pitch;
    Rotation.Yaw = Facing.Yaw;
}
}

// Location comes in as the point looked at and may leave as the camera's position, so a caller
// must supply the point afresh for each call. The first thread with a speaker and a valid camera
// decides.
int32_t FDialogEngine::GetCameraView(FVector& Location, FRotator& Rotation, float& FOV, float& CutNumber) const
{
    const FDialogThread* Thread = nullptr;
    for (int32_t i = 0; i < Threads.Num() && !Thread; i++)
    {
        const FDialogThread& Each = Threads(i);
        if (Each.Speaker && Each.Entry >= 0 && Each.Entry < Entries.Num() && Entries(Each.Entry).Camera >= 0 &&
            Entries(Each.Entry).Camera < Cameras.Num())
            Thread = &Each;
    }
    if (!Thread)
        return 0;
    const FDialogEntry& Entry = Entries(Thread->Entry);
    const FDialogCamera& Shot = Cameras(Entry.Camera);
    const FVector Target = Location;
    FOV = Shot.FOV;
    // A cut hands over only its number and the FOV; the 0 tells the caller that no view was
    // placed.
    if (Shot.Flags & CAMF_Cut)
    {
        CutNumber = Shot.Location[0];
        return 0;
    }
    if (Shot.Flags & (CAMF_Absolute | CAMF_Relative))
    {
        Location = FVector(Shot.Location[0], Shot.Location[1], Shot.Location[2]);
        Rotation = FRotator(ToUnits(Shot.Rotation[0]), ToUnits(Shot.Rotation[1]), ToUnits(Shot.Rotation[2]));
        if (Shot.Flags & CAMF_Relative)
        {
            const AActor* Speaker = Thread->Speaker;
            // The shot's offset is turned into the speaker's frame before the speaker's position
            // is added, so it follows the way the speaker faces.
            Location = Location.TransformVectorBy(GMath.UnitCoords * Speaker->Rotation) + Speaker->Location;
            Rotation.Pitch += Speaker->Rotation.Pitch;
            Rotation.Yaw += Speaker->Rotation.Yaw;
            Rotation.Roll += Speaker->Rotation.Roll;
        }
    }
    if (Shot.Flags & CAMF_Move)
        MoveView(Shot, Level ? LineTime(Level, *Thread, Entry) : 0.0f, Target, Location, Rotation, FOV);
    // A shot with only an FOV returns 0 here although FOV has been written.
    return Shot.Flags & VIEW_FLAGS;
}
