// Package TestGame: the replicated class of the network tests, kept apart from the package's
// other lists as the links' are (VoTestLinkClasses.h).
#pragma once

#include "VoTestGameClasses.h"

class ATestReplica;

// A replicated actor of the network tests. Its simulated state "Replicating" calls Exchange once
// a tick, on the server and on a client's copy alike. The server's counts Sent up (replicated
// while Role is authority), takes the first network player's pawn as its owner and every
// TEST_REPLICA_CALL_TICKS ticks calls ToClient(Sent). A client's copy logs its roles and whether
// its connection is open with the player's pawn whenever that changes ("TestReplica roles: Role
// 2 RemoteRole 4, joined as TestPawn1") and calls ToServer(Sent) for each new multiple of
// TEST_REPLICA_CALL_TICKS that arrives in Sent. ToClient (sent while Role is authority) and
// ToServer (while Role is below authority) are replicated simulated natives that log what
// reached them ("TestReplica ToClient 30 (Role 2)").
inline constexpr int32_t TEST_REPLICA_CALL_TICKS = 30;
#define VO_PROPERTIES_ATestReplica(V, B, BOOLS)                                                                \
    V(Int, _, Sent, 1, 0, N) /* replicated */                                                                  \
    V(Int, _, Answered, 1, 0, N) /* the last Sent a client's copy answered */                                  \
    V(Int, _, LoggedView, 1, 0, N) /* the roles and the join as last logged, 0 before */

class ATestReplica : public AActor
{
    DECLARE_CLASS(ATestReplica, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestReplica)
};
VO_CLASS_SCHEMA(ATestReplica)

// The parameters of ToClient and ToServer.
struct FTestReplicaCallParms
{
#define VO_PROPERTIES_FTestReplicaCallParms(V, B, BOOLS) V(Int, _, Count, 1, CPF_Parm, N)
    VO_PROPERTIES_FTestReplicaCallParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTestReplicaCallParms)

// The remote calls: replicated reliably, and run by a client's simulated copy.
inline constexpr uint32_t TEST_REPLICA_CALL_FLAGS = FUNC_Native | FUNC_Simulated | FUNC_Net | FUNC_NetReliable;

// The classes, as VO_TESTGAME_CLASSES lists them.
#define VO_TESTGAME_NET_CLASSES(C) C(ATestReplica, AActor, 0, UObject, System, Default)

// Their script functions, as VO_TESTGAME_FUNCTIONS lists them.
#define VO_TESTGAME_NET_FUNCTIONS(F)                                                                           \
    F(ATestReplica, Exchange, 0, FUNC_Native | FUNC_Simulated, FNoEventParms)                                  \
    F(ATestReplica, ToClient, 0, TEST_REPLICA_CALL_FLAGS, FTestReplicaCallParms)                               \
    F(ATestReplica, ToServer, 0, TEST_REPLICA_CALL_FLAGS, FTestReplicaCallParms)
