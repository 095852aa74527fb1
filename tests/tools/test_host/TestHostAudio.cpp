// The test host's audio output: miniaudio's null backend, a real device that consumes the mix on
// its own clock, so that runs need no sound card. With TARVEX_TEST_AUDIO=missing the host asks
// for a backend this system lacks instead, and opening the output fails as it does on a machine
// without a sound card.
#include <cstdlib>
#include <cstring>

#include "Layer/VoAudioLayer.h"

namespace
{
struct FTestHostAudio
{
    FTestHostAudio()
    {
        const char* Kind = std::getenv("TARVEX_TEST_AUDIO");
        const bool Missing = Kind && std::strcmp(Kind, "missing") == 0;
        AIL_set_device_backend(Missing ? ma_backend_wasapi : ma_backend_null);
    }
};

const FTestHostAudio GTestHostAudio;
}
