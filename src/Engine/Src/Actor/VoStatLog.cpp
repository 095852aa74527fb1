// The stat log natives: the external batcher programs that post-process logs, and the
// queries of the log's script. The batchers run as separate processes with their parameters
// as an argument vector, never through a shell, so no log name can become a command.
#include "Actor/VoClassDefaults.h"
#include "CoreGlobals.h"
#include "VoEngineNatives.h"
#include "VoFile.h"
#include "VoInfoClasses.h"
#include "VoPlatform.h"
#include "VoZoneClasses.h"

namespace
{
// The name of the log file that the level's game writes locally, or "" without a game.
FString LocalLogFileName(AStatLog* Log)
{
    ALevelInfo* Level = Log->Level;
    AGameInfo* Game = Level ? static_cast<AGameInfo*>(Level->Game) : nullptr;
    return Game ? FString(Game->LocalLogFileName) : FString();
}
}

VO_ENGINE_NATIVE(AStatLog, BatchLocal)
{
    P_FINISH;
    UClass* Class = Context->GetClass();
    if (Class->Defaults.Num() != Class->GetPropertiesSize())
        appFailAssert("Defaults.Num()==GetPropertiesSize()", __FILE__, __LINE__);
    const FString BatcherURL = VO_READ_CLASS_DEFAULTS(AStatLog, Class->GetDefaultObject(), Defaults.LocalBatcherURL);
    const FString LogDir = VO_READ_CLASS_DEFAULTS(AStatLog, Class->GetDefaultObject(), Defaults.LocalLogDir);
    appCreateProc(*BatcherURL, *LogDir);
}

VO_ENGINE_NATIVE(AStatLog, BrowseRelativeLocalURL)
{
    P_GET_STR(URL);
    P_FINISH;
    appLaunchURL(*GFileManager->GetDefaultDirectory().JoinPath(URL), nullptr, nullptr);
}

VO_ENGINE_NATIVE(AStatLog, ExecuteLocalLogBatcher)
{
    P_FINISH;
    auto* Log = static_cast<AStatLog*>(Context);
    appCreateProc(*Log->LocalBatcherURL, *LocalLogFileName(Log));
}

VO_ENGINE_NATIVE(AStatLog, ExecuteSilentLogBatcher)
{
    P_FINISH;
    auto* Log = static_cast<AStatLog*>(Context);
    appCreateProc(*Log->LocalBatcherURL, *FString::Printf("-b false %s", *LocalLogFileName(Log)));
}

VO_ENGINE_NATIVE(AStatLog, ExecuteWorldLogBatcher)
{
    P_FINISH;
    auto* Log = static_cast<AStatLog*>(Context);
    appCreateProc(*Log->WorldBatcherURL, *Log->WorldBatcherParams);
}

VO_ENGINE_NATIVE(AStatLog, GetGMTRef)
{
    P_FINISH;
    *static_cast<FString*>(Result) = appGetGMTRef();
}
