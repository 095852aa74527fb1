// Bitmaps, textures and palettes: the image resources of the engine, with their mip chains,
// the record a texture fills when it is locked for drawing, the texture clock that animates
// them, and the colour helpers that the renderer and the render devices share.
//
// A texture is 8-bit (an index into its palette), 32-bit colour (format 5) or 32-bit 7-bit
// light data (format 1). Its mips are lazy arrays: the largest may stay in the package until
// a lock asks for them. Whoever draws a texture locks it first with the current time, which
// also advances its animation (UTexture::Update), and unlocks it afterwards.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"

class URenderDevice;

// Texel formats of UBitmap::Format.
inline constexpr uint8_t TEXF_P8 = 0;     // one byte a texel, an index into the palette
inline constexpr uint8_t TEXF_RGB7 = 1;   // 32-bit texels of 7-bit channels, stored B, G, R, A
inline constexpr uint8_t TEXF_DXT = 3;    // the compressed second mip chain
inline constexpr uint8_t TEXF_RGBA8 = 5;  // 32-bit colour, four bytes a texel

// Bits of UTexture::TextureFlags.
inline constexpr int32_t TF_DeviceBits = 0x03;  // copied into the lock record for the devices
inline constexpr int32_t TF_Realtime = 0x04;    // changes while the program runs
inline constexpr int32_t TF_Procedural = 0x08;  // texels made at run time, never stored
inline constexpr int32_t TF_Changed = 0x10;     // changed since the device's last upload
inline constexpr int32_t TF_HasCompMips = 0x20; // the second mip chain exists and is stored
inline constexpr int32_t TF_DoubleScale = 0x40; // the lock doubles the reported scales
inline constexpr int32_t TF_Locked = 0x80;      // set by every lock

// The lock record holds this many mips from the first used one.
inline constexpr int32_t MAX_TEXTURE_MIPS = 12;
// A palette's colours: every walk over a palette reads exactly this many.
inline constexpr int32_t NUM_PAL_COLORS = 256;

// What textures read of the client: the detail level of each LODSet (entry 0 stays 0, entry
// 1 follows the texture detail setting, entry 2 the skin detail setting) and whether every
// texture is reduced by one more mip. The client points GTextureDetail at its own settings
// once it exists; before, textures lock at full detail.
struct FTextureDetail
{
    int32_t LODSetLevels[3] = {0, 0, 0};
    UBOOL ForceTextureReduce = 0;

    // The level of a LODSet; a value no texture should carry counts as none.
    int32_t LevelOf(uint8_t LODSet) const { return LODSet < 3 ? LODSetLevels[LODSet] : 0; }
};
extern FTextureDetail* GTextureDetail;

// One mip level: USize x VSize texels, row by row (four bytes a texel in format 5).
struct FTextureMip
{
    uint8_t* DataPtr = nullptr; // the texels, set by a lock
    int32_t USize = 0;
    int32_t VSize = 0;
    uint8_t UBits = 0;
    uint8_t VBits = 0;
    TLazyArray<uint8_t> Data;

    FTextureMip() = default;
    // 1 << UBits by 1 << VBits texels of one byte.
    FTextureMip(uint8_t InUBits, uint8_t InVBits);
    FTextureMip(uint8_t InUBits, uint8_t InVBits, int32_t ByteCount);

    // The bytes that USize x VSize texels of the format need.
    int64_t TexelBytes(uint8_t Format) const;
};

// What a lock hands to the renderer and the devices.
struct FTextureInfo
{
    UTexture* Texture = nullptr;
    uint64_t CacheID = 0;        // (texture index) x 256 + 224 + LOD
    uint64_t PaletteCacheID = 0; // (palette index, 0 without) x 256 + 37
    FVector Pan;
    FColor* MaxColor = nullptr;
    int32_t Format = 0;
    float UScale = 0.0f;
    float VScale = 0.0f;
    int32_t USize = 0;
    int32_t VSize = 0;
    int32_t UClamp = 0;
    int32_t VClamp = 0;
    int32_t NumMips = 0; // from the first used mip to the end of the chain
    int32_t LOD = 0;     // the first used mip
    FColor* Palette = nullptr;
    uint32_t Flags = 0; // TextureFlags bits 0x01 to 0x10; the caller's other bits stay
    FTextureMip* Mips[MAX_TEXTURE_MIPS] = {};

    // The brightest colour of a 7-bit light texture, stored into the texture's MaxColor when
    // that still holds 0xFFFFFFFF.
    void ComputeMaxColor();
};

using KColor = KStruct<FColor, FCppName{"FColor"}>;
#define VO_PROPERTIES_UPalette(V, B, BOOLS) V(Array, KColor, Colors, 1, CPF_Native, N)

class UPalette : public UObject
{
    DECLARE_CLASS(UPalette, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UPalette)

    // The tagged properties, then the colours as a count and four bytes each; packages below
    // version 66 give every colour alpha 255. A palette of fewer than 256 colours is refused.
    void Serialize(FArchive& Ar) override;

    // The nearest colour from index First on (weighted 4 red, 8 green, 1 blue), the lowest
    // index among equals; First itself when it is 256 or more.
    int32_t BestMatch(FColor Color, int32_t First) const;
    // Another palette of the same outer with the same 256 colours, which then replaces this
    // one (this one is destroyed); this palette when there is none.
    UPalette* ReplaceWithIdentical(UPalette* Palette);
};
VO_CLASS_SCHEMA(UPalette)

