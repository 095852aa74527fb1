// What the network layer's sources share: the protocol version of the login lines, the heap
// copies of bunches the channels keep, and the order check of their lists.
#pragma once

#include <new>

#include "VoBunch.h"
#include "VoOutputDevice.h"

class UNetConnection;
struct FPackageInfo;

// The version both sides of a login speak.
inline constexpr int32_t NET_PROTOCOL_VERSION = 338;

// What a pawn shows when a client (or a demo's viewer) takes it over: the player's usual view
// flags and the dynamically lit map.
inline constexpr int32_t LOCAL_PLAYER_SHOW_FLAGS = 0x1C80C;
inline constexpr int32_t LOCAL_PLAYER_REND_MAP = 5;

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

// A channel's sent list ascends strictly by sequence; its queue of early bunches at least
// does not descend (the bunches that claim one sequence wait side by side).
template<class TBunch> void CheckQueueOrder(const TBunch* Head)
{
    for (const TBunch* In = Head; In && In->Next; In = In->Next)
        check(In->Next->ChSequence>In->ChSequence);
}

template<class TBunch> void CheckEarlyQueueOrder(const TBunch* Head)
{
    for (const TBunch* In = Head; In && In->Next; In = In->Next)
        check(In->Next->ChSequence>=In->ChSequence);
}

// The lines of a login that a server sends and a demo replays (VoPendingLogin.cpp).
// Whether the package of a record is here: its file by name and GUID, or compiled in.
bool HasPackage(const FPackageInfo& Info);
// One "USES" line: a package record added to the connection's map; else why the line is refused
// (the list is full, or the package's name is not a plain file name).
FString AddUsedPackage(UNetConnection* Connection, const char* Text);
// The map a welcome names in "LEVEL=" becomes Map; why not when it is no plain file name.
FString ReadWelcomeLevel(const char* Text, FString& Map);

// The version a HELLO line and this server agree on; 0 when the client must upgrade.
int32_t AgreedVersion(const char* HelloText);
// The answer to a HELLO: CHALLENGE with the agreed version and the challenge, or, for version 0,
// UPGRADE to the version this server speaks.
FString GreetingReply(int32_t Version, int32_t Challenge);
