// The harness's end of a frame: the state log, the raw video, the screenshots with the camera
// chooser, and the rules that end the run.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoFile.h"
#include "VoHarnessText.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoTestHarness.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
// The camera chooser: chosen spots keep this far apart, sit this high above their actors, look
// along the longest free line of this length and need at least the least free distance.
constexpr float SPOT_SPACING = 512.0f;
constexpr float SPOT_HEIGHT = 32.0f;
constexpr float VIEW_TRACE = 4096.0f;
constexpr float LEAST_FREE_VIEW = 128.0f;
constexpr int32_t VIEW_DIRECTIONS = 8;
constexpr int32_t YAW_STEP = 65536 / VIEW_DIRECTIONS;

// The game engine's current level and the client's first viewport with its render device and
// the engine's input handlers.
class FEngineView final : public FHarnessView
{
public:
    explicit FEngineView(UEngine* InEngine) : Engine(InEngine) {}

    ULevel* GetLevel() override
    {
        const UGameEngine* GameEngine = Cast<UGameEngine>(Engine);
        return GameEngine ? GameEngine->GLevel : nullptr;
    }
    UBOOL HasViewport() override { return Viewport() != nullptr; }
    void GetViewportSize(int32_t& SizeX, int32_t& SizeY) override
    {
        SizeX = Viewport()->SizeX;
        SizeY = Viewport()->SizeY;
    }
    UBOOL CanReadPixels() override { return Viewport()->RenDev != nullptr; }
    void ReadPixels(FColor* Pixels) override { Viewport()->RenDev->ReadPixels(Pixels); }
    UBOOL SaveScreenShot(const char* Filename) override { return Viewport()->SaveScreenShot(Filename); }
    // A replay's recorded input goes where live input would have gone.
    void Key(int32_t Character) override { Engine->Key(Viewport(), static_cast<uint8_t>(Character)); }
    void InputEvent(int32_t Key, int32_t Action, float Delta) override
    {
        Engine->InputEvent(Viewport(), static_cast<uint8_t>(Key), static_cast<EInputAction>(Action), Delta);
    }

private:
    UViewport* Viewport() const
    {
        UClient* Client = Engine->Client;
        return Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    }

    UEngine* Engine;
};

// The logged line of an actor's state.
FString StateLine(int32_t Slot, AActor* Actor)
{
    const APawn* Pawn = Cast<APawn>(Actor);
    const FVector& At = Actor->Location;
    const FRotator& Turn = Actor->Rotation;
    const FVector& Speed = Actor->Velocity;
    return FString::Printf("%i %s %s %s %i %i %08x %08x %08x %i %i %i %08x %08x %08x %s %i\r\n", Slot,
                           Actor->GetName(), Actor->GetClass()->GetName(), *Actor->GetStateName(), Actor->Physics,
                           Actor->bHidden ? 1 : 0, FloatBits(At.X), FloatBits(At.Y), FloatBits(At.Z), Turn.Pitch,
                           Turn.Yaw, Turn.Roll, FloatBits(Speed.X), FloatBits(Speed.Y), FloatBits(Speed.Z),
                           *Actor->AnimSequence, Pawn ? Pawn->Health : 0);
}

// The longest free view from Spot on the level's geometry; Yaw becomes its direction. A spot
// inside solid geometry has none.
float LongestFreeView(UModel* Model, const FVector& Spot, int32_t& Yaw)
{
    FCollisionHit Hit;
    if (Model && !Model->PointCheck(Hit, nullptr, Spot, FVector(), 0))
        return 0.0f;
    float Longest = -1.0f;
    for (int32_t i = 0; i < VIEW_DIRECTIONS; i++)
    {
        const double Angle = i * YAW_STEP * 2.0 * PI / 65536.0;
        const FVector End = Spot + FVector(static_cast<float>(std::cos(Angle)) * VIEW_TRACE,
                                           static_cast<float>(std::sin(Angle)) * VIEW_TRACE, 0.0f);
        FCollisionHit Line;
        const bool Clear = !Model || Model->LineCheck(Line, nullptr, End, Spot, FVector(), 0);
        const float Free = Clear ? VIEW_TRACE : Line.Time * VIEW_TRACE;
        if (Free > Longest + 1.0f)
        {
            Longest = Free;
            Yaw = i * YAW_STEP;
        }
    }
    return Longest;
}
}

