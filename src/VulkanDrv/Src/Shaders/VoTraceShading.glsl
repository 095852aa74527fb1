// The pure functions of traced shading, shared by the traced fragment program and the test
// program that checks them against the CPU: a light's brightness and share at a point, the
// animated light effects, the turn tables, the per-pixel noise, a frame around a direction, an
// integer hash and the mask texel a hit reads.

// A light of the frame, as the device writes it (FTraceLight, 96 bytes).
struct TraceLight
{
    vec4 Location; // w the radius
    vec4 Color;
    vec4 Direction; // w 1 - cone / 256
    uint Effect;
    uint Ignore;
    uint Moves;
    float Phase;
    vec4 RoomLo; // w the soft shadows' radius
    vec4 RoomHi;
};

const float TRACE_PI = 3.14159265358979;
const float BYTE_TO_LIGHT = 2.0 / 255.0;

// x - y * trunc(x / y).
float CMod(float X, float Y)
{
    return X - Y * trunc(X / Y);
}

// Sine and cosine of an angle of 65536 units a turn.
float SinTab(float Angle)
{
    return sin(Angle * (2.0 * TRACE_PI / 65536.0));
}

float CosTab(float Angle)
{
    return cos(Angle * (2.0 * TRACE_PI / 65536.0));
}

// The animated effects' factor at V = P - the light's location.
float Animated(uint Effect, vec3 V, float Length2, float Phase)
{
    float Flat2 = V.x * V.x + V.y * V.y;
    float Yaw = Flat2 > 0.0 ? atan(V.x, V.y) : 0.0;
    float Pitch = Length2 > 0.0 ? atan(sqrt(Flat2), V.z) : 0.0;
    if (Effect == 4u)
    {
        float A = CMod(4.0 * Yaw + Phase, 8.0 * TRACE_PI);
        if (A < TRACE_PI || A > 3.0 * TRACE_PI)
            return 0.0;
        float S = 0.5 + 0.5 * cos(A);
        float D = 0.00006 * Flat2;
        return D < 1.0 ? S * D : S;
    }
    if (Effect == 18u)
    {
        float S = 0.5 + 0.5 * cos(6.0 * Yaw + Phase);
        float D = 0.0001 * Flat2;
        return D < 1.0 ? (1.0 - D) + S * D : S;
    }
    if (Effect == 5u || Effect == 6u)
    {
        float R = floor(sqrt(Length2));
        float Wave = Effect == 5u ? 1024.0 * R : 2048.0 * floor(R / 4.0);
        return 0.7 + 0.3 * SinTab(Wave - Phase);
    }
    if (Effect == 9u)
    {
        float R = floor(8.0 * sqrt(Length2));
        return (0.9 + 0.1 * SinTab(32.0 * R - Phase)) * (0.9 + 0.1 * CosTab(16.0 * R + Phase)) *
               (0.9 + 0.1 * SinTab(16.0 * floor(R / 2.0) - Phase));
    }
    if (Effect == 10u)
    {
        float S1 = 0.5 + 0.5 * cos(11.0 * Yaw + Phase);
        float S2 = 0.5 + 0.5 * cos(11.0 * Pitch + Phase);
        float S = S1 + S2 - S1 * S2;
        float D = 0.00005 * Flat2;
        return 1.0 - (D < 1.0 ? S * D : S);
    }
    if (Effect == 16u)
        return 0.5 + 0.5 * cos(11.0 * Pitch + Phase);
    return 1.0;
}

bool Unanimated(uint Effect)
{
    return Effect == 8u || Effect == 12u || Effect == 13u || Effect == 14u || Effect == 17u;
}

// The light map's brightness of the light at P with normal N, Source (of 255) at full.
float Illumination(TraceLight L, vec3 P, vec3 N, float Source)
{
    float R = 1.0 / max(L.Location.w, 1.0);
    vec3 D = P - L.Location.xyz;
    float S = D.x * D.x + D.y * D.y + D.z * D.z;
    float Brightness;
    if (L.Effect == 17u)
        Brightness = max(1.0 - (D.x * D.x + D.y * D.y) * R * R, 0.0) * Source;
    else
    {
        float I = S * R * R * 4093.0;
        if (I >= 4096.0)
            return 0.0;
        if (L.Effect == 13u)
            Brightness = (1.02 - sqrt(S) * R) * Source;
        else if (L.Effect == 14u)
        {
            float Q = sqrt(S) * R;
            Brightness = Q > 0.8 && Q < 1.0 ? (1.0 - 10.0 * abs(Q - 0.9)) * Source : 0.0;
        }
        else
        {
            float F = sqrt((I + 1.0) / 4096.0);
            vec3 Towards = L.Location.xyz - P;
            float Facing = Towards.x * N.x + Towards.y * N.y + Towards.z * N.z;
            Brightness = abs(Facing) * R * ((2.0 * F * F * F - 3.0 * F * F + 1.0) / F) * Source;
            if (L.Effect == 8u || L.Effect == 12u)
            {
                float V = D.x * L.Direction.x + D.y * L.Direction.y + D.z * L.Direction.z;
                float H = L.Direction.w;
                if (V <= 0.0 || V * V <= H * H * S)
                    return 0.0;
                float G = 1.0 / (1.0 - H);
                float K = G * V / sqrt(S) - G * H;
                Brightness *= K * K;
            }
        }
    }
    if (!Unanimated(L.Effect))
        Brightness *= Animated(L.Effect, D, S, L.Phase);
    return Brightness;
}

// The light's colour at P as light (x 2 / 255), each channel at most Top (of 255) before.
vec3 Share(TraceLight L, vec3 P, vec3 N, bool IsBaked, float Top)
{
    float B = clamp(Illumination(L, P, N, IsBaked ? 254.0 : 127.0), 0.0, 255.0);
    return min(L.Color.rgb * B, vec3(Top)) * BYTE_TO_LIGHT;
}

// A pseudo-random number in [0, 1) of the pixel, one sequence per salt.
float PixelNoise(vec2 Pixel, float Salt)
{
    vec2 P = floor(Pixel) + 5.588238 * Salt;
    return fract(52.982918 * fract(P.x * 0.06711056 + P.y * 0.00583715));
}

// Two unit directions across N.
void Across(vec3 N, out vec3 U, out vec3 V)
{
    vec3 Up = abs(N.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    U = normalize(cross(Up, N));
    V = cross(N, U);
}

float Hash(uint X)
{
    X ^= X >> 16;
    X *= 0x7FEB352Du;
    X ^= X >> 15;
    X *= 0x846CA68Bu;
    X ^= X >> 16;
    return float(X & 0xFFFFu) / 65535.0;
}

// The bit of the mask texel at barycentrics (u, v) of a triangle with these texture coordinates.
uint MaskBitOf(vec2 UV0, vec2 UV1, vec2 UV2, vec2 Barycentrics, uvec2 Size)
{
    vec2 UV = UV0 * (1.0 - Barycentrics.x - Barycentrics.y) + UV1 * Barycentrics.x + UV2 * Barycentrics.y;
    uvec2 Texel = min(uvec2(floor(fract(UV) * vec2(Size))), Size - uvec2(1u));
    return Texel.y * Size.x + Texel.x;
}
