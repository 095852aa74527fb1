// The camera view of a playing line's shot: placed, relative to the speaker, cut, and moving
// toward and around the point looked at as the line's time runs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "DialogSceneSupport.h"
#include "ToolSupport.h"

namespace
{
constexpr float UNITS_PER_DEGREE = 65536.0f / 360.0f;

// A scene whose threads a test sets by hand: each speaks one line whose shot it names.
class FCameraScene : public FDialogScene
{
public:
    explicit FCameraScene(FDialogTest& InT)
        : FDialogScene(InT, DialogRecord("AAA001", "G01", "AMB", "DRV", "", "001") +
                                DialogRecord("AAA002", "G01", "PAN", "DRV", "", "001"))
    {
        Speaker = AddPawn("DRV", FVector(0.0f, 0.0f, 100.0f));
    }

    AActor* Speaker = nullptr;

    // A thread whose line has the shot (none for an empty text), started at Start on the game
    // clock without a sound.
    void AddThread(const char* Shot, double Start, AActor* Who)
    {
        const int32_t Entry = Engine.Threads.Num() % 2;
        Engine.Entries(Entry).Camera = -1;
        if (*Shot)
        {
            Engine.Entries(Entry).Camera = static_cast<int16_t>(Engine.Cameras.AddItem(FDialogEngine::ParseCameraShot(Shot)));
        }
        Engine.Threads.AddItem(FDialogThread{Engine.Threads.Num() + 1, static_cast<int16_t>(Entry), -1,
                                             static_cast<float>(Start + 3.5 + 0.25), Who, nullptr});
    }
    // The view at line time Time of the only thread, from Target and the view rotation.
    int32_t View(double Time, FVector& Location, FRotator& Rotation, float& FOV, float& Cut)
    {
        Hall.Level->TimeSeconds = 10.0 + Time;
        return Engine.GetCameraView(Location, Rotation, FOV, Cut);
    }
};

float YawDegrees(const FRotator& Rotation)
{
    return static_cast<float>((Rotation.Yaw & 0xFFFF) / UNITS_PER_DEGREE);
}
}

// No shot: 0 and the outputs unchanged; a cut hands its number out and moves nothing; only
// the first thread with a shot and a speaker counts.
DIALOG_TEST(DialogCameraView, CutsAndTheFirstThreadWithAShot)
{
    FCameraScene S(T);
    FVector Location(1.0f, 2.0f, 3.0f);
    FRotator Rotation(4, 5, 6);
    float FOV = 70.0f;
    float Cut = -1.0f;
    EXPECT_EQ(S.View(0.0, Location, Rotation, FOV, Cut), 0);
    S.AddThread("CAM(A:10,0,0,0,0,0)", 10.0, nullptr); // no speaker
    S.AddThread("", 10.0, S.Speaker);
    EXPECT_EQ(S.View(0.0, Location, Rotation, FOV, Cut), 0);
    EXPECT_EQ(Location.X, 1.0f);
    EXPECT_EQ(FOV, 70.0f);
    S.Engine.Threads.Empty();
    S.AddThread("CAM(C:7 F:40)", 10.0, S.Speaker);
    S.AddThread("CAM(A:10,0,0,0,0,0)", 10.0, S.Speaker);
    EXPECT_EQ(S.View(1.0, Location, Rotation, FOV, Cut), 0);
    EXPECT_EQ(Cut, 7.0f);
    EXPECT_EQ(FOV, 40.0f);
    EXPECT_EQ(Location.X, 1.0f);
    EXPECT_EQ(Rotation.Pitch, 4);
}

