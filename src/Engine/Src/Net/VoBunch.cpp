// Bunches: their construction, and objects and names through the connection's package map.
#include "VoBunch.h"

#include "VoNetClasses.h"

FOutBunch::FOutBunch() : FBitWriter(0)
{
}

FOutBunch::FOutBunch(UChannel* InChannel, bool bInClose)
    : FBitWriter(InChannel->Connection->MaxPacket * 8 - MAX_PACKET_HEADER_BITS - MAX_BUNCH_HEADER_BITS -
                 MAX_PACKET_TRAILER_BITS),
      Channel(InChannel), ChIndex(InChannel->ChIndex), ChType(InChannel->ChType), bClose(bInClose)
{
    check(!Channel->Closing);
    check(Channel->Connection->Channels[Channel->ChIndex]==Channel);
    if (Channel->NumOutRec >= RELIABLE_BUFFER - 1 + bClose)
        SetOverflowed();
}

// The map's success is not looked at: a failure shows as the error flag or a null reference.
FArchive& FOutBunch::operator<<(UObject*& Object)
{
    Channel->Connection->PackageMap->SerializeObject(*this, UObject::StaticClass(), Object);
    return *this;
}

FArchive& FOutBunch::operator<<(FName& Name)
{
    Channel->Connection->PackageMap->SerializeName(*this, Name);
    return *this;
}

FInBunch::FInBunch(UNetConnection* InConnection) : FBitReader(nullptr, 0), Connection(InConnection)
{
}

FArchive& FInBunch::operator<<(UObject*& Object)
{
    Connection->PackageMap->SerializeObject(*this, UObject::StaticClass(), Object);
    return *this;
}

FArchive& FInBunch::operator<<(FName& Name)
{
    Connection->PackageMap->SerializeName(*this, Name);
    return *this;
}
