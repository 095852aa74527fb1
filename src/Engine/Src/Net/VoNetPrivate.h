// What the network layer's sources share: the protocol version of the login lines, the heap
// copies of bunches the channels keep, and the order check of their lists.
#pragma once

#include <new>

#include "VoBunch.h"
#include "VoOutputDevice.h"

// The version both sides of a login speak.
inline constexpr int32_t NET_PROTOCOL_VERSION = 338;

// A heap copy of a bunch under an allocation tag; it owns its own byte buffer.
template<class TBunch> TBunch* NewBunchCopy(const TBunch& Bunch, const char* Tag)
{
    return ::new (appMalloc(sizeof(TBunch), Tag)) TBunch(Bunch);
}

template<class TBunch> void DeleteBunchCopy(TBunch* Bunch)
{
    Bunch->~TBunch();
    appFree(Bunch);
}

// A channel's lists ascend strictly by sequence.
template<class TBunch> void CheckQueueOrder(const TBunch* Head)
{
    for (const TBunch* In = Head; In && In->Next; In = In->Next)
        check(In->Next->ChSequence>In->ChSequence);
}
