// The Engine package's network layer: channels, connections, net and demo drivers, pending
// levels and the level package map. The network subsystem gives them their property lists
// and behaviour.
#pragma once

#include "VoClassSchema.h"
#include "VoClientClasses.h"
#include "VoEngineClasses.h"
#include "VoPackageMap.h"

VO_DECLARE_PLAIN_CLASS(UChannel, UObject)
VO_DECLARE_PLAIN_CLASS(UActorChannel, UChannel)
VO_DECLARE_PLAIN_CLASS(UControlChannel, UChannel)
VO_DECLARE_PLAIN_CLASS(UFileChannel, UChannel)
VO_DECLARE_PLAIN_CLASS(UPendingLevel, UObject)
VO_DECLARE_PLAIN_CLASS(UDemoPlayPendingLevel, UPendingLevel)
VO_DECLARE_PLAIN_CLASS(UNetPendingLevel, UPendingLevel)
VO_DECLARE_PLAIN_CLASS(UNetConnection, UPlayer)
VO_DECLARE_PLAIN_CLASS(UDemoRecConnection, UNetConnection)
VO_DECLARE_PLAIN_SUBSYSTEM(UNetDriver, USubsystem)
VO_DECLARE_PLAIN_CLASS(UDemoRecDriver, UNetDriver)
VO_DECLARE_PLAIN_CLASS(UPackageMapLevel, UPackageMap)
template<> inline constexpr bool NativeStateOnly<UPackageMapLevel> = true;
