// Host-name lookups: the resolver's answer for IPv4, and the record whose lookup runs on a
// thread of its own, with the orphans whose owners went away while it ran.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "CoreGlobals.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoSocketLayer.h"

namespace
{
constexpr size_t MAX_HOST_NAME = 253;
constexpr size_t MAX_LABEL = 63;

// A name the resolver could never find: too long as a whole or in one label. Such a name
// needs no query (and a label over 63 characters cannot be put into one).
bool CanBeHostName(const char* HostName)
{
    const size_t Length = std::strlen(HostName);
    if (Length == 0 || Length > MAX_HOST_NAME)
        return false;
    size_t Label = 0;
    for (const char* Each = HostName; *Each; Each++)
    {
        Label = *Each == '.' ? 0 : Label + 1;
        if (Label > MAX_LABEL)
            return false;
    }
    return true;
}

// Records given up by their owners, until their threads are done. Main thread only.
std::vector<FResolveInfo*>& Orphans()
{
    static std::vector<FResolveInfo*> List;
    return List;
}
} // namespace

UBOOL FSocketLayer::LookUpHost(const char* HostName, uint32_t& AddrNetOrder)
{
    if (!CanBeHostName(HostName))
        return 0;
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    addrinfo* Found = nullptr;
    if (getaddrinfo(HostName, nullptr, &Hints, &Found) != 0 || !Found)
        return 0;
    sockaddr_in First{};
    std::memcpy(&First, Found->ai_addr, sizeof(First));
    freeaddrinfo(Found);
    AddrNetOrder = First.sin_addr.s_addr;
    return 1;
}

void FSocketLayer::Orphan(FResolveInfo* Info)
{
    if (Info)
        Orphans().push_back(Info);
    FreeFinishedOrphans();
}

int32_t FSocketLayer::FreeFinishedOrphans()
{
    std::vector<FResolveInfo*>& List = Orphans();
    for (size_t i = List.size(); i-- > 0;)
    {
        if (!List[i]->IsDone())
            continue;
        delete List[i];
        List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return static_cast<int32_t>(List.size());
}

void* FResolveInfo::operator new(size_t Size)
{
    return appMalloc(static_cast<uint32_t>(Size), "InternetLinkResolve");
}

void FResolveInfo::operator delete(void* Ptr)
{
    appFree(Ptr);
}

FResolveInfo::FResolveInfo(const char* InHostName)
{
    GLog->Logf("Resolving %s...", InHostName);
    std::snprintf(HostName, sizeof(HostName), "%s", InHostName);
    std::thread([this] { LookUp(); }).detach();
}

// The worker thread: after Done is set the record is its owner's, who may free it at once.
void FResolveInfo::LookUp()
{
    uint32_t Found = 0;
    if (FSocketLayer::LookUpHost(HostName, Found))
        Addr = Found;
    else if (std::snprintf(ErrorText, sizeof(ErrorText), "Can't find host %s", HostName) < 0)
        std::snprintf(ErrorText, sizeof(ErrorText), "Can't find host"); // a long name is cut with the text
    Done.store(1, std::memory_order_release);
}
