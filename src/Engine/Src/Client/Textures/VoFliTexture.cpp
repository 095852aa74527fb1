// FLIC textures: load, the player's buffers and the play clock.
#include <cmath>

#include "CoreGlobals.h"
#include "VoFliTexture.h"
#include "VoOutputDevice.h"

namespace
{
// The smallest power of two not below Size, at most UFliTexture::MAX_SIDE.
int32_t TextureSide(int32_t Size)
{
    int32_t Side = 1;
    while (Side < Size && Side < UFliTexture::MAX_SIDE)
        Side *= 2;
    return Side;
}
}

void UFliTexture::ConstructFields()
{
    Super::ConstructFields();
    Duration = PlayTime = 0.0f;
    LastFrame = 1;
    PlayRate = 1.0f;
    PlayMode = FLIC_Loop;
    HoldLastFrame = 1;
    NeedsDecode = 1;
    TextureFlags |= TF_Realtime | TF_Procedural;
}

void UFliTexture::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Duration << PlayRate;
    // Stored textures always carry their animation; other archives (reference walks) may
    // meet a texture that was never given one.
    if (!Flic)
    {
        if (Ar.IsLoading() || Ar.IsSaving())
            appThrowf("FLIC texture %s has no animation", GetName());
        return;
    }
    Ar << Flic->Flic;
    if (Ar.IsLoading())
    {
        const Y3DFLIC& Player = Flic->Flic;
        if (Player.Width > MAX_SIDE || Player.Height > MAX_SIDE)
            GLog->Logf(NAME_Warning, "FLIC texture %s: %ix%i is larger than %ix%i, left blank", GetName(),
                Player.Width, Player.Height, MAX_SIDE, MAX_SIDE);
        Init(TextureSide(Player.Width), TextureSide(Player.Height));
    }
}

void UFliTexture::Init(int32_t InUSize, int32_t InVSize)
{
    Super::Init(InUSize, InVSize);
    const uint16_t Frames = Flic ? Flic->Flic.FrameCount : 0;
    Duration = static_cast<float>(Frames * (1.0 / FRAMES_PER_SECOND));
    // The player's frame buffer was the old first mip, freed with it. The tick tells new mips
    // by their address, which the heap may give the new first mip again: the player would go
    // on from its last frame, drawing only what changed since, over the cleared texels.
    if (Flic)
        DetachPlayer();
}

void UFliTexture::PostLoad()
{
    if (sizeof(UFliTexture) != static_cast<size_t>(StaticClass()->GetPropertiesSize()))
        appFailAssert("sizeof(UFliTexture)==UFliTexture::StaticClass()->GetPropertiesSize()", __FILE__, __LINE__);
    Super::PostLoad();
    PolyFlags &= ~0x00000002;
    if (CanPlay())
        AttachPlayer();
}

bool UFliTexture::CanPlay()
{
    if (!Flic || !Palette || Mips.Num() == 0 || Palette->Colors.Num() < NUM_PAL_COLORS)
        return false;
    const Y3DFLIC& Player = Flic->Flic;
    const int64_t Needed = static_cast<int64_t>(USize) * Player.Height;
    return Player.FrameCount > 0 && Player.Width <= USize && Player.Height <= VSize &&
           Mips(0).Data.Num() >= Needed;
}

void UFliTexture::AttachPlayer()
{
    Flic->Flic.SetBuffers(Y3DFLIC_CallerBuffer, Mips(0).Data.GetData(), USize, Y3DFLIC_CallerBuffer,
        reinterpret_cast<uint8_t*>(Palette->Colors.GetData()));
}

void UFliTexture::DetachPlayer()
{
    Flic->Flic.SetBuffers(Y3DFLIC_CallerBuffer, nullptr, USize, Y3DFLIC_CallerBuffer, nullptr);
}

bool UFliTexture::PlayerAttached()
{
    const Y3DFLIC& Player = Flic->Flic;
    return Player.FrameBuffer == Mips(0).Data.GetData() &&
           Player.Palette == reinterpret_cast<uint8_t*>(Palette->Colors.GetData());
}

void UFliTexture::DecodeFrames(int32_t Count)
{
    for (int32_t i = 0; i < Count; i++)
        Flic->Flic.DecodeFrame();
    TextureFlags |= TF_Changed;
}

void UFliTexture::Tick(float DeltaSeconds)
{
    TextureFlags &= ~TF_Changed;
    // An animation without frames, or one that does not fit the texture, shows nothing.
    if (!CanPlay())
        return;
    // One step longer than the whole animation (a stall, a load) is not played through.
    const float Step = DeltaSeconds >= Duration ? 0.0f : DeltaSeconds;
    if (!PlayerAttached())
    {
        PlayTime = 0.0f;
        LastFrame = 1;
        AttachPlayer();
        NeedsDecode = 1;
    }
    if (NeedsDecode)
    {
        DecodeFrames(1);
        NeedsDecode = 0;
    }
    if (PlayMode != FLIC_PlayOnce && PlayMode != FLIC_Loop)
        return;
    bool Ended = false;
    PlayTime += Step * PlayRate;
    if (PlayTime >= Duration)
    {
        if (PlayMode == FLIC_PlayOnce)
        {
            PlayMode = FLIC_Stopped;
            Ended = HoldLastFrame != 0;
            PlayTime = 0.0f;
        }
        else
            PlayTime = std::fmod(PlayTime, Duration);
    }
    const int32_t Target = 1 + static_cast<int32_t>(PlayTime * FRAMES_PER_SECOND);
    // Behind the last frame shown, the player wraps from the animation's end to its start.
    int32_t Steps = Target >= LastFrame ? Target - LastFrame : Flic->Flic.FrameCount - LastFrame + Target;
    LastFrame = Target;
    if (Ended)
    {
        // Holding the last frame: the frame the wrap would bring back is not decoded.
        if (Steps <= 0)
            return;
        LastFrame = 0;
        Steps--;
    }
    if (Steps > 0)
        DecodeFrames(Steps);
}

int32_t UFliTexture::GetSourceTextures(TArray<UTexture*>& Sources)
{
    Sources.AddItem(nullptr);
    return 1;
}
