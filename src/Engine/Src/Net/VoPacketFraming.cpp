// Datagram framing, and the test a transport makes before it spends a connection on a sender it
// does not know: whether the datagram is a well-formed packet that opens control channel 0. A
// client's greeting always is (its first packet, and each resend of it); stray bytes and
// packets meant for a connection that is gone are not.
#include "VoPacketFraming.h"

#include "VoBitStream.h"
#include "VoBunchHeader.h"
#include "VoBunch.h"
#include "VoNetClasses.h"

int32_t PacketBitSize(const uint8_t* Data, int32_t Count)
{
    if (Count <= 0)
        return -1;
    // The highest set bit of the last byte is the end bit; the zero bits above it are padding.
    uint8_t Last = Data[Count - 1];
    if (!Last)
        return -1;
    int32_t BitSize = Count * 8 - 1;
    for (; !(Last & 0x80); Last = static_cast<uint8_t>(Last << 1))
        BitSize--;
    return BitSize;
}

namespace
{
// Reads one bunch item as the receive path does and takes its payload; false when the packet
// ends inside it.
bool ReadBunch(FBitReader& Reader, int32_t MaxPacket, FBunchHeader& Header, FBitReader& Payload)
{
    ReadBunchHeader(Reader, MaxPacket, Header);
    Payload.SetData(Reader, Header.DataBits);
    return !Reader.IsError();
}

// The lines of a reliable bunch of control channel 0, until its end or a line that does not parse.
void ReadLines(FBitReader& Payload, TArray<FString>& Lines)
{
    while (!Payload.AtEnd())
    {
        FString Text;
        Payload << Text;
        if (Payload.IsError())
            return;
        Lines.AddItem(Text);
    }
}
} // namespace

UBOOL ReadControlPacket(const uint8_t* Data, int32_t Count, int32_t MaxPacket, FControlPacket& Packet)
{
    const int32_t BitSize = PacketBitSize(Data, Count);
    if (BitSize < 0)
        return 0;
    FBitReader Reader(Data, BitSize);
    Packet.PacketId = static_cast<int32_t>(Reader.ReadInt(MAX_PACKETID));
    if (Reader.IsError())
        return 0;
    while (!Reader.AtEnd())
    {
        if (Reader.ReadBit())
        {
            Reader.ReadInt(MAX_PACKETID); // an acknowledgement
            continue;
        }
        FBunchHeader Header;
        FBitReader Payload;
        if (!ReadBunch(Reader, MaxPacket, Header, Payload))
            break;
        if (Header.ChIndex != 0 || !Header.bReliable || Header.ChType != CHTYPE_Control)
            continue;
        Packet.bOpensControl |= Header.bOpen;
        ReadLines(Payload, Packet.Lines);
    }
    return 1;
}

UBOOL OpensControlChannel(const uint8_t* Data, int32_t Count, int32_t MaxPacket)
{
    FControlPacket Packet;
    return ReadControlPacket(Data, Count, MaxPacket, Packet) && Packet.bOpensControl;
}
