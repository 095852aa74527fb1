// The answer to a server's login challenge: the client sends it as "RESPONSE=" in its "LOGIN"
// line, and the server recomputes it to compare. Both peers use this one function, so its
// constants are part of the protocol and never change.
#pragma once

#include <cstdint>

int32_t ChallengeResponse(int32_t Challenge);
