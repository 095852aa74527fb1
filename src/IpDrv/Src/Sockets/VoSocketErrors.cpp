// Socket error codes: errno values translated to the Windows-socket codes the game's texts and
// script know, and the codes' symbolic names.
#include <cerrno>
#include <cstring>

#include "VoSocketLayer.h"

namespace
{
// X(Name, Code): every Windows-socket code the layer names.
#define VO_SOCKET_ERROR_NAMES(X)                                                                                 \
    X(WSAEINTR, 10004) X(WSAEBADF, 10009) X(WSAEACCES, 10013) X(WSAEFAULT, 10014) X(WSAEINVAL, 10022)            \
    X(WSAEMFILE, 10024) X(WSAEWOULDBLOCK, 10035) X(WSAEINPROGRESS, 10036) X(WSAEALREADY, 10037)                  \
    X(WSAENOTSOCK, 10038) X(WSAEDESTADDRREQ, 10039) X(WSAEMSGSIZE, 10040) X(WSAEPROTOTYPE, 10041)                \
    X(WSAENOPROTOOPT, 10042) X(WSAEPROTONOSUPPORT, 10043) X(WSAESOCKTNOSUPPORT, 10044)                           \
    X(WSAEOPNOTSUPP, 10045) X(WSAEPFNOSUPPORT, 10046) X(WSAEAFNOSUPPORT, 10047) X(WSAEADDRINUSE, 10048)         \
    X(WSAEADDRNOTAVAIL, 10049) X(WSAENETDOWN, 10050) X(WSAENETUNREACH, 10051) X(WSAENETRESET, 10052)            \
    X(WSAECONNABORTED, 10053) X(WSAECONNRESET, 10054) X(WSAENOBUFS, 10055) X(WSAEISCONN, 10056)                 \
    X(WSAENOTCONN, 10057) X(WSAESHUTDOWN, 10058) X(WSAETOOMANYREFS, 10059) X(WSAETIMEDOUT, 10060)               \
    X(WSAECONNREFUSED, 10061) X(WSAELOOP, 10062) X(WSAENAMETOOLONG, 10063) X(WSAEHOSTDOWN, 10064)               \
    X(WSAEHOSTUNREACH, 10065) X(WSAENOTEMPTY, 10066) X(WSAEPROCLIM, 10067) X(WSAEUSERS, 10068)                  \
    X(WSAEDQUOT, 10069) X(WSAESTALE, 10070) X(WSAEREMOTE, 10071) X(WSAEDISCON, 10101)                           \
    X(WSASYSNOTREADY, 10091) X(WSAVERNOTSUPPORTED, 10092) X(WSANOTINITIALISED, 10093)                           \
    X(WSAHOST_NOT_FOUND, 11001) X(WSATRY_AGAIN, 11002) X(WSANO_RECOVERY, 11003) X(WSANO_DATA, 11004)

// One row of the name table. Name points at a string literal, so what ErrorName returns lives as
// long as the program and is not freed.
struct FErrorName
{
    int32_t Code;
    const char* Name;
};
// Makes a row from each X(Name, Code) of the list and takes the text from the identifier's
// spelling: X(WSAEINTR, 10004) becomes {10004, "WSAEINTR"}. A code added to the list is named
// without a second edit.
#define VO_SOCKET_ERROR_NAME_ENTRY(Name, Code) FErrorName{Code, #Name},
constexpr FErrorName ERROR_NAMES[] = {VO_SOCKET_ERROR_NAMES(VO_SOCKET_ERROR_NAME_ENTRY)};

// One row of the translation table, which CodeOfErrno searches by Errno and ErrorMeaning by Code.
// The first match wins in both directions, so row order matters where several errno values share a
// code.
struct FErrnoCode
{
    int32_t Errno;
    int32_t Code;
};
// A non-blocking call that would wait (EAGAIN, EWOULDBLOCK) and a connect under way
// (EINPROGRESS) are all "would block", as a non-blocking Windows socket reports them.
constexpr FErrnoCode ERRNO_CODES[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},          {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},          {EAGAIN, 10035},          {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10035},  {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},     {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},        {ENETUNREACH, 10051},
    {ENETRESET, 10052},    {ECONNABORTED, 10053},    {ECONNRESET, 10054},      {ENOBUFS, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},        {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},       {ESTALE, 10070},          {EREMOTE, 10071},
};
} // namespace

// Translates by linear search: ECONNREFUSED gives 10061.
int32_t FSocketLayer::CodeOfErrno(int32_t Errno)
{
    if (Errno == 0)
        return 0;
    // EAGAIN and EWOULDBLOCK may be the same number; the second row is then never reached, which
    // is harmless as both give 10035.
    for (const FErrnoCode& Entry : ERRNO_CODES)
    {
        if (Entry.Errno == Errno)
            return Entry.Code;
    }
    return Errno; // no socket code: named "WSA_Unknown"
}

// Goes back from a code to an errno value and returns the system's text for it. 10035 has three
// rows and takes the text of EAGAIN, the first. Codes without a row, such as 11001, give an empty
// string, never null.
const char* FSocketLayer::ErrorMeaning(int32_t Code)
{
    for (const FErrnoCode& Entry : ERRNO_CODES)
    {
        // The text belongs to the C library and a later strerror call may overwrite it, so copy it
        // to keep it.
        if (Entry.Code == Code && Code != 0)
            return std::strerror(Entry.Errno);
    }
    return "";
}

// Call this straight after the failing call: any library call in between may change errno.
int32_t FSocketLayer::LastError()
{
    return CodeOfErrno(errno);
}

const char* FSocketLayer::ErrorName(int32_t Code)
{
    // -1 asks for the last error. It is replaced before the test for 0, so an errno of 0 is named
    // "WSANO_ERROR".
    if (Code == -1)
        Code = LastError();
    if (Code == 0)
        return "WSANO_ERROR";
    // 10036 has a name here, yet CodeOfErrno never yields it, since EINPROGRESS becomes 10035.
    for (const FErrorName& Entry : ERROR_NAMES)
    {
        if (Entry.Code == Code)
            return Entry.Name;
    }
    return "WSA_Unknown";
}
