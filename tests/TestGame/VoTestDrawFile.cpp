/*
 * Turns each surface, gouraud polygon and tile of a frame into a record of plain numbers and text,
 * then formats the records as two files. The Add methods copy positions and texels out of the
 * renderer's structures when called, so Write needs none of them alive. Records gather in Things
 * in draw order until BeginFrame empties it. A record's PointValues tells how its flat float lists
 * split into points, and whatever fills a list must keep to it. Both files come from one pass over
 * Things, so their entries stand in the same order.
 */
#include "VoTestDrawFile.h"

#include <algorithm>
#include <cstdio>

#include "CoreGlobals.h"
#include "VoArchive.h"
#include "VoDrawList.h"
#include "VoFile.h"
#include "VoSceneFrame.h"
#include "VoSurfaceInfo.h"
#include "VoTexture.h"
#include "VoTransformedPoint.h"

namespace
{
// The polygon of the vertices' pixel positions, moved by the frame's place in the viewport.
template<class TPoint> std::vector<float> ScreenPolygon(const FSceneFrame& Frame, const TPoint* const* Points, int32_t Count)
{
    // Two floats a point, x then y, to match the default PointValues of a record.
    std::vector<float> Polygon;
    for (int32_t i = 0; i < Count; i++)
    {
        Polygon.push_back(static_cast<float>(Frame.OriginX) + Points[i]->PixelX);
        Polygon.push_back(static_cast<float>(Frame.OriginY) + Points[i]->PixelY);
    }
    return Polygon;
}

// The texel's colour: a palette entry of an 8-bit texture, else four bytes in the order B, G, R,
// A, as light maps hold them and a hardware device uploads them.
FColor TexelColor(const FTextureInfo& Texture, int32_t Index)
{
    // Index counts texels, not bytes. The caller must have checked HasTexels, as the first mip and
    // its data are read here without a test.
    const uint8_t* Data = Texture.Mips[0]->DataPtr;
    // Without a palette the index itself serves as a grey level.
    if (Texture.Format == TEXF_P8)
        return Texture.Palette ? Texture.Palette[Data[Index]] : FColor(Data[Index], Data[Index], Data[Index], 255);
    const uint8_t* Texel = Data + 4 * Index;
    return FColor(Texel[2], Texel[1], Texel[0], Texel[3]);
}

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// A layer's texel position along one axis of the surface's mapping, as a hardware device
// computes it: the layer's pan taken off, in texels of its first mip, plus Centre (a light
// map's texels sit at its lattice points, so half a texel on).
float LayerTexel(float Along, float Pan, float Scale, float Centre)
{
    // With Along 40, Pan 8, Scale 2 and Centre 0.5 this gives 16.5. A zero scale can't be divided
    // by and gives position 0.
    return Scale != 0.0f ? (Along - Pan) / Scale + Centre : 0.0f;
}

// A surface polygon's points with what a hardware device shades each from: its pixel
// position, its reciprocal depth and its texture and light-map positions.
std::vector<float> MappedPolygon(const FSceneFrame& Frame, const FSurfaceInfo& Surface, const FCoords& Map,
                                 const FSavedPolygon& Poly)
{
    constexpr float LIGHT_MAP_CENTRE = 0.5f;
    const FTextureInfo& Texture = *Surface.Texture;
    std::vector<float> Polygon;
    for (int32_t i = 0; i < Poly.NumPts; i++)
    {
        const FTransformedPoint& Point = *Poly.Points()[i];
        // ViewPoint and Map must be in the same space: the offset from the mapping's origin,
        // projected on its two axes, gives the position that both layers start from.
        const FVector Offset = Point.ViewPoint - Map.Origin;
        const float U = Dot(Offset, Map.XAxis), V = Dot(Offset, Map.YAxis);
        // The order is the file format's: Write relies on x and y coming first and on the
        // reciprocal depth being the third value.
        Polygon.insert(Polygon.end(), {static_cast<float>(Frame.OriginX) + Point.PixelX,
                                       static_cast<float>(Frame.OriginY) + Point.PixelY,
                                       Point.ProjScale * Frame.InvProjection.Z,
                                       LayerTexel(U, Texture.Pan.X, Texture.UScale, 0.0f),
                                       LayerTexel(V, Texture.Pan.Y, Texture.VScale, 0.0f)});
        // Zeros fill in when there is no light map, so that a point still has seven values and
        // Write's stride holds.
        const FTextureInfo* Light = Surface.LightMap;
        Polygon.push_back(Light ? LayerTexel(U, Light->Pan.X, Light->UScale, LIGHT_MAP_CENTRE) : 0.0f);
        Polygon.push_back(Light ? LayerTexel(V, Light->Pan.Y, Light->VScale, LIGHT_MAP_CENTRE) : 0.0f);
    }
    return Polygon;
}

// The texels of the first mip as hex RGB, row by row; its mean colour (0..1) into Mean.
std::string HexTexels(const FTextureInfo& Texture, int32_t Width, int32_t Height, int32_t RowTexels, FPlane* Mean)
{
    // Six digits a texel, alpha dropped. RowTexels may be larger than Width, and the rest of each
    // row is then skipped: with Width 3 and RowTexels 4, the texel at u 1, v 2 is number 9.
    static const char DIGITS[] = "0123456789abcdef";
    std::string Hex;
    double Sum[3] = {0, 0, 0};
    for (int32_t v = 0; v < Height; v++)
        for (int32_t u = 0; u < Width; u++)
        {
            const FColor C = TexelColor(Texture, v * RowTexels + u);
            for (uint8_t Byte : {C.R, C.G, C.B})
            {
                Hex += DIGITS[Byte >> 4];
                Hex += DIGITS[Byte & 15];
            }
            Sum[0] += C.R, Sum[1] += C.G, Sum[2] += C.B;
        }
    // The 255 brings the mean to 0..1: two texels with red 255 and 0 give 255 / 510 = 0.5. The
    // lower bound of 1 keeps an empty area from dividing by zero.
    const double Count = std::max(1, Width * Height) * 255.0;
    if (Mean)
        *Mean = FPlane(float(Sum[0] / Count), float(Sum[1] / Count), float(Sum[2] / Count), 1.0f);
    return Hex;
}

bool HasTexels(const FTextureInfo& Texture)
{
    // Must hold before HexTexels is called, which reads the first mip's data directly.
    return Texture.Mips[0] && Texture.Mips[0]->DataPtr && Texture.USize > 0 && Texture.VSize > 0;
}

int32_t Channel(float Value)
{
    // The clamp holds overbright values at 255, and the added half rounds to the nearest step: 0.5
    // becomes 128.
    return static_cast<int32_t>(std::clamp(Value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void WriteText(const char* Path, const std::string& Text)
{
    FArchive* File = GFileManager->CreateFileWriter(Path, 0, GError);
    if (!File)
        GError->Logf("Can't write %s", Path);
    File->Serialize(const_cast<char*>(Text.data()), static_cast<int64_t>(Text.size()));
    delete File;
}
}

void FTestDrawFile::AddSurface(const FSceneFrame& Frame, const FSurfaceInfo& Surface, const FSurfaceFacet& Facet)
{
    // Must equal what MappedPolygon appends for a point: five values, then two for the light map.
    constexpr int32_t MAPPED_POINT_VALUES = 7;
    const FTextureInfo& Texture = *Surface.Texture;
    const FTextureInfo* LightMap = Surface.LightMap;
    FThing Thing("surface", Surface.PolyFlags);
    Thing.PointValues = MAPPED_POINT_VALUES;
    // A facet's polygons share one record, and so one fill colour and one copy of the texels.
    for (const FSavedPolygon* Poly = Facet.Polys; Poly; Poly = Poly->Next)
        Thing.Polygons.push_back(MappedPolygon(Frame, Surface, Facet.MapCoords, *Poly));
    if (HasTexels(Texture))
    {
        Thing.TextureWidth = Texture.USize, Thing.TextureHeight = Texture.VSize;
        Thing.TextureTexels = HexTexels(Texture, Texture.USize, Texture.VSize, Texture.USize, &Thing.Color);
    }
    if (LightMap && HasTexels(*LightMap))
    {
        // Only the clamped part of the light map is kept: with UClamp 5 and USize 8, three texels
        // of each row are left out of the hex, while LightRow still records 8. The mean isn't
        // asked for, since the fill colour leaves lighting out.
        Thing.LightU = LightMap->UClamp, Thing.LightV = LightMap->VClamp, Thing.LightRow = LightMap->USize;
        Thing.LightTexels = HexTexels(*LightMap, LightMap->UClamp, LightMap->VClamp, LightMap->USize, nullptr);
    }
    // The renderer hands the world front to back, before the frame's actors: each surface goes
    // in front of those before it.
    Things.insert(Things.begin(), std::move(Thing));
}

void FTestDrawFile::AddGouraud(const FSceneFrame& Frame, const FTextureInfo& Texture, FTransVertex* const* Pts,
                               int32_t NumPts, uint32_t PolyFlags)
{
    FThing Thing("gouraud", PolyFlags);
    Thing.Polygons.push_back(ScreenPolygon(Frame, Pts, NumPts));
    // White is neutral in the product below, so a texture without texels leaves the light alone to
    // give the colour.
    FPlane Mean(1, 1, 1, 1);
    if (HasTexels(Texture))
    {
        Thing.TextureWidth = Texture.USize, Thing.TextureHeight = Texture.VSize;
        Thing.TextureTexels = HexTexels(Texture, Texture.USize, Texture.VSize, Texture.USize, &Mean);
    }
    // Each vertex is capped at 1 before the sum, so an overbright one can't make up for a dark
    // one: lights 3 and 0 average 0.5, not 1.5.
    FPlane Light(0, 0, 0, 0);
    for (int32_t i = 0; i < NumPts; i++)
        Light = FPlane(Light.X + std::min(Pts[i]->Light.X, 1.0f), Light.Y + std::min(Pts[i]->Light.Y, 1.0f),
                       Light.Z + std::min(Pts[i]->Light.Z, 1.0f), 0);
    // A polygon without points gets share 0, and so black, instead of a division by zero.
    const float Share = NumPts > 0 ? 1.0f / NumPts : 0.0f;
    Thing.Color = FPlane(Mean.X * Light.X * Share, Mean.Y * Light.Y * Share, Mean.Z * Light.Z * Share, 1);
    Things.push_back(std::move(Thing));
}

void FTestDrawFile::AddTile(const FSceneFrame& Frame, const FTextureInfo& Texture, float X, float Y, float XL,
                            float YL, const FPlane& Color, uint32_t PolyFlags)
{
    const float Left = static_cast<float>(Frame.OriginX) + X, Top = static_cast<float>(Frame.OriginY) + Y;
    FThing Thing("tile", PolyFlags);
    // The corners run round the rectangle from the top left; any other order of the same four
    // would draw a crossed shape or another winding.
    Thing.Polygons.push_back({Left, Top, Left + XL, Top, Left + XL, Top + YL, Left, Top + YL});
    FPlane Mean(1, 1, 1, 1);
    if (HasTexels(Texture))
    {
        Thing.TextureWidth = Texture.USize, Thing.TextureHeight = Texture.VSize;
        Thing.TextureTexels = HexTexels(Texture, Texture.USize, Texture.VSize, Texture.USize, &Mean);
    }
    // The tile's own alpha isn't carried over. Channels above 1 stay so here and are clamped when
    // Write formats them.
    Thing.Color = FPlane(Mean.X * Color.X, Mean.Y * Color.Y, Mean.Z * Color.Z, 1);
    Things.push_back(std::move(Thing));
}

void FTestDrawFile::Write(const char* Base) const
{
    std::string Draw = "# the recording device's frame: world back to front, then actors and tiles\n";
    std::string Texels;
    // Holds one short formatted piece at a time; the texel strings, which can be far longer, are
    // appended without passing through it.
    char Text[96];
    for (const FThing& Thing : Things)
    {
        // A fill holds for the polygons that follow it, so it must come before the record's own.
        std::snprintf(Text, sizeof(Text), "fill rgb(%d,%d,%d)\n", Channel(Thing.Color.X), Channel(Thing.Color.Y),
                      Channel(Thing.Color.Z));
        Draw += Text;
        std::snprintf(Text, sizeof(Text), "%s %u polygons %zu %d", Thing.Kind, Thing.PolyFlags, Thing.Polygons.size(),
                      Thing.PointValues);
        Texels += Text;
        const size_t Stride = static_cast<size_t>(Thing.PointValues);
        for (const std::vector<float>& Polygon : Thing.Polygons)
        {
            Draw += "polygon";
            // The list's length counts floats: a surface quad has 28, which at a stride of 7 is 4
            // points.
            std::snprintf(Text, sizeof(Text), " %zu", Polygon.size() / Stride);
            Texels += Text;
            // The draw file takes just x and y, moved by half a pixel, while the record takes each
            // value unmoved: x 0.5 is written as 0.000 in the one and 0.5000 in the other.
            for (size_t i = 0; i < Polygon.size(); i += Stride)
            {
                // ImageMagick puts a pixel's middle at whole coordinates.
                std::snprintf(Text, sizeof(Text), " %.3f,%.3f", Polygon[i] - 0.5f, Polygon[i + 1] - 0.5f);
                Draw += Text;
                // Index 2 occurs only in surface points, as a two-value point ends at index 1.
                // With four decimals a depth value of 0.0001234 would shrink to 0.0001.
                for (size_t k = 0; k < Stride; k++)
                {
                    // The reciprocal depth is small: it keeps its significant digits.
                    std::snprintf(Text, sizeof(Text), k == 2 ? " %.9g" : " %.4f", Polygon[i + k]);
                    Texels += Text;
                }
            }
            Draw += "\n";
        }
        std::snprintf(Text, sizeof(Text), " texture %d %d ", Thing.TextureWidth, Thing.TextureHeight);
        // The dash keeps the field present when there are no texels, so a reader can still split
        // the line at its spaces.
        Texels += Text + (Thing.TextureTexels.empty() ? std::string("-") : Thing.TextureTexels);
        if (Thing.LightTexels.empty())
            Texels += " lightmap none\n";
        else
        {
            std::snprintf(Text, sizeof(Text), " lightmap %d %d %d ", Thing.LightU, Thing.LightV, Thing.LightRow);
            Texels += Text + Thing.LightTexels + "\n";
        }
    }
    WriteText((std::string(Base) + ".mvg").c_str(), Draw);
    WriteText((std::string(Base) + ".surfaces").c_str(), Texels);
}
