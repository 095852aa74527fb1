// The FLIC benchmark's peer: FFmpeg's FLIC decoder (libavcodec-dev, benchmark builds only) fed
// the same frame chunks, one packet a frame, through the send and receive calls a player makes.
// It keeps its picture between packets as our player does, so a delta frame costs it what it
// costs us; each decoded frame is released at once, so its picture is written in place.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

class FFlicDecoderPeer
{
public:
    // A decoder for an 8-bit FLC of the size; false from Ready when FFmpeg would not open it.
    FFlicDecoderPeer(int32_t Width, int32_t Height)
    {
        const AVCodec* Codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
        Context = Codec ? avcodec_alloc_context3(Codec) : nullptr;
        Frame = av_frame_alloc();
        if (!Context || !Frame)
            return;
        Context->width = Width;
        Context->height = Height;
        // The file's 128-byte header, of which the decoder reads the type and the depth.
        const int32_t HeaderSize = 128;
        Context->extradata = static_cast<uint8_t*>(av_mallocz(HeaderSize + AV_INPUT_BUFFER_PADDING_SIZE));
        Context->extradata_size = HeaderSize;
        PutLittle16(Context->extradata + 4, 0xAF12);
        PutLittle16(Context->extradata + 8, static_cast<uint16_t>(Width));
        PutLittle16(Context->extradata + 10, static_cast<uint16_t>(Height));
        PutLittle16(Context->extradata + 12, 8);
        bReady = avcodec_open2(Context, Codec, nullptr) == 0;
    }

    FFlicDecoderPeer(const FFlicDecoderPeer&) = delete;
    FFlicDecoderPeer& operator=(const FFlicDecoderPeer&) = delete;

    ~FFlicDecoderPeer()
    {
        for (AVPacket*& Packet : Packets)
            av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Context);
    }

    bool Ready() const { return bReady; }

    // Keeps one frame chunk as a packet; its number for Decode.
    int32_t AddFrame(const uint8_t* Chunk, int32_t Size)
    {
        AVPacket* Packet = av_packet_alloc();
        av_new_packet(Packet, Size);
        std::memcpy(Packet->data, Chunk, Size);
        Packets.push_back(Packet);
        return static_cast<int32_t>(Packets.size()) - 1;
    }

    // Decodes the packet onto the picture so far; false when FFmpeg refused it.
    bool Decode(int32_t Number)
    {
        if (avcodec_send_packet(Context, Packets[Number]) < 0 || avcodec_receive_frame(Context, Frame) < 0)
            return false;
        av_frame_unref(Frame);
        return true;
    }

    // Decodes the packet and copies its picture out, a line of Width bytes at a time.
    bool DecodeInto(int32_t Number, uint8_t* Pixels)
    {
        if (avcodec_send_packet(Context, Packets[Number]) < 0 || avcodec_receive_frame(Context, Frame) < 0)
            return false;
        for (int32_t Y = 0; Y < Context->height; Y++)
            std::memcpy(Pixels + Y * Context->width, Frame->data[0] + Y * Frame->linesize[0], Context->width);
        av_frame_unref(Frame);
        return true;
    }

private:
    static void PutLittle16(uint8_t* At, uint16_t Value)
    {
        At[0] = static_cast<uint8_t>(Value);
        At[1] = static_cast<uint8_t>(Value >> 8);
    }

    AVCodecContext* Context = nullptr;
    AVFrame* Frame = nullptr;
    std::vector<AVPacket*> Packets;
    bool bReady = false;
};
