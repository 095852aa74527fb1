// The control and actor channel kinds enter their classes under their types when they register
// (the file channel in VoFileChannel.cpp). The control channel hands its text lines to the
// driver's notify.
#include "VoNetClasses.h"
#include "VoNetworkNotify.h"

void UControlChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_Control);
}

FString UControlChannel::Describe()
{
    return FString("Text ") + Super::Describe();
}

// Every line of the bunch, until its end or a line that does not parse.
void UControlChannel::ProcessBunch(FInBunch& Bunch)
{
    check(!Closing);
    // One string for every message of the bunch: each read replaces the last, in its storage
    // when that fits, where a string of its own each time was an allocation and a free a message.
    FString Text;
    while (!Bunch.AtEnd() && Connection->State != USOCK_Closed)
    {
        Bunch << Text;
        if (Bunch.IsError())
        {
            GLog->Logf(NAME_DevNet, "Control channel bunch overflowed");
            break;
        }
        Connection->Driver->Notify->NotifyReceivedText(Connection, *Text);
    }
}

void UActorChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_Actor);
}
