// The main fragment program: the shared body without traced shadows.
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_demote_to_helper_invocation : require
#include "VoMainShading.glsl"

void TraceBegin()
{
}

void TraceTexels(inout vec4 Texel, inout vec4 Texel1, inout vec4 Lit)
{
}

void TraceEnd(inout vec4 Color)
{
}
