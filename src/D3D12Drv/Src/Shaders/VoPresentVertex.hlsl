// The present pass's vertex program: three vertices, no vertex buffer, one triangle that
// covers the target; texture coordinates (0, 0), (2, 0) and (0, 2).
struct FPresentVarying
{
    float4 Position : SV_Position;
    float2 TexCoord : TEXCOORD0;
};

FPresentVarying main(uint Index : SV_VertexID)
{
    float U = 2.0 * float(Index & 1u);
    float V = float(Index & 2u);
    FPresentVarying Out;
    Out.Position = float4(2.0 * U - 1.0, 1.0 - 2.0 * V, 0.0, 1.0);
    Out.TexCoord = float2(U, V);
    return Out;
}
