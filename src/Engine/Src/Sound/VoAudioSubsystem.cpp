// The audio interface's own part: the list of sample records that every implementation keeps.
#include "VoClientClasses.h"

void UAudioSubsystem::Destroy()
{
    Samples.Empty();
    USubsystem::Destroy();
}
