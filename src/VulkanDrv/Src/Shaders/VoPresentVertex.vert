// The present pass's vertex program: three vertices, no vertex buffer, one triangle that
// covers the target; texture coordinates (0, 0), (2, 0) and (0, 2).
#version 450

layout(location = 0) out vec2 TexCoord;

void main()
{
    TexCoord = vec2((gl_VertexIndex * 2) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(TexCoord * 2.0 - 1.0, 0.0, 1.0);
}
