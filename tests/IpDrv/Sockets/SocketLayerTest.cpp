// The socket layer: error names and the errno table, address texts, the one start-up, and
// lookups on their threads (from /etc/hosts: no name server is asked).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "../IpDrvTestSupport.h"

TEST(SocketLayer, ErrorNamesAreTheWindowsSocketNames)
{
    // A positive code is looked up as it is; a number without a name, such as 10003 in a gap of
    // the table or -2, gives WSA_Unknown.
    EXPECT_STREQ(FSocketLayer::ErrorName(10035), "WSAEWOULDBLOCK");
    EXPECT_STREQ(FSocketLayer::ErrorName(10003), "WSA_Unknown");
    EXPECT_STREQ(FSocketLayer::ErrorName(-2), "WSA_Unknown");
    EXPECT_STREQ(FSocketLayer::ErrorName(0), "WSANO_ERROR");
    EXPECT_STREQ(FSocketLayer::ErrorName(11001), "WSAHOST_NOT_FOUND");
    // Code -1 stands for the current errno, and a call without an argument reads errno as well, so
    // errno is set right before each call.
    errno = EADDRINUSE;
    EXPECT_STREQ(FSocketLayer::ErrorName(-1), "WSAEADDRINUSE");
    errno = 0;
    EXPECT_STREQ(FSocketLayer::ErrorName(), "WSANO_ERROR");
}

TEST(SocketLayer, EveryErrnoOfASocketCallHasItsCode)
{
    // EINPROGRESS shares a name with EAGAIN because a non-blocking connect under way is reported
    // by Windows as WSAEWOULDBLOCK. The last row, ENOENT, is an errno outside the table and must
    // end as the unknown name.
    const struct
    {
        int Errno;
        const char* Name;
    } Cases[] = {
        {EINTR, "WSAEINTR"},           {EBADF, "WSAEBADF"},
        {EACCES, "WSAEACCES"},         {EFAULT, "WSAEFAULT"},
        {EINVAL, "WSAEINVAL"},         {EMFILE, "WSAEMFILE"},
        {EAGAIN, "WSAEWOULDBLOCK"},    {EWOULDBLOCK, "WSAEWOULDBLOCK"},
        {EINPROGRESS, "WSAEWOULDBLOCK"}, {EALREADY, "WSAEALREADY"},
        {ENOTSOCK, "WSAENOTSOCK"},     {EDESTADDRREQ, "WSAEDESTADDRREQ"},
        {EMSGSIZE, "WSAEMSGSIZE"},     {EPROTOTYPE, "WSAEPROTOTYPE"},
        {ENOPROTOOPT, "WSAENOPROTOOPT"}, {EPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
        {ESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"}, {EOPNOTSUPP, "WSAEOPNOTSUPP"},
        {EPFNOSUPPORT, "WSAEPFNOSUPPORT"}, {EAFNOSUPPORT, "WSAEAFNOSUPPORT"},
        {EADDRINUSE, "WSAEADDRINUSE"}, {EADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
        {ENETDOWN, "WSAENETDOWN"},     {ENETUNREACH, "WSAENETUNREACH"},
        {ENETRESET, "WSAENETRESET"},   {ECONNABORTED, "WSAECONNABORTED"},
        {ECONNRESET, "WSAECONNRESET"}, {ENOBUFS, "WSAENOBUFS"},
        {EISCONN, "WSAEISCONN"},       {ENOTCONN, "WSAENOTCONN"},
        {ESHUTDOWN, "WSAESHUTDOWN"},   {ETOOMANYREFS, "WSAETOOMANYREFS"},
        {ETIMEDOUT, "WSAETIMEDOUT"},   {ECONNREFUSED, "WSAECONNREFUSED"},
        {ELOOP, "WSAELOOP"},           {ENAMETOOLONG, "WSAENAMETOOLONG"},
        {EHOSTDOWN, "WSAEHOSTDOWN"},   {EHOSTUNREACH, "WSAEHOSTUNREACH"},
        {ENOTEMPTY, "WSAENOTEMPTY"},   {EUSERS, "WSAEUSERS"},
        {EDQUOT, "WSAEDQUOT"},         {ESTALE, "WSAESTALE"},
        {EREMOTE, "WSAEREMOTE"},       {ENOENT, "WSA_Unknown"},
    };
    // Each row passes through both steps, errno to code and code to name, so a gap in either shows
    // up here. The errno is printed to tell which row failed.
    for (const auto& Case : Cases)
        EXPECT_STREQ(FSocketLayer::ErrorName(FSocketLayer::CodeOfErrno(Case.Errno)), Case.Name) << Case.Errno;
}

TEST(SocketLayer, AddressTextAddsThePortWhenThereIsOne)
{
    // The address is passed in network byte order but the port in host order; port 0 means there
    // is none, and the colon is left out with it.
    const uint32_t Loopback = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(std::string(*FSocketLayer::AddressText(Loopback, 0)), "127.0.0.1");
    EXPECT_EQ(std::string(*FSocketLayer::AddressText(Loopback, 7777)), "127.0.0.1:7777");
}

TEST(SocketLayer, AddressesAreEqualInAddressPortAndFamily)
{
    FSocketAddress A;
    A.Family = AF_INET;
    A.SetPort(7777);
    FSocketLayer::SetAddressBytes(A, 127, 0, 0, 1);
    // B is made a copy of A again before each change, so each comparison differs in exactly one
    // field.
    FSocketAddress B = A;
    EXPECT_TRUE(FSocketLayer::AddressesEqual(A, B));
    B.SetPort(7778);
    EXPECT_FALSE(FSocketLayer::AddressesEqual(A, B));
    B = A;
    // The 1 is added before htonl to give 127.0.0.2. Added afterwards on a little-endian machine,
    // it would change the first byte and give 128.0.0.1.
    FSocketLayer::SetAddress(B, htonl(INADDR_LOOPBACK + 1));
    EXPECT_FALSE(FSocketLayer::AddressesEqual(A, B));
    B = A;
    B.Family = 0;
    EXPECT_FALSE(FSocketLayer::AddressesEqual(A, B));
}

TEST(SocketLayer, AFailedStartUpIsFinalAndTellsItsTextOnce)
{
    // The outcome of the first Init holds for the whole process, so a forced failure here would
    // also fail later tests that shared it.
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        FSocketLayer::StartupFailureForTest = 10091;
        FString Error;
        EXPECT_FALSE(FSocketLayer::Init(Error));
        EXPECT_EQ(std::string(*Error), "WSAStartup failed (WSASYSNOTREADY)");
        // Even with the cause removed the second Init fails, since the first result is kept and
        // start-up is not tried again.
        FSocketLayer::StartupFailureForTest = 0;
        // Filled beforehand, so the test can tell a text left alone from one that was cleared.
        FString Again("untouched");
        EXPECT_FALSE(FSocketLayer::Init(Again));
        EXPECT_EQ(std::string(*Again), "untouched");
    });
}

TEST(SocketLayer, AStartUpLogsTheVersionAndLimitsOnce)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        FString Error;
        EXPECT_TRUE(FSocketLayer::Init(Error));
        EXPECT_TRUE(FSocketLayer::Init(Error));
        int32_t Versions = 0;
        // Adds 1 for each line that has both parts; the socket limit between them is not compared.
        // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of
        // UDP header.
        for (const std::string& Line : Run.Log.Texts)
            Versions += Line.rfind("WinSock: version 2.2 (2.2), MaxSocks=", 0) == 0 && Line.find(", MaxUdp=65507") != std::string::npos;
        EXPECT_EQ(Versions, 1);
        EXPECT_TRUE(Error.Len() == 0);
    });
}