const FHarnessShot* FTestHarness::CurrentShot() const
{
    for (int32_t i = 0; i < Shots.Num(); i++)
    {
        if (Shots(i).Frame >= Frame && Shots(i).Frame <= Frame + HoldFrames)
            return &Shots(i);
    }
    return nullptr;
}

UBOOL FTestHarness::GetCameraOverride(FVector& Location, FRotator& Rotation) const
{
    const FHarnessShot* Shot = bActive ? CurrentShot() : nullptr;
    if (!Shot)
        return 0;
    Location = Shot->Location;
    Rotation = Shot->Rotation;
    return 1;
}

void FTestHarness::Capture(UEngine* Engine)
{
    FEngineView View(Engine);
    Capture(View);
}

void FTestHarness::ReplayFrame(UEngine* Engine)
{
    FEngineView View(Engine);
    ReplayFrame(View);
}

void FTestHarness::Capture(FHarnessView& View)
{
    if (!bActive)
        return;
    ULevel* Level = View.GetLevel();
    if (bChooseCameras && Frame == ChooseFrame && Level)
        ChooseCameras(Level);
    if (StateFile && Level)
        WriteStateLog(Level);
    if (VideoFile && View.HasViewport() && View.CanReadPixels())
        WriteVideoFrame(View);
    const FHarnessShot* Shot = CurrentShot();
    if (Shot && Shot->Frame == Frame && View.HasViewport())
    {
        const bool Separated = ShotDir.Len() == 0 || (*ShotDir)[ShotDir.Len() - 1] == '\\';
        const FString File = FString::Printf(Separated ? "%s%s.bmp" : "%s\\%s.bmp", *ShotDir, Shot->Name);
        const UBOOL Written = View.SaveScreenShot(*File);
        ShotsTaken++;
        if (Written)
            GLog->Logf("Harness: screenshot %s at frame %i", *File, Frame);
        else
        {
            ShotsFailed++;
            GLog->Logf(NAME_Warning, "Harness: can't write screenshot %s at frame %i", *File, Frame);
        }
    }
    if (RecordFile)
        RecordFile->Flush();
    if (IsRunComplete() && !GIsRequestingExit)
    {
        GLog->Logf("Harness: run complete at frame %i", Frame);
        GIsRequestingExit = 1;
    }
}

UBOOL FTestHarness::IsRunComplete() const
{
    if (MaxFrames != 0 && Frame >= MaxFrames)
        return 1;
    if (bReplaying && EndFrame != 0 && Frame >= EndFrame)
        return 1;
    return ShotListPath.Len() && !bReplaying && MaxFrames == 0 && (Shots.Num() || bCamerasChosen) &&
           ShotsTaken >= Shots.Num();
}

void FTestHarness::WriteStateLog(ULevel* Level)
{
    int32_t Dynamic = 0;
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
        Dynamic += Level->Actors(i) && !Level->Actors(i)->bStatic;
    ArchivePrintf(*StateFile, "F %i %s %08x %i\r\n", Frame, Level->GetOuter()->GetName(),
                  FloatBits(Level->GetLevelInfo()->TimeSeconds), Dynamic);
    const int32_t Slots = Level->Actors.Num();
    if (LineCrcs.Num() < Slots)
    {
        const int32_t Grow = Slots - LineCrcs.Num();
        LineCrcs.AddZeroed(Grow);
        LineLogged.AddZeroed(Grow);
    }
    for (int32_t i = 0; i < LineCrcs.Num(); i++)
    {
        AActor* Actor = i < Slots ? Level->Actors(i) : nullptr;
        if (!Actor || Actor->bStatic)
        {
            if (LineLogged(i))
                ArchivePrintf(*StateFile, "D %i\r\n", i);
            LineLogged(i) = 0;
            continue;
        }
        const FString Line = StateLine(i, Actor);
        const uint32_t Crc = appMemCrc(*Line, Line.Len(), 0);
        if (!LineLogged(i) || Crc != LineCrcs(i))
            ArchivePrintf(*StateFile, "%s", *Line);
        LineCrcs(i) = Crc;
        LineLogged(i) = 1;
    }
}

