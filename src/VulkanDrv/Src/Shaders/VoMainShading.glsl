// The main fragment program's body, which the traced program shares: its inputs, texturing, the
// light above full brightness rolled off into the headroom, vertex fog, the alpha test and
// distance fog. The including program defines TraceBegin, TraceTexels (after the texels are read,
// before they are combined) and TraceEnd (the final colour).
#include "VoSceneInterface.glsl"

layout(set = 0, binding = 0) uniform sampler2D Texture0;
layout(set = 1, binding = 0) uniform sampler2D Texture1;

layout(location = 0) in vec4 TexCoord;
layout(location = 1) in vec4 Diffuse;
layout(location = 2) in vec4 Specular;
layout(location = 3) in float FogCoord;
layout(location = 4) in vec4 TraceShares;
layout(location = 5) in vec4 TraceShort;
layout(location = 6) in vec4 Over;

layout(location = 0) out vec4 OutColor;

// The alpha test keeps alphas above 127/255. Drivers turn an 8-bit 127 into a float a hair to
// either side of 127/255 (lavapipe multiplies by 1/255 and lands above it), so the test draws
// its line at the midpoint of the 8-bit steps 127 and 128: 127.5/255, which is 0.5.
const float ALPHA_TEST_MIDPOINT = 0.5;
const float SMALLEST_ROOM = 1.0 / 1024.0;

bool Has(uint Bit)
{
    return (C.Flags & Bit) != 0u;
}

// The share of a light that reaches up to full brightness, per channel.
vec3 UpToFull(vec3 Light)
{
    return min(Light, vec3(1.0)) / max(Light, vec3(SMALLEST_ROOM));
}

// What lies above Base in Color, compressed smoothly into the room left below 1.
vec3 RollOff(vec3 Base, vec3 Color)
{
    vec3 Room = max(vec3(1.0) - Base, vec3(SMALLEST_ROOM));
    return Base + Room * (vec3(1.0) - exp(-max(Color - Base, vec3(0.0)) / Room));
}

void TraceBegin();
void TraceTexels(inout vec4 Texel, inout vec4 Texel1, inout vec4 Lit);
void TraceEnd(inout vec4 Color);

void main()
{
    bool PastFull = (Has(FLAG_STAGE1_HALF_SCALE) || Has(FLAG_OVERBRIGHT)) && !Has(FLAG_DETAIL_PASS);
    vec4 Lit = Diffuse;
    if (PastFull && Has(FLAG_OVERBRIGHT))
        Lit.rgb += Over.rgb;
    vec3 Light1 = vec3(1.0);
    vec4 Color = Lit;
    if (Has(FLAG_TEXTURED))
    {
        TraceBegin();
        vec4 Texel = texture(Texture0, TexCoord.xy);
        if (Has(FLAG_STAGE0_HALF_SCALE))
            Texel.rgb *= 2.0;
        vec4 Texel1 = vec4(1.0);
        if (Has(FLAG_SECOND_STAGE))
        {
            Texel1 = texture(Texture1, TexCoord.zw);
            if (Has(FLAG_STAGE1_HALF_SCALE))
                Texel1.rgb *= 2.0;
        }
        TraceTexels(Texel, Texel1, Lit);
        if (Has(FLAG_DETAIL_PASS))
            Color = vec4(mix(Lit.rgb, Texel.rgb, Lit.a), Texel.a * Lit.a);
        else
            Color = Texel * Lit;
        if (Has(FLAG_SECOND_STAGE))
            Color.rgb *= Texel1.rgb;
        if (Has(FLAG_STAGE1_HALF_SCALE))
            Light1 = Texel1.rgb;
    }
    if (PastFull)
    {
        vec3 Base = Color.rgb * UpToFull(Lit.rgb) * UpToFull(Light1);
        Color.rgb = RollOff(Base, Color.rgb);
    }
    if (Has(FLAG_VERTEX_FOG))
        Color.rgb = min(Color.rgb + Specular.rgb, vec3(1.0));
    // A demoted invocation writes nothing but still serves its neighbours' derivatives.
    if (Has(FLAG_ALPHA_TEST) && Color.a < ALPHA_TEST_MIDPOINT)
        demote;
    if (Has(FLAG_DISTANCE_FOG))
    {
        float Share = clamp((C.FogEnd - FogCoord) * C.FogScale, 0.0, 1.0);
        Color.rgb = mix(C.FogColor.rgb, Color.rgb, Share);
    }
    TraceEnd(Color);
    OutColor = Color;
}
