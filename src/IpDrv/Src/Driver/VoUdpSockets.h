// What the UDP driver and its connections share: the platform's socket address records.
#pragma once

#include <netinet/in.h>

#include "VoSocketLayer.h"

sockaddr_in ToPlatformAddress(const FSocketAddress& Address);
FSocketAddress FromPlatformAddress(const sockaddr_in& Address);