TEST(SocketLayer, LocalhostResolvesOnTheWorkerThread)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        auto* Info = new FResolveInfo("localhost");
        EXPECT_TRUE(Run.Logged("Resolving localhost..."));
        // The worker thread writes into Info until IsDone, so it may be deleted only after this
        // wait. On a timeout the assertion leaves the lambda without deleting it.
        ASSERT_TRUE(WaitFor([&] { return Info->IsDone(); })) << "no answer for localhost from /etc/hosts";
        EXPECT_EQ(Info->Addr, htonl(INADDR_LOOPBACK));
        EXPECT_STREQ(Info->ErrorText, "");
        delete Info;
    });
}

TEST(SocketLayer, ALongNameIsCutAndFailsWithoutAQuery)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        const std::string Long(300, 'a');
        auto* Info = new FResolveInfo(Long.c_str());
        ASSERT_TRUE(WaitFor([&] { return Info->IsDone(); }));
        EXPECT_EQ(std::string(Info->HostName), Long.substr(0, 255));
        // Both texts hold at most 255 characters. The words before the name take 16 of them, which
        // leaves room for 239 of the 300 letters.
        EXPECT_EQ(std::string(Info->ErrorText), ("Can't find host " + Long).substr(0, 255));
        EXPECT_EQ(Info->Addr, 0u);
        delete Info;
        uint32_t Addr = 0;
        // A DNS label may have at most 63 characters, so one of 64 fails although the whole name
        // is short. An empty name fails too.
        EXPECT_FALSE(FSocketLayer::LookUpHost((std::string(64, 'b') + ".test").c_str(), Addr));
        EXPECT_FALSE(FSocketLayer::LookUpHost("", Addr));
    });
}

// A record given up while its thread runs is freed only once the thread is done with it.
TEST(SocketLayer, OrphanedLookupsAreFreedOnceDone)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        // Orphan takes over the record, so the test keeps no pointer and deletes nothing.
        for (int32_t i = 0; i < 4; i++)
            FSocketLayer::Orphan(new FResolveInfo("localhost"));
        // A lookup may still be running at the first call, so the call is repeated until it
        // returns 0.
        EXPECT_TRUE(WaitFor([] { return FSocketLayer::FreeFinishedOrphans() == 0; }));
    });
}
