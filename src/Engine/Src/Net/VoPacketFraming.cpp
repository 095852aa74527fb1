// Datagram framing, and the test a transport makes before it spends a connection on a sender it
// does not know: whether the datagram is a well-formed packet that opens control channel 0. A
// client's greeting always is (its first packet, and each resend of it); stray bytes and
// packets meant for a connection that is gone are not.
#include "VoPacketFraming.h"

#include "VoBitStream.h"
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
struct FBunchHeader
{
    uint8_t bOpen = 0;
    uint8_t bReliable = 0;
    int32_t ChIndex = 0;
    int32_t ChType = CHTYPE_None;
};

// Reads one bunch item as the receive path does and takes its payload; false when the packet
// ends inside it.
bool ReadBunch(FBitReader& Reader, int32_t MaxPacket, FBunchHeader& Header, FBitReader& Payload)
{
    const uint8_t bControl = Reader.ReadBit();
    Header.bOpen = bControl ? Reader.ReadBit() : 0;
    if (bControl)
        Reader.ReadBit(); // close
    Header.bReliable = Reader.ReadBit();
    Header.ChIndex = static_cast<int32_t>(Reader.ReadInt(MAX_CHANNELS));
    if (Header.bReliable)
        Reader.ReadInt(MAX_CHSEQUENCE);
    Header.ChType = Header.bReliable || Header.bOpen ? static_cast<int32_t>(Reader.ReadInt(CHTYPE_MAX)) : CHTYPE_None;
    const int32_t DataBits = static_cast<int32_t>(Reader.ReadInt(static_cast<uint32_t>(MaxPacket) * 8));
    Payload.SetData(Reader, DataBits);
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
