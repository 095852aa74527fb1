// The three channel kinds: each enters its class under its type when it registers. Their
// payloads are not read yet: an in-order bunch only advances its channel.
#include "VoNetClasses.h"

void UControlChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_Control);
}

FString UControlChannel::Describe()
{
    return FString("Text ") + Super::Describe();
}

void UControlChannel::ProcessBunch(FInBunch&)
{
    check(!Closing);
}

void UActorChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_Actor);
}

void UActorChannel::ProcessBunch(FInBunch&)
{
}

void UFileChannel::StaticConstructor(UObject* DefaultObject)
{
    RegisterChannelType(DefaultObject, CHTYPE_File);
}

void UFileChannel::ProcessBunch(FInBunch&)
{
    check(!Closing);
}
