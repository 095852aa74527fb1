// The stat log file natives: the log file, its world-log scrambling and the checksum of the
// watermarked lines.
//
// A world log's lines are scrambled byte by byte with one fixed byte, and its checksum is the
// MD5 digest of the watermarked texts followed by a 16-byte key. The key is the setting
// "ChecksumKey" of section "Engine.StatLogFile" of the main ini (32 hexadecimal digits), so
// that a site can choose its own; programs that verify the logs must use the same key.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoEngineNatives.h"
#include "VoFile.h"
#include "VoInfoClasses.h"
#include "VoMd5.h"
#include "VoOutputDevice.h"

namespace
{
constexpr uint8_t SCRAMBLE_BYTE = 0xA7;
constexpr int32_t KEY_BYTES = 16;
// The key when the ini names none.
constexpr uint8_t DEFAULT_CHECKSUM_KEY[KEY_BYTES] = {0x3B, 0x91, 0x5E, 0x07, 0xC4, 0x2A, 0xD8, 0x66,
                                                     0x10, 0xFB, 0x83, 0x4D, 0x9E, 0x25, 0x71, 0xB6};
constexpr const char* LOG_LINE_END = "\r\n";

// The configured key; a malformed setting is reported and the default used.
void ChecksumKey(uint8_t (&Key)[KEY_BYTES])
{
    std::copy(std::begin(DEFAULT_CHECKSUM_KEY), std::end(DEFAULT_CHECKSUM_KEY), Key);
    FString Setting;
    if (!GConfig || !GConfig->GetString("Engine.StatLogFile", "ChecksumKey", Setting))
        return;
    bool Valid = Setting.Len() == 2 * KEY_BYTES;
    for (int32_t i = 0; Valid && i < 2 * KEY_BYTES; i++)
        Valid = std::isxdigit(static_cast<unsigned char>((*Setting)[i])) != 0;
    if (!Valid)
    {
        GLog->Logf(NAME_Warning, "Engine.StatLogFile ChecksumKey is not 32 hexadecimal digits; using the default");
        return;
    }
    for (int32_t i = 0; i < KEY_BYTES; i++)
    {
        const char Pair[3] = {(*Setting)[2 * i], (*Setting)[2 * i + 1], 0};
        Key[i] = static_cast<uint8_t>(std::strtoul(Pair, nullptr, 16));
    }
}

FMD5Context* ContextOf(AStatLogFile* Log)
{
    return static_cast<FMD5Context*>(static_cast<void*>(Log->Context));
}

void WriteText(FArchive* Ar, FString& Text)
{
    if (Ar && Text.Len())
        Ar->Serialize(const_cast<char*>(*Text), Text.Len());
}
}

VO_ENGINE_NATIVE(AStatLogFile, OpenLog)
{
    P_FINISH;
    auto* Log = static_cast<AStatLogFile*>(Context);
    GFileManager->MakeDirectory("..\\Logs", 0);
    Log->LogAr = GFileManager->CreateFileWriter(*Log->StatLogFile, 4, GNull);
    if (Log->bWorldLog)
    {
        auto* Digest = new FMD5Context;
        appMD5Init(Digest);
        Log->Context = Digest;
    }
}

VO_ENGINE_NATIVE(AStatLogFile, CloseLog)
{
    P_FINISH;
    auto* Log = static_cast<AStatLogFile*>(Context);
    delete ContextOf(Log);
    Log->Context = nullptr;
    delete static_cast<FArchive*>(Log->LogAr);
    Log->LogAr = nullptr;
    GFileManager->Move(*Log->StatLogFinal, *Log->StatLogFile, 1, 0, 0);
}

VO_ENGINE_NATIVE(AStatLogFile, FileFlush)
{
    P_FINISH;
    if (FArchive* Ar = static_cast<AStatLogFile*>(Context)->LogAr)
        Ar->Flush();
}

VO_ENGINE_NATIVE(AStatLogFile, FileLog)
{
    P_GET_STR(EventString);
    P_FINISH;
    auto* Log = static_cast<AStatLogFile*>(Context);
    FString Line = EventString + LOG_LINE_END;
    if (Log->bWorldLog)
    {
        for (int32_t i = 0; i < Line.Len(); i++)
            Line(i) = static_cast<char>(static_cast<uint8_t>(Line(i)) ^ SCRAMBLE_BYTE);
    }
    WriteText(Log->LogAr, Line);
}

// Without the checksum of an open world log there is nothing to add to.
VO_ENGINE_NATIVE(AStatLogFile, Watermark)
{
    P_GET_STR(EventString);
    P_FINISH;
    if (FMD5Context* Digest = ContextOf(static_cast<AStatLogFile*>(Context)))
    {
        const FString Line = EventString + LOG_LINE_END;
        appMD5Update(Digest, reinterpret_cast<const uint8_t*>(*Line), Line.Len());
    }
}

// Without the checksum of an open world log the variable keeps its text.
VO_ENGINE_NATIVE(AStatLogFile, GetChecksum)
{
    P_GET_STR_REF(Checksum);
    P_FINISH;
    FMD5Context* Digest = ContextOf(static_cast<AStatLogFile*>(Context));
    if (!Digest)
        return;
    uint8_t Key[KEY_BYTES];
    ChecksumKey(Key);
    appMD5Update(Digest, Key, KEY_BYTES);
    uint8_t Hash[16];
    appMD5Final(Hash, Digest);
    char Hex[2 * sizeof(Hash) + 1];
    for (size_t i = 0; i < sizeof(Hash); i++)
        std::snprintf(Hex + 2 * i, 3, "%02x", Hash[i]);
    *Checksum += Hex;
}
