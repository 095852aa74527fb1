// The console as an output device: each line becomes its script event "Message".
#include "VoClientClasses.h"
#include "VoGameEngineEvents.h"

void UConsole::Serialize(const char* Text, FName Event)
{
    FConsoleMessageParms Parms{nullptr, FString(Text), nullptr, Event};
    CallEvent(FindFunctionOrFail(FName("Message")), &Parms);
}
