// Cost of turning one full input chunk into its "broadcast" request (Base64
// with line breaks, JSON quoting, UTF-8), next to a plain copy of the same
// bytes. Both report bytes per second of input, so their ratio is the cost
// per input byte relative to memcpy.
#include <cstring>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "worker/protocol.hpp"
#include "worker/stream_text.hpp"

namespace {

std::string RandomChunk()
{
    std::mt19937 generator(1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(maxChunkBytes, '\0');
    for (char& b : bytes)
        b = char(byte(generator));
    return bytes;
}

// Random bytes, or all 0xFF, whose Base64 is all "/" and doubles in JSON.
std::string Chunk(benchmark::State& state)
{
    if (state.range(0) == 0) {
        state.SetLabel("random");
        return RandomChunk();
    }
    state.SetLabel("all 0xFF");
    return std::string(maxChunkBytes, '\xFF');
}

void BroadcastRequest(benchmark::State& state)
{
    const std::string bytes = Chunk(state);
    const std::u16string cmd = cmds::broadcast;
    for (auto _ : state) {
        const ArgMap data{{keys::stream, StreamText(bytes)}, {keys::streampos, u"1234567"}};
        std::string request = SessionRequestText(&cmd, &data, funcs::sessionCmd, u"bench session");
        benchmark::DoNotOptimize(request.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void StreamTextOnly(benchmark::State& state)
{
    const std::string bytes = Chunk(state);
    for (auto _ : state) {
        std::u16string text = StreamText(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Memcpy(benchmark::State& state)
{
    const std::string bytes = Chunk(state);
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(BroadcastRequest)->Arg(0)->Arg(1);
BENCHMARK(StreamTextOnly)->Arg(0)->Arg(1);
BENCHMARK(Memcpy)->Arg(0)->Arg(1);

}  // namespace
