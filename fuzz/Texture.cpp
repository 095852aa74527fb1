// Textures and palettes as a package stores them: the input's first bytes choose the kind,
// the package version and the fields that the tagged properties would have given (format,
// LODSet, flags, sizes) and the client's detail; the rest is the object's native record,
// read through an archive that lazy mips attach to as they attach to a package reader. A
// texture is then locked at every level of detail and advanced; a palette matches colours.
// Bits 3-5 of the first byte choose the kind: 1 a fire texture, whose record ends in its spark
// list, 2 a wave (water) texture, 3 a wet texture and 4 an ice texture over a source, any other
// a plain texture; a procedural kind is then fixed up as a load does and run for a few frames.
// The high nibbles of the size bytes take that much off a power of two, since a package's
// tagged sizes need not be powers of two.
// A damaged record must be a load error (a thrown text), never a crash or a fatal error.
#include "FuzzSupport.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "LazyMemoryArchive.h"
#include "VoPackage.h"
#include "VoFireClasses.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t VERSIONS[4] = {61, 62, 65, 73};
constexpr size_t TEXTURE_HEADER = 7;
// A procedural texture's texels are made at load from its sizes alone, zeroed memory that a
// larger texture only makes more of, at 10-160 ms an input for 2^22-2^24 texels here. Its
// sides stay at 1024, where the texel limit is still reached through the mip count; the
// limit for the sizes alone is a unit test's.
constexpr int32_t PROCEDURAL_SIDE_BITS = 10;

constexpr int32_t KIND_FIRE = 1;
constexpr int32_t KIND_WAVE = 2;
constexpr int32_t KIND_WET = 3;
constexpr int32_t KIND_ICE = 4;
constexpr int32_t PROCEDURAL_FRAMES = 4;

UTexture* GTexture = nullptr;
UTexture* GSource = nullptr; // what a wet or ice texture refracts
UFireTexture* GFire = nullptr;
UPalette* GPalette = nullptr;
FTextureDetail GDetail;

bool Load(UObject* Object, FLazyMemoryArchive& Ar)
{
    try
    {
        Object->Serialize(Ar);
    }
    catch (const char*)
    {
        return false; // a load error, as the package reader reports it
    }
    return true;
}

// The fire texture's own fix-ups and frames over what it loaded; the list's limit and count
// stand in for what the tagged properties would have given.
void RunFire(const uint8_t* Data)
{
    GFire->SparksLimit = Data[2] * 40;
    GFire->NumSparks = Data[3] * 8;
    GFire->PostLoad();
    for (int32_t Frame = 0; Frame < PROCEDURAL_FRAMES; Frame++)
        GFire->NextFrame();
    GFire->Sparks.Empty();
    GFire->NumSparks = 0;
}

// A water, wet or ice texture is made afresh for each input: its fields are sized by the
// texture it loads as. Null for the other kinds.
UTexture* MakeFreshKind(int32_t Kind)
{
    UClass* Class = Kind == KIND_WAVE ? UWaveTexture::StaticClass()
        : Kind == KIND_WET            ? UWetTexture::StaticClass()
        : Kind == KIND_ICE            ? UIceTexture::StaticClass()
                                      : nullptr;
    if (!Class)
        return nullptr;
    auto* Texture = static_cast<UTexture*>(ConstructForInput(Class, UObject::GetTransientPackage()));
    if (auto* Wet = Cast<UWetTexture>(Texture))
        Wet->SourceTexture = GSource;
    if (auto* Ice = Cast<UIceTexture>(Texture))
        Ice->SourceTexture = Ice->GlassTexture = GSource;
    return Texture;
}

void RunFreshKind(UTexture* Texture)
{
    Texture->PostLoad();
    for (int32_t Frame = 0; Frame < PROCEDURAL_FRAMES; Frame++)
    {
        Texture->Tick(0.05f);
        Texture->NextFrame();
    }
}

// A side of 2^(Bits & 15), capped, less the high nibble of Bits (at least 1).
int32_t SideFrom(uint8_t Bits, int32_t CapBits)
{
    const int32_t PowerOfTwo = 1 << std::min(Bits & 15, CapBits);
    return std::max(1, PowerOfTwo - (Bits >> 4));
}

void FuzzTexture(const uint8_t* Data, size_t Size, int32_t Version)
{
    if (Size < TEXTURE_HEADER)
        return;
    const int32_t Kind = (Data[0] >> 3) & 7;
    UTexture* Fresh = MakeFreshKind(Kind);
    UTexture* Texture = Fresh ? Fresh : Kind == KIND_FIRE ? GFire : GTexture;
    Texture->Format = Data[1];
    Texture->LODSet = Data[2];
    Texture->TextureFlags = Data[3];
    GDetail.LODSetLevels[1] = GDetail.LODSetLevels[2] = Data[4] & 7;
    GDetail.ForceTextureReduce = (Data[4] >> 3) & 1;
    GLazyLoad = (Data[4] >> 4) & 1;
    GTextureDetail = (Data[4] >> 5) & 1 ? &GDetail : nullptr;
    const int32_t SideBits = Texture->TextureFlags & TF_Procedural ? PROCEDURAL_SIDE_BITS : 15;
    Texture->USize = Texture->UClamp = SideFrom(Data[5], SideBits);
    Texture->VSize = Texture->VClamp = SideFrom(Data[6], SideBits);
    Texture->CompFormat = TEXF_DXT;
    Texture->Palette = GPalette;
    FLazyMemoryArchive Ar(Data + TEXTURE_HEADER, Size - TEXTURE_HEADER, Version);
    if (Load(Texture, Ar))
    {
        for (int32_t LOD = -1; LOD <= 4; LOD++)
        {
            FTextureInfo Info;
            Texture->Lock(Info, LOD + 2.0, LOD, nullptr);
            Info.ComputeMaxColor();
            Texture->Unlock(Info);
        }
        if (Texture == GFire)
            RunFire(Data);
        else if (Fresh)
            RunFreshKind(Fresh);
    }
    Texture->Mips.Empty();
    Texture->CompMips.Empty();
    delete Fresh;
    GLazyLoad = 0;
    GTextureDetail = nullptr;
}

void FuzzPalette(const uint8_t* Data, size_t Size, int32_t Version)
{
    FLazyMemoryArchive Ar(Data + 1, Size - 1, Version);
    if (!Load(GPalette, Ar))
        return;
    for (int32_t First : {0, 17, 255, 256})
        GPalette->BestMatch(FColor(Data[0], 128, 7, 0), First);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GPalette = MakeRooted<UPalette>("FuzzPalette");
    GPalette->Colors.AddZeroed(NUM_PAL_COLORS);
    GTexture = MakeRooted<UTexture>("FuzzTexture");
    GFire = MakeRooted<UFireTexture>("FuzzFire");
    GSource = MakeRooted<UTexture>("FuzzSource");
    GSource->Palette = GPalette;
    GSource->Init(32, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const int32_t Version = VERSIONS[(Data[0] >> 1) & 3];
    if (Data[0] & 1)
        FuzzPalette(Data, Size, Version);
    else
        FuzzTexture(Data, Size, Version);
    return 0;
}
