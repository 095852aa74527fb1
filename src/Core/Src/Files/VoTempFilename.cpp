#include "VoFile.h"
#include "VoPlatform.h"
#include "VoTemplate.h"
#include "VoText.h"

// The whole name is tested before it is cut to the caller's buffer, so a short buffer
// cannot make every candidate look taken.
void appCreateTempFilename(const char* Path, char* Result, int32_t Size)
{
    static uint32_t Counter = 0;
    FString Name;
    do
        Name = FString::Printf("%s%04X.tmp", Path, Counter++);
    while (GFileManager->FileSize(*Name) > 0);
    appStrncpy(Result, *Name, Size);
}
