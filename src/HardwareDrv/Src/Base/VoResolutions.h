// The resolutions a hardware device offers the user ("GetRes").
#pragma once

#include <cstdint>
#include <vector>

struct FResolution
{
    int32_t X, Y;

    bool operator==(const FResolution&) const = default;
};

// The fixed sizes that fit the desktop, without the desktop size itself (at most the last 15),
// then the desktop size.
std::vector<FResolution> OfferedResolutions(FResolution Desktop);
