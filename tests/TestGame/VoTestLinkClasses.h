// Package TestGame: a TCP link and a UDP link of the internet-link package whose events record
// what they receive in GTestEvents (the received bytes of ReceivedBinary in its parameter Data).
// Kept apart from the package's other lists so that only what uses the links sees IpDrv.
#pragma once

#include "VoIpDrvClasses.h"
#include "VoTestRecorderClasses.h"

VO_DECLARE_PLAIN_CLASS(ARecordingTcpLink, ATcpLink)
VO_DECLARE_PLAIN_CLASS(ARecordingUdpLink, AUdpLink)

// The classes, as VO_TESTGAME_CLASSES lists them.
#define VO_TESTGAME_LINK_CLASSES(C)                                                                            \
    C(ARecordingTcpLink, ATcpLink, 0, UObject, System, Default)                                                \
    C(ARecordingUdpLink, AUdpLink, 0, UObject, System, Default)

// Their recorded events: E(Arg, Class, Event, Parms), Arg passed through.
#define VO_RECORDED_LINK_EVENTS(E, Arg)                                                                        \
    E(Arg, ARecordingTcpLink, Accepted, FNoEventParms)                                                         \
    E(Arg, ARecordingTcpLink, Opened, FNoEventParms)                                                           \
    E(Arg, ARecordingTcpLink, Closed, FNoEventParms)                                                           \
    E(Arg, ARecordingTcpLink, ReceivedText, FTcpReceivedTextParms)                                             \
    E(Arg, ARecordingTcpLink, ReceivedLine, FTcpReceivedTextParms)                                             \
    E(Arg, ARecordingTcpLink, ReceivedBinary, FTcpReceivedBinaryParms)                                         \
    E(Arg, ARecordingUdpLink, ReceivedText, FUdpReceivedTextParms)                                             \
    E(Arg, ARecordingUdpLink, ReceivedLine, FUdpReceivedTextParms)                                             \
    E(Arg, ARecordingUdpLink, ReceivedBinary, FUdpReceivedBinaryParms)

// Their script functions, as VO_TESTGAME_FUNCTIONS lists them.
#define VO_TESTGAME_LINK_FUNCTIONS(F) VO_RECORDED_LINK_EVENTS(VO_RECORDING_FUNCTION_ENTRY, F)
