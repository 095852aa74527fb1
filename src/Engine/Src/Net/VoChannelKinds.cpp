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

// Every line of the bunch, until its end or a line that does not parse. A line cut off by the
// end of the payload ends the bunch as its end does: nothing is logged, as for any packet fault.
void UControlChannel::ProcessBunch(FInBunch& Bunch)
{
    check(!Closing);
    FString Text;
    while (!Bunch.AtEnd() && Connection->State != USOCK_Closed)
    {
        Bunch << Text;
        if (Bunch.IsError())
            break;
        Connection->Driver->Notify->NotifyReceivedText(Connection, *Text);
    }
}

void UActorChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_Actor);
}
