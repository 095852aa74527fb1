// The present pass's fragment program: the finished frame raised to 1 / gamma. The scene image
// holds 8-bit values, so its samples need no clamping.
#version 450

layout(set = 0, binding = 0) uniform sampler2D Frame;

layout(push_constant) uniform PresentConstants
{
    float InvGamma;
} C;

layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 OutColor;

void main()
{
    OutColor = vec4(pow(texture(Frame, TexCoord).rgb, vec3(C.InvGamma)), 1.0);
}
