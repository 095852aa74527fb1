// The look-up tables and the random source that every procedural texture of the process
// shares: built once by the first texture constructed, never rebuilt, so the random sequence
// each texture sees depends on the order in which the textures are computed.
#pragma once

#include <cstdint>

struct FFractalTables
{
    uint8_t SinTab[256];        // a sine wave from 0 to 255, 127 at 0, 255 at 64, 0 at 192
    int8_t SinTabSigned[256];   // SinTab less 128
    uint8_t SinTabBright[256];  // SinTab plus 32, held to 255
    uint8_t RandTab[512];       // appRand's low bytes, stirred by every draw (the first 256)
    uint32_t RandPosition;
    bool Built;
};
extern FFractalTables GFractal;

// Builds the tables from the Core's random source; a second call leaves them as they are.
void InitFractalTables();
// Builds them whatever they hold (the tests' fixed-seed start).
void BuildFractalTables();
// One draw of the shared random source.
uint8_t FractalRand();