// Placed shots: A in the world, R in the speaker's frame with its rotation added; a zoom
// without a move changes nothing.
DIALOG_TEST(DialogCameraView, PlacedAndRelativeShots)
{
    FCameraScene S(T);
    FVector Location;
    FRotator Rotation;
    float FOV = 0.0f;
    float Cut = 0.0f;
    S.AddThread("CAM(A:100,-20,30,10,90,0 Z:15)", 10.0, S.Speaker);
    EXPECT_EQ(S.View(2.0, Location, Rotation, FOV, Cut), CAMF_Absolute);
    EXPECT_EQ(Location.X, 100.0f);
    EXPECT_EQ(Location.Y, -20.0f);
    EXPECT_EQ(Rotation.Pitch, static_cast<int32_t>(10.0f * 182.04445f));
    EXPECT_EQ(Rotation.Yaw, static_cast<int32_t>(90.0f * 182.04445f));
    EXPECT_EQ(FOV, 90.0f) << "the zoom acts only on a moving shot";

    S.Engine.Threads.Empty();
    S.Speaker->Location = FVector(100.0f, 0.0f, 50.0f);
    S.Speaker->Rotation = FRotator(0, 16384, 0);
    S.AddThread("CAM(R:10,0,5,0,45,0)", 10.0, S.Speaker);
    EXPECT_EQ(S.View(0.0, Location, Rotation, FOV, Cut), CAMF_Relative);
    EXPECT_NEAR(Location.X, 100.0f, 1e-3f);
    EXPECT_NEAR(Location.Y, 10.0f, 1e-3f) << "ten units ahead of a speaker facing +Y";
    EXPECT_NEAR(Location.Z, 55.0f, 1e-3f);
    EXPECT_EQ(Rotation.Yaw, 16384 + static_cast<int32_t>(45.0f * 182.04445f));
}

// A with D: the camera approaches the target at the dolly speed, facing it, and stops on it;
// the places are python3's float32 recomputation.
DIALOG_TEST(DialogCameraView, DollyApproachesAndStops)
{
    FCameraScene S(T);
    S.AddThread("CAM(A:100,7,3,0,0,0 D:10)", 10.0, S.Speaker);
    const FVector Target(1.0f, 2.0f, 0.0f);
    for (const double Time : {0.0, 1.3, 4.75, 20.0})
    {
        FVector Location = Target;
        FRotator Rotation;
        float FOV = 0.0f;
        float Cut = 0.0f;
        EXPECT_EQ(S.View(Time, Location, Rotation, FOV, Cut), CAMF_Absolute | CAMF_Move);
        const float End = S.Engine.Threads(0).EndTime;
        std::string Expected;
        std::ostringstream Arguments;
        Arguments.precision(17);
        Arguments << "dolly 100 7 3 1 2 0 10 3.5 " << End << " " << S.Hall.Level->TimeSeconds;
        ASSERT_EQ(RunTool("dialog_oracle.py", Arguments.str(), &Expected), "");
        std::istringstream Values(Expected);
        float LineTime = 0.0f, X = 0.0f, Y = 0.0f, Z = 0.0f;
        Values >> LineTime >> X >> Y >> Z;
        EXPECT_EQ(Location.X, X) << Time;
        EXPECT_EQ(Location.Y, Y) << Time;
        EXPECT_EQ(Location.Z, Z) << Time;
        if (Time < 10.0)
        {
            const FRotator Facing = (Target - Location).Rotation();
            EXPECT_NEAR(Rotation.Yaw, Facing.Yaw, 2) << "it faces the target";
            EXPECT_NEAR(Rotation.Pitch, Facing.Pitch, 2);
        }
    }
}

// D alone starts one unit behind the target along the view; T alone (yaw 30 a second) turns
// around the target, 60 degrees at t = 2, always facing it.
DIALOG_TEST(DialogCameraView, MovesFromBehindTheTarget)
{
    FCameraScene S(T);
    S.AddThread("CAM(D:-2)", 10.0, S.Speaker);
    FVector Location(5.0f, 5.0f, 0.0f);
    FRotator Rotation(0, 0, 0);
    float FOV = 0.0f;
    float Cut = 0.0f;
    EXPECT_EQ(S.View(0.0, Location, Rotation, FOV, Cut), CAMF_Move);
    EXPECT_NEAR(Location.X, 4.0f, 1e-5f) << "one unit behind, looking along +X";
    EXPECT_NEAR(Location.Y, 5.0f, 1e-5f);
    Location = FVector(5.0f, 5.0f, 0.0f);
    S.View(1.5, Location, Rotation, FOV, Cut);
    EXPECT_NEAR(Location.X, 1.0f, 1e-4f) << "a negative dolly moves away";

    S.Engine.Threads.Empty();
    S.AddThread("CAM(T:0,30,0 F:60 Z:5)", 10.0, S.Speaker);
    Location = FVector(0.0f, 0.0f, 0.0f);
    Rotation = FRotator(0, 0, 0);
    EXPECT_EQ(S.View(2.0, Location, Rotation, FOV, Cut), CAMF_Move);
    EXPECT_NEAR(std::sqrt(Location.X * Location.X + Location.Y * Location.Y), 1.0f, 1e-4f);
    // From (-1, 0, 0) turned by +60 degrees of yaw (X toward Y): (-0.5, -0.866).
    const float Angle = std::atan2(Location.Y, Location.X) * 180.0f / 3.14159265f;
    EXPECT_NEAR(Angle, -120.0f, 0.05f) << "turned 60 degrees around the target";
    EXPECT_NEAR(YawDegrees(Rotation), 60.0f, 0.05f) << "facing the target";
    EXPECT_EQ(FOV, 70.0f) << "zoomed 5 degrees a second";
}

