// Message boxes, shown through SDL3 without a parent window.
//
// Every box is first logged under Warning as "Message box: title: text". Where no box can
// be shown (no display) the failure is logged too and the call returns at once, so a
// headless process never waits on one.
#pragma once

#include "CoreTypes.h"

// Type 1 is an error box and any other but 2 an information box; both return 1. Type 2 asks
// a question with the buttons Yes (Return) and No (Escape) and returns 1 only when the box
// was shown and Yes was chosen.
UBOOL appMessageBox(int32_t Type, const char* Title, const char* Text);
