// The main pixel program: texturing, the light above full brightness rolled off into the
// headroom, vertex fog, the alpha test and distance fog, as the state's flags ask.
#include "VoSceneInterface.hlsli"

Texture2D Texture0 : register(t0);
SamplerState Sampler0 : register(s0);
Texture2D Texture1 : register(t1);
SamplerState Sampler1 : register(s1);

// The alpha test keeps alphas above 127/255. Drivers turn an 8-bit 127 into a float a hair to
// either side of 127/255, so the test draws its line at the midpoint of the 8-bit steps 127 and
// 128: 127.5/255, which is 0.5.
static const float ALPHA_TEST_MIDPOINT = 0.5;
static const float SMALLEST_ROOM = 1.0 / 1024.0;

bool Has(uint Bit)
{
    return (Flags & Bit) != 0u;
}

// The share of a light that reaches up to full brightness, per channel.
float3 UpToFull(float3 Light)
{
    return min(Light, 1.0) / max(Light, SMALLEST_ROOM);
}

// What lies above Base in Color, compressed smoothly into the room left below 1.
float3 RollOff(float3 Base, float3 Color)
{
    float3 Room = max(1.0 - Base, SMALLEST_ROOM);
    return Base + Room * (1.0 - exp(-max(Color - Base, 0.0) / Room));
}

float4 main(FSceneVarying In) : SV_Target0
{
    bool PastFull = (Has(FLAG_STAGE1_HALF_SCALE) || Has(FLAG_OVERBRIGHT)) && !Has(FLAG_DETAIL_PASS);
    float4 Lit = In.Diffuse;
    if (PastFull && Has(FLAG_OVERBRIGHT))
        Lit.rgb += In.Over.rgb;
    float3 Light1 = 1.0;
    float4 Color = Lit;
    if (Has(FLAG_TEXTURED))
    {
        float4 Texel = Texture0.Sample(Sampler0, In.TexCoord.xy);
        if (Has(FLAG_STAGE0_HALF_SCALE))
            Texel.rgb *= 2.0;
        float4 Texel1 = 1.0;
        if (Has(FLAG_SECOND_STAGE))
        {
            Texel1 = Texture1.Sample(Sampler1, In.TexCoord.zw);
            if (Has(FLAG_STAGE1_HALF_SCALE))
                Texel1.rgb *= 2.0;
        }
        if (Has(FLAG_DETAIL_PASS))
            Color = float4(lerp(Lit.rgb, Texel.rgb, Lit.a), Texel.a * Lit.a);
        else
            Color = Texel * Lit;
        if (Has(FLAG_SECOND_STAGE))
            Color.rgb *= Texel1.rgb;
        if (Has(FLAG_STAGE1_HALF_SCALE))
            Light1 = Texel1.rgb;
    }
    if (PastFull)
    {
        float3 Base = Color.rgb * UpToFull(Lit.rgb) * UpToFull(Light1);
        Color.rgb = RollOff(Base, Color.rgb);
    }
    if (Has(FLAG_VERTEX_FOG))
        Color.rgb = min(Color.rgb + In.Specular.rgb, 1.0);
    if (Has(FLAG_ALPHA_TEST) && Color.a < ALPHA_TEST_MIDPOINT)
        discard;
    if (Has(FLAG_DISTANCE_FOG))
    {
        float Share = saturate((FogEnd - In.FogCoord) * FogScale);
        Color.rgb = lerp(FogColor.rgb, Color.rgb, Share);
    }
    return Color;
}