void FTestHarness::WriteVideoFrame(FHarnessView& View)
{
    int32_t SizeX = 0;
    int32_t SizeY = 0;
    View.GetViewportSize(SizeX, SizeY);
    if (!VideoBuffer)
    {
        VideoWidth = SizeX;
        VideoHeight = SizeY;
        VideoBuffer = static_cast<FColor*>(appMalloc(VideoWidth * VideoHeight * sizeof(FColor), "HarnessVideo"));
        GLog->Logf("Harness: video %ix%i at %i frames a second", VideoWidth, VideoHeight, static_cast<int32_t>(Rate));
    }
    else if (SizeX != VideoWidth || SizeY != VideoHeight)
        appErrorf("Harness: the viewport changed size to %ix%i during a video", SizeX, SizeY);
    const int32_t Bytes = VideoWidth * VideoHeight * static_cast<int32_t>(sizeof(FColor));
    std::memset(static_cast<void*>(VideoBuffer), 0, Bytes);
    View.ReadPixels(VideoBuffer);
    VideoFile->Serialize(VideoBuffer, Bytes);
}

void FTestHarness::ChooseCameras(ULevel* Level)
{
    TArray<AActor*> Candidates;
    TArray<AActor*> Points;
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (Cast<APlayerStart>(Actor))
            Candidates.AddItem(Actor);
        else if (Actor && Actor->GetClass() == ANavigationPoint::StaticClass())
            Points.AddItem(Actor);
    }
    // A count of 0 or less chooses no camera: the stride is only spread over a positive count.
    const int32_t Spread = ShotCount > 0 ? Points.Num() / ShotCount : 1;
    const int32_t Stride = Spread > 1 ? Spread : 1;
    for (int32_t i = 0; i < Points.Num(); i += Stride)
        Candidates.AddItem(Points(i));

    TArray<FHarnessShot> Chosen;
    for (int32_t i = 0; i < Candidates.Num() && Chosen.Num() < ShotCount; i++)
    {
        AActor* Actor = Candidates(i);
        const FVector Spot = Actor->Location + FVector(0.0f, 0.0f, SPOT_HEIGHT);
        bool Crowded = false;
        for (int32_t j = 0; j < Chosen.Num() && !Crowded; j++)
            Crowded = (Chosen(j).Location - Spot).Size() <= SPOT_SPACING;
        int32_t Yaw = 0;
        if (Crowded || LongestFreeView(Level->Model, Spot, Yaw) < LEAST_FREE_VIEW)
            continue;
        if (Cast<APlayerStart>(Actor))
            Yaw = Actor->Rotation.Yaw;
        FHarnessShot& Shot = *new (Chosen) FHarnessShot();
        const int32_t Number = Chosen.Num();
        Shot.Frame = (HoldFrames + 1) * Number + ChooseFrame;
        std::snprintf(Shot.Name, sizeof(Shot.Name), "%02i_%s", Number - 1, Actor->GetName());
        Shot.Location = Spot;
        Shot.Rotation = FRotator(0, Yaw, 0);
    }
    FArchive* List = GFileManager->CreateFileWriter(*ShotListPath, 0, GNull);
    if (!List)
        appErrorf("Harness: can't write %s", *ShotListPath);
    ArchivePrintf(*List, "# Cameras chosen by the harness on %s at frame %i.\r\n", Level->GetOuter()->GetName(), Frame);
    for (int32_t i = 0; i < Chosen.Num(); i++)
    {
        const FHarnessShot& Shot = Chosen(i);
        ArchivePrintf(*List, "shot %i %s %.9g %.9g %.9g %i %i %i\r\n", Shot.Frame, Shot.Name, Shot.Location.X,
                      Shot.Location.Y, Shot.Location.Z, Shot.Rotation.Pitch, Shot.Rotation.Yaw, Shot.Rotation.Roll);
        Shots.AddItem(Shot);
    }
    delete List;
    bChooseCameras = 0;
    bCamerasChosen = 1;
    GLog->Logf("Harness: chose %i cameras, written to %s", Chosen.Num(), *ShotListPath);
}
