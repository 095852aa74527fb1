// The present pass's pixel program: the finished frame, clamped to 0..1, raised to 1 / gamma.
cbuffer PresentConstants : register(b0)
{
    float InvGamma;
};

Texture2D Frame : register(t0);
SamplerState FrameSampler : register(s0);

float4 main(float4 Position : SV_Position, float2 TexCoord : TEXCOORD0) : SV_Target0
{
    float3 Color = saturate(Frame.Sample(FrameSampler, TexCoord).rgb);
    return float4(pow(Color, InvGamma), 1.0);
}
