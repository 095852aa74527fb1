// The table that bends a read-back frame's colours as the present pass shows them.
#pragma once

#include <cstdint>

// Entry i = floor(255 x (i / 255)^(1 / Gamma) + 0.5), within 0..255.
void BuildGammaTable(float Gamma, uint8_t* Table);
