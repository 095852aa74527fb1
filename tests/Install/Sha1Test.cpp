/*
 * Checks FSha1 against published digests and against the sha1sum tool, which serves as an
 * independent reference. Inputs are fed in pieces of chosen sizes, since a digest must not depend
 * on how the bytes were split. The lengths and piece sizes gather around the 64-byte block, where
 * buffering and padding change course.
 */
#include "InstallTestSupport.h"
#include "Run/VoSha1.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class Sha1Test : public testing::Test
{
protected:
    FTempFolder Temp;

    // The digests of the sha1sum tool for the same inputs, from one run of it.
    std::vector<std::string> Sha1sumOf(const std::vector<std::string_view>& Inputs)
    {
        std::string CommandLine = "sha1sum";
        for (size_t Index = 0; Index < Inputs.size(); Index++)
        {
            std::filesystem::path File = Temp.Path() / ("input" + std::to_string(Index));
            WriteWholeFile(File, Inputs[Index]);
            CommandLine += " " + ShellQuote(File.string());
        }
        int ExitCode = 0;
        std::istringstream Lines(RunTool(CommandLine, &ExitCode));
        EXPECT_EQ(ExitCode, 0);
        std::vector<std::string> Digests;
        // The tool prints a line for each file in the order of its arguments, starting with the 40
        // hex digits of the digest.
        for (std::string Line; std::getline(Lines, Line);)
            Digests.push_back(Line.substr(0, 40));
        EXPECT_EQ(Digests.size(), Inputs.size());
        // Callers index the result by input, so it gets its full length even when the tool failed;
        // the empty strings then fail the comparison.
        Digests.resize(Inputs.size());
        return Digests;
    }
};

// ChunkSize must not be 0, or the loop would never advance. With 64, an input of 130 bytes goes in
// as 64, 64 and 2; an empty input makes no Update call at all.
std::string DigestInChunks(std::string_view Bytes, size_t ChunkSize)
{
    FSha1 Sha1;
    for (size_t Offset = 0; Offset < Bytes.size(); Offset += ChunkSize)
        Sha1.Update(Bytes.data() + Offset, std::min(ChunkSize, Bytes.size() - Offset));
    return Sha1.Final();
}

TEST_F(Sha1Test, FipsVectorsMatchTheStandardAndSha1sum)
{
    struct FVector
    {
        std::string Input;
        const char* Digest;
    };
    const FVector Vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    std::vector<std::string_view> Inputs;
    for (const FVector& Vector : Vectors)
        Inputs.push_back(Vector.Input);
    const std::vector<std::string> Sha1sumDigests = Sha1sumOf(Inputs);
    for (size_t Index = 0; Index < std::size(Vectors); Index++)
    {
        SCOPED_TRACE(Vectors[Index].Input.size());
        // One more than the length passes the input in a single piece and keeps the piece size
        // above 0 for the empty input.
        EXPECT_EQ(DigestInChunks(Vectors[Index].Input, Vectors[Index].Input.size() + 1), Vectors[Index].Digest);
        EXPECT_EQ(Sha1sumDigests[Index], Vectors[Index].Digest);
    }
}

TEST_F(Sha1Test, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    const std::string Bytes = RandomBytes(1300001, 7);
    const std::string Expected = Sha1sumOf({Bytes})[0];
    for (size_t ChunkSize : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(1000000), Bytes.size()})
        EXPECT_EQ(DigestInChunks(Bytes, ChunkSize), Expected) << "pieces of " << ChunkSize;
}

// The padding takes a further block when fewer than 9 bytes are left in the last one.
TEST_F(Sha1Test, LengthsAroundThePaddingBoundaryMatchSha1sum)
{
    const std::string Bytes = RandomBytes(200, 11);
    // 55, 119 and 183 bytes just leave room for the 9 bytes of padding (55 + 9 = 64); one byte
    // more needs another block.
    const size_t Lengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 183, 184};
    std::vector<std::string_view> Inputs;
    for (size_t Length : Lengths)
        Inputs.push_back(std::string_view(Bytes).substr(0, Length));
    const std::vector<std::string> Sha1sumDigests = Sha1sumOf(Inputs);
    for (size_t Index = 0; Index < Inputs.size(); Index++)
        EXPECT_EQ(DigestInChunks(Inputs[Index], 64), Sha1sumDigests[Index]) << Lengths[Index] << " bytes";
}

TEST_F(Sha1Test, InitStartsAFreshDigestAfterFinal)
{
    FSha1 Sha1;
    Sha1.Update("something else", 14);
    Sha1.Final();
    // Without this the second message would start from the state the first one left behind.
    Sha1.Init();
    Sha1.Update("abc", 3);
    EXPECT_EQ(Sha1.Final(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
}
