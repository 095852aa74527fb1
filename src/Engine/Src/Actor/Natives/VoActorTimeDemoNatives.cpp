// The time demo's result file "fps.txt" in the current folder: opened, written a line at a time
// with CR LF, closed.
#include "CoreGlobals.h"
#include "VoEngineNatives.h"
#include "VoFile.h"
#include "VoInfoClasses.h"
#include "VoOutputDevice.h"

namespace
{
constexpr const char* TIME_DEMO_FILE = "fps.txt";

void CloseResultFile(ATimeDemo* Demo)
{
    delete Demo->FileAr;
    Demo->FileAr = nullptr;
}
}

// Replaces the file; one still open is closed first rather than left open. A file that
// cannot be made leaves the demo without one, silently.
VO_ENGINE_NATIVE(ATimeDemo, OpenFile)
{
    P_FINISH;
    auto* Demo = static_cast<ATimeDemo*>(Context);
    CloseResultFile(Demo);
    Demo->FileAr = GFileManager->CreateFileWriter(TIME_DEMO_FILE, FILEWRITE_EvenIfReadOnly, GNull);
}

VO_ENGINE_NATIVE(ATimeDemo, WriteToFile)
{
    P_GET_STR(Text);
    P_FINISH;
    FArchive* File = static_cast<ATimeDemo*>(Context)->FileAr;
    if (!File)
        return;
    File->Serialize(const_cast<char*>(*Text), Text.Len());
    File->Serialize(const_cast<char*>("\r\n"), 2);
}

VO_ENGINE_NATIVE(ATimeDemo, CloseFile)
{
    P_FINISH;
    CloseResultFile(static_cast<ATimeDemo*>(Context));
}
