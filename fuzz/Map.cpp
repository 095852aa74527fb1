// Maps: a file loaded through the game engine's own map load (LoadMap, over the fixture game's
// packages: FixtureGame.h), then its level ticked a few times, as a game plays a map it was
// given. The map's actors come with the state frames and values they were saved with, so the
// load's checks of them and the tick of their state code both meet what a map's author wrote.
// A damaged map must fail to load with a message, or load and play, never crash, end the
// program or touch memory that is not the level's. The seeds are maps the map tool writes and
// maps whose actors' frames a load once trusted.
#include "FuzzSupport.h"

#include "FixtureGame.h"
#include "PackageLoadSupport.h"

#include <string>

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoLevel.h"

namespace
{
constexpr float TICK_SECONDS = 0.05f;
// A few ticks: state code runs on, latent actions are polled and the actors' timers fire.
constexpr int32_t LEVEL_TICKS = 8;

UGameEngine* GEngine = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GEngine = StartFixtureGame();
    GSys->Paths.AddItem(FString((FuzzScratchFolder() + "/*.vxm").c_str()));
    LetGoOfInputReaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Each input of a batch is a map of its own name: a level still loaded keeps its package.
    const int32_t InBatch = UncollectedInputCount();
    const std::string Name = "FuzzMap" + std::to_string(InBatch);
    ServeFuzzFile((Name + ".vxm").c_str(), Data, Size);
    FString Error;
    if (ULevel* Level = GEngine->LoadMap(FTravelURL(nullptr, Name.c_str(), TRAVEL_Fresh), nullptr, nullptr, Error))
    {
        for (int32_t i = 0; i < LEVEL_TICKS; i++)
            Level->Tick(TICKTYPE_All, TICK_SECONDS);
    }
    LetGoOfInputReaders();
    CollectGarbageInTurn(Data, Size);
    return 0;
}