#define VO_PROPERTIES_UBitmap(V, B, BOOLS)                                                                     \
    V(Byte, _, Format, 1, 0, N)                                                                                \
    V(Object, UPalette, Palette, 1, 0, N)                                                                      \
    V(Byte, _, UBits, 1, 0, N)                                                                                 \
    V(Byte, _, VBits, 1, 0, N)                                                                                 \
    V(Int, _, USize, 1, 0, N)                                                                                  \
    V(Int, _, VSize, 1, 0, N)                                                                                  \
    V(Int, _, UClamp, 1, 0, N)                                                                                 \
    V(Int, _, VClamp, 1, 0, N)                                                                                 \
    V(Struct, FColor, MipZero, 1, 0, N)                                                                        \
    V(Struct, FColor, MaxColor, 1, 0, N)                                                                       \
    V(Slot, double, InternalTime, 1, 0, N) /* the time of the last Update */

class UBitmap : public UObject
{
    DECLARE_CLASS(UBitmap, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UBitmap)

    // Fills the record for drawing, from the mip that the detail settings choose; a non-zero
    // Time also advances the texture. LOD -1 lets the client and the device choose.
    virtual void Lock(FTextureInfo& Info, double Time, int32_t LOD, URenderDevice* RenDev) = 0;
    virtual void Unlock(FTextureInfo& Info) = 0;
    virtual FTextureMip* GetMip(int32_t i) = 0;
};
VO_CLASS_SCHEMA(UBitmap)

#define VO_PROPERTIES_UTexture(V, B, BOOLS)                                                                    \
    V(Object, UTexture, BumpMap, 1, 0, N) /* chosen */                                                         \
    V(Object, UTexture, DetailTexture, 1, 0, N) /* chosen */                                                   \
    V(Object, UTexture, MacroTexture, 1, 0, N) /* chosen */                                                    \
    V(Object, UTexture, ShadowTexture, 1, 0, N) /* chosen */                                                   \
    V(Float, _, Diffuse, 1, 0, N) /* chosen */                                                                 \
    V(Float, _, Specular, 1, 0, N) /* chosen */                                                                \
    V(Float, _, Alpha, 1, 0, N) /* chosen */                                                                   \
    V(Float, _, TextureScale, 1, 0, N)                                                                         \
    V(Float, _, Friction, 1, 0, N) /* chosen */                                                                \
    V(Float, _, MipMult, 1, 0, N) /* chosen */                                                                 \
    V(Object, USound, FootstepSound, 1, 0, N) /* chosen */                                                     \
    V(Object, USound, HitSound, 1, 0, N) /* chosen */                                                          \
    V(Int, _, PolyFlags, 1, 0, N)                                                                              \
    V(Int, _, TextureFlags, 1, 0, N) /* chosen: the flag bits as one word */                                   \
    V(Byte, _, ClimbType, 1, 0, N) /* 1: a surface showing the texture is a ladder */                          \
    V(Byte, _, LODSet, 1, 0, N)                                                                                \
    V(Byte, _, SurfaceBytes, 6, 0, N) /* chosen */                                                             \
    V(Object, UTexture, NextAnimFrame, 1, 0, N)                                                                \
    V(Object, UTexture, CurrentAnimFrame, 1, 0, N)                                                 \
    V(Byte, _, PrimeCount, 1, 0, N)                                                                            \
    V(Byte, _, PrimeDone, 1, 0, N)                                                                 \
    V(Float, _, MinFrameRate, 1, 0, N)                                                                         \
    V(Float, _, MaxFrameRate, 1, 0, N)                                                                         \
    V(Float, _, FrameAccumulator, 1, 0, N)                                                         \
    V(NativeArray, FTextureMip, Mips, 1, CPF_Native, N)                                                        \
    V(NativeArray, FTextureMip, CompMips, 1, CPF_Native, N)                                                    \
    V(Byte, _, CompFormat, 1, 0, N)

class UTexture : public UBitmap
{
    DECLARE_CLASS(UTexture, UBitmap)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTexture)

    // What the constructor sets over the class's defaults: the bitmap part's defaults, empty
    // mip chains, the six surface values and the lock bits cleared.
    void ConstructFields();

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void PostLoad() override;

    void Lock(FTextureInfo& Info, double Time, int32_t LOD, URenderDevice* RenDev) override;
    void Unlock(FTextureInfo& Info) override;
    FTextureMip* GetMip(int32_t i) override;

    // Bit 2 of the flags zeroes every texel of Mips; bit 1 is the procedural classes'.
    virtual void Clear(uint32_t ClearFlags);
    // One zeroed mip of USize x VSize texels (both powers of two).
    virtual void Init(int32_t InUSize, int32_t InVSize);
    // The texture clock: Update turns the time since the last one into a Tick, which decides
    // how often NextFrame runs (priming and the frame-rate limits).
    virtual void Tick(float DeltaSeconds);
    virtual void NextFrame();
    virtual void PointerMove(int32_t Buttons, float X, float Y);
    virtual void PointerClick(int32_t Buttons, float X, float Y);
    virtual void Update(double Time);
    // The textures this one is built from; none here.
    virtual int32_t GetSourceTextures(TArray<UTexture*>& Sources);

private:
    void ReleaseMips();
};
VO_CLASS_SCHEMA(UTexture)

// The texture subsystem's per-frame hook, which the game engine's tick calls; it has nothing
// to do.
void NullFrameHook();

// A colour of the given hue, saturation and brightness (W 0); saturation 255 gives grey.
FPlane MakeHueSatColor(uint8_t Hue, uint8_t Saturation, uint8_t Brightness);
// Each of X, Y, Z, W as a byte of Out (0 to 255 for 0.0 to 1.0); returns Out.
FColor& MakeColorFromPlane(FColor& Out, const FPlane& Plane);
