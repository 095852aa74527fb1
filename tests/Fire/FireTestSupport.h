// What the procedural texture tests share: textures made in the object system, the shared
// random source restarted from a fixed seed, and python3 run as an independent check.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "ObjectTestSupport.h"
#include "VoFireClasses.h"
#include "VoFractalTables.h"
#include "VoText.h"

// Runs a program through a tool (python3) and returns what it printed; the program
// or data goes through a file so that no shell quoting is involved.
inline std::string RunToolOnFile(const char* Tool, const void* Data, size_t Size)
{
    char Path[] = "/tmp/FireTestXXXXXX";
    const int Fd = mkstemp(Path);
    EXPECT_GE(Fd, 0);
    EXPECT_EQ(write(Fd, Data, Size), static_cast<ssize_t>(Size));
    close(Fd);
    std::string Output;
    if (FILE* Pipe = popen((std::string(Tool) + " " + Path).c_str(), "r"))
    {
        char Buffer[4096];
        size_t Read;
        while ((Read = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
            Output.append(Buffer, Read);
        EXPECT_EQ(pclose(Pipe), 0) << Tool << " failed";
    }
    unlink(Path);
    return Output;
}

// The bytes in lower-case hex, as the python models print a frame.
inline std::string Hex(const TArray<uint8_t>& Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Text;
    for (int32_t i = 0; i < Bytes.Num(); i++)
        Text += {Digits[Bytes(i) >> 4], Digits[Bytes(i) & 15]};
    return Text;
}

class FFireTest : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        RestartRandom(1);
    }

    // The tables rebuilt from a fixed seed, so that every test sees the same draws.
    static void RestartRandom(int32_t Seed)
    {
        appRandSeed(Seed);
        BuildFractalTables();
    }

    template<class T> T* MakeTexture(const char* Name, int32_t USize, int32_t VSize)
    {
        auto* Texture = static_cast<T*>(Make(T::StaticClass(), Name));
        Texture->Init(USize, VSize);
        Texture->PostLoad();
        return Texture;
    }

    static std::vector<uint8_t> Frame(UTexture* Texture)
    {
        const FTextureMip& Mip = Texture->Mips(0);
        return std::vector<uint8_t>(&Mip.Data(0), &Mip.Data(0) + Mip.Data.Num());
    }
};
