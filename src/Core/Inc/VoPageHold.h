// Page holds: an allocator that hands pages back to the system may also honour holds.
//
// While a hold is open (holds nest), such an allocator hands no pages back: a package load
// frees and takes memory in bursts, and a page handed back in the middle of it is faulted in
// again moments later. Closing the last hold hands back what the allocator's own limits no
// longer keep. The load bracket opens one on GMalloc when GMalloc is such an allocator.
//
// Such an allocator may also keep pages for a recent peak of use and tell recency by its own
// events: a program gone quiet after a peak (a server whose players all left) makes none and
// would keep the peak's pages for good. The object subsystem's tick therefore tells it every
// few seconds that time has passed (EndEpoch); within a hold such a call changes nothing.
#pragma once

class FPageHold
{
public:
    virtual void BeginPageHold() = 0;
    virtual void EndPageHold() = 0;
    // Some seconds of the program's time have passed since the last call.
    virtual void EndEpoch() {}

protected:
    ~FPageHold() = default;
};
