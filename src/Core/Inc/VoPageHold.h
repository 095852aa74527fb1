// Page holds: an allocator that hands pages back to the system may also honour holds.
//
// While a hold is open (holds nest), such an allocator hands no pages back: a package load
// frees and takes memory in bursts, and a page handed back in the middle of it is faulted in
// again moments later. Closing the last hold hands back what the allocator's own limits no
// longer keep. The load bracket opens one on GMalloc when GMalloc is such an allocator.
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
