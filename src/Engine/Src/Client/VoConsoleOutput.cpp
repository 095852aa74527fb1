// The console as an output device: each line becomes its script event "Message".
#include "VoClientClasses.h"

void UConsole::Serialize(const char* Text, FName Event)
{
    // The script event's parameters: a sender (none), the text, an 8-byte value kept at zero,
    // and the line's event name.
    struct
    {
        UObject* Sender;
        FString Msg;
        int64_t Unused;
        FName Type;
    } Parms{nullptr, FString(Text), 0, Event};
    CallEvent(FindFunctionOrFail(FName("Message")), &Parms);
}
