// Reading a skeletal mesh block from memory: 5000 vertices with Range(0) vertex keys (200 keys
// hold about 4 MB of packed positions), against a memcpy of the same bytes in the same run.
// Doubling the keys should double the time: every packed list is read into storage made once
// at its final size. The last case appends the same packed values one at a time, as a reader
// without that reservation would, for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ComparedRows.h"
#include "Y3DMesh.h"

namespace
{
constexpr int32_t Vertices = 5000;

class FBenchArchive : public FArchive
{
public:
    FBenchArchive() { Saving = 1; }
    explicit FBenchArchive(const std::vector<uint8_t>* InSource) : Source(InSource) { Loading = 1; }

    void Serialize(void* V, int32_t Length) override
    {
        if (Saving)
            Bytes.insert(Bytes.end(), static_cast<uint8_t*>(V), static_cast<uint8_t*>(V) + Length);
        else
        {
            std::memcpy(V, Source->data() + Pos, Length);
            Pos += Length;
        }
    }
    int32_t Tell() override { return Saving ? static_cast<int32_t>(Bytes.size()) : Pos; }
    int32_t TotalSize() override { return static_cast<int32_t>(Saving ? Bytes.size() : Source->size()); }

    std::vector<uint8_t> Bytes;
    const std::vector<uint8_t>* Source = nullptr;
    int32_t Pos = 0;
};

std::vector<uint8_t> MakeBlock(int32_t Keys)
{
    Y3DMESH Mesh;
    Mesh.VertexCount = Vertices;
    Mesh.AnimInfos.Add(Y3DANIMINFO());
    Mesh.MeshAnims.Add(Y3DMESHANIM());
    Y3DMESHKEY Key;
    Key.Packed.Init(64, Vertices);
    for (int32_t i = 0; i < Vertices; i++)
        Key.Packed[i] = (i % 1000) | ((i % 900) << 11) | ((i % 500) << 22);
    for (int32_t k = 0; k < Keys; k++)
    {
        Key.Time = static_cast<float>(k);
        Mesh.MeshAnims[0].Keys.Add(Key);
    }
    FBenchArchive Writer;
    Writer << Mesh;
    return Writer.Bytes;
}

void BM_ReadMesh(benchmark::State& State)
{
    const std::vector<uint8_t> Block = MakeBlock(static_cast<int32_t>(State.range(0)));
    for (auto _ : State)
    {
        Y3DMESH Mesh;
        FBenchArchive Reader(&Block);
        Reader << Mesh;
        if (Reader.IsError())
            State.SkipWithError("read failed");
        benchmark::DoNotOptimize(Mesh.MeshAnims.Data);
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Block.size()));
}
BENCHMARK(BM_ReadMesh)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_FloorMemcpyBlock(benchmark::State& State)
{
    const std::vector<uint8_t> Block = MakeBlock(static_cast<int32_t>(State.range(0)));
    std::vector<uint8_t> Copy(Block.size());
    for (auto _ : State)
    {
        std::memcpy(Copy.data(), Block.data(), Block.size());
        benchmark::DoNotOptimize(Copy.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Block.size()));
}
BENCHMARK(BM_FloorMemcpyBlock)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// Every key's packed values appended one by one into arrays growing by 64.
void BM_AppendPackedOneByOne(benchmark::State& State)
{
    const int32_t Keys = static_cast<int32_t>(State.range(0));
    std::vector<int32_t> Values(Vertices, 12345);
    for (auto _ : State)
    {
        for (int32_t k = 0; k < Keys; k++)
        {
            Y3DTARRAY<int32_t> Packed;
            for (int32_t Value : Values)
                Packed.Add(Value);
            benchmark::DoNotOptimize(Packed.Data);
        }
    }
    State.SetBytesProcessed(State.iterations() * int64_t(Keys) * Vertices * 4);
}
BENCHMARK(BM_AppendPackedOneByOne)->Arg(200)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    std::printf("no peer: the skeletal mesh block is this format's own; memcpy of the same bytes is a floor.\n");
    StartPlainAllocator();
    RunComparedRows(argc, argv,
                    {{"mesh block read, 200 keys", "BM_ReadMesh/200", "memcpy floor", "BM_FloorMemcpyBlock/200", 1e3,
                      "ms"},
                     {"mesh block read, 400 keys", "BM_ReadMesh/400", "memcpy floor", "BM_FloorMemcpyBlock/400", 1e3,
                      "ms"},
                     {"mesh block read, 200 keys", "BM_ReadMesh/200", "its values appended one by one",
                      "BM_AppendPackedOneByOne/200", 1e3, "ms"}});
    return 0;
}
