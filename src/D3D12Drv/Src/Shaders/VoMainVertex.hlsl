// The main vertex program: viewport pixels to clip space, pixel row 0 at the top (Direct3D's
// clip-space Y points up); everything else passes through. The two trace values of the vertex
// are not read here.
#include "VoSceneInterface.hlsli"

struct FSceneVertex
{
    float4 Position : POSITION0;
    float4 TexCoord : TEXCOORD0;
    float4 Diffuse : COLOR0;
    float4 Specular : COLOR1;
    float4 Over : COLOR2;
};

FSceneVarying main(FSceneVertex In)
{
    float4 Position = float4(In.Position.x * ScreenScale.x - 1.0, 1.0 - In.Position.y * ScreenScale.y,
                             In.Position.z, 1.0);
    // Dividing by w makes the rasteriser interpolate perspective-correctly; a w of 0 (only a
    // caller's) is drawn undivided.
    if (In.Position.w != 0.0)
        Position /= In.Position.w;
    FSceneVarying Out;
    Out.Position = Position;
    Out.TexCoord = In.TexCoord;
    Out.Diffuse = In.Diffuse;
    Out.Specular = In.Specular;
    Out.FogCoord = In.Position.z;
    Out.Over = In.Over;
    return Out;
}