// A placed shot that turns: the camera's place around the target and its view, at several line
// times, are those of python3's float32 model of the turn, to the bit and to the rotator unit.
DIALOG_TEST(DialogCameraView, TurnsAsTheFloat32Model)
{
    struct FCase
    {
        const char* Shot;
        float Place[3], Rotation[3], Turn[3];
        FVector Target;
    };
    const FCase Cases[] = {
        {"CAM(A:10,0,0,0,0,0 T:0,30,0)", {10, 0, 0}, {0, 0, 0}, {0, 30, 0}, FVector(0.0f, 0.0f, 0.0f)},
        {"CAM(A:10,3,-4,10,20,5 T:15,30,-12)", {10, 3, -4}, {10, 20, 5}, {15, 30, -12}, FVector(1.0f, 2.0f, 0.0f)},
        {"CAM(A:-64,80,48,0,270,0 T:-20,-45,0)", {-64, 80, 48}, {0, 270, 0}, {-20, -45, 0}, FVector(5.0f, -7.0f, 30.0f)},
    };
    FCameraScene S(T);
    for (const FCase& Case : Cases)
    {
        S.Engine.Threads.Empty();
        S.AddThread(Case.Shot, 10.0, S.Speaker);
        for (const double Time : {0.0, 0.7, 2.0, 5.3})
        {
            FVector Location = Case.Target;
            FRotator Rotation;
            float FOV = 0.0f;
            float Cut = 0.0f;
            EXPECT_EQ(S.View(Time, Location, Rotation, FOV, Cut), CAMF_Absolute | CAMF_Move) << Case.Shot;
            std::ostringstream Arguments;
            Arguments.precision(17);
            Arguments << "turn";
            Arguments << " " << Case.Place[0] << " " << Case.Place[1] << " " << Case.Place[2];
            Arguments << " " << Case.Target.X << " " << Case.Target.Y << " " << Case.Target.Z;
            Arguments << " " << Case.Rotation[0] << " " << Case.Rotation[1] << " " << Case.Rotation[2];
            Arguments << " " << Case.Turn[0] << " " << Case.Turn[1] << " " << Case.Turn[2] << " 3.5 "
                      << S.Engine.Threads(0).EndTime << " " << S.Hall.Level->TimeSeconds;
            std::string Expected;
            ASSERT_EQ(RunTool("dialog_oracle.py", Arguments.str(), &Expected), "");
            std::istringstream Values(Expected);
            float LineTime = 0.0f, X = 0.0f, Y = 0.0f, Z = 0.0f;
            int32_t Pitch = 0, Yaw = 0, Roll = 0;
            Values >> LineTime >> X >> Y >> Z >> Pitch >> Yaw >> Roll;
            ASSERT_FALSE(Values.fail()) << Expected;
            EXPECT_EQ(Location.X, X) << Case.Shot << " at " << Time;
            EXPECT_EQ(Location.Y, Y) << Case.Shot << " at " << Time;
            EXPECT_EQ(Location.Z, Z) << Case.Shot << " at " << Time;
            EXPECT_EQ(Rotation.Pitch, Pitch) << Case.Shot << " at " << Time;
            EXPECT_EQ(Rotation.Yaw, Yaw) << Case.Shot << " at " << Time;
            EXPECT_EQ(Rotation.Roll, Roll) << Case.Shot << " at " << Time;
        }
    }
}
