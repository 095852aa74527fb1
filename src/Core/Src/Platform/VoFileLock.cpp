// Shared whole-file locks (flock), each held on a descriptor of its own that no child program
// inherits. Another process's hold shows as a refused exclusive lock. A lock belongs to the open
// file, so a second descriptor of this process would collide with this process's own hold: a
// held file is asked on its own descriptor, whose hold turns exclusive only when no other
// process shares it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "VoPlatform.h"

namespace
{
struct FHeldLock
{
    std::string Filename;
    int Descriptor;
};

std::vector<FHeldLock>& HeldLocks()
{
    static std::vector<FHeldLock> Locks;
    return Locks;
}

// This process's descriptor of the file, or -1.
int HeldDescriptor(const char* Filename)
{
    for (const FHeldLock& Lock : HeldLocks())
        if (Lock.Filename == Filename)
            return Lock.Descriptor;
    return -1;
}
} // namespace

UBOOL appHoldFileLock(const char* Filename)
{
    if (HeldDescriptor(Filename) >= 0)
        return 1;
    const int Descriptor = open(Filename, O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
        return 0;
    if (flock(Descriptor, LOCK_SH) != 0)
    {
        close(Descriptor);
        return 0;
    }
    HeldLocks().push_back({Filename, Descriptor});
    return 1;
}

UBOOL appIsFileLockedElsewhere(const char* Filename)
{
    const int Held = HeldDescriptor(Filename);
    if (Held >= 0)
    {
        const bool Alone = flock(Held, LOCK_EX | LOCK_NB) == 0;
        flock(Held, LOCK_SH);
        return !Alone;
    }
    const int Probe = open(Filename, O_RDONLY | O_CLOEXEC);
    if (Probe < 0)
        return 0;
    const bool Elsewhere = flock(Probe, LOCK_EX | LOCK_NB) != 0;
    close(Probe);
    return Elsewhere;
}

void appDropFileLock(const char* Filename)
{
    std::vector<FHeldLock>& Locks = HeldLocks();
    for (size_t i = 0; i < Locks.size(); i++)
    {
        if (Locks[i].Filename != Filename)
            continue;
        close(Locks[i].Descriptor);
        Locks.erase(Locks.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}
