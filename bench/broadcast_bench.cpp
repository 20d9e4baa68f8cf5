// Cost of turning one full input chunk (32,768 bytes) into its "broadcast"
// request, by the general builder (Base64 as wide text, a JSON value tree,
// wide JSON text, UTF-8) and by the fast one (StreamRequest::Fit: the UTF-8
// text written straight from the bytes, the chunk cut where its request
// would no longer fit a queue message), next to OpenSSL's plain Base64 and a
// plain copy of the same bytes. Each reports bytes per second of input, so
// ns per input byte and the ratios between them can be read off one run.
// Names: BM_<what>/random (random bytes) and BM_<what>/ff (all 0xFF, whose
// Base64 is all "/", each escaped in JSON, so the chunk is cut to fit).
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "tests/support/random_bytes.hpp"
#include "worker/protocol.hpp"
#include "worker/stream_request.hpp"
#include "worker/stream_text.hpp"

namespace {

const std::u16string session = u"bench session";
constexpr std::uint64_t streamPos = 1234567;

enum class Content { random, ff };

std::string Chunk(Content content)
{
    return content == Content::random ? testsupport::RandomBytes(maxChunkBytes, 1)
                                      : std::string(maxChunkBytes, '\xFF');
}

void Report(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_RequestGeneral(benchmark::State& state, Content content)
{
    const std::string bytes = Chunk(content);
    const std::u16string cmd = cmds::broadcast;
    for (auto _ : state) {
        const ArgMap data{{keys::stream, StreamText(bytes)}, {keys::streampos, u"1234567"}};
        std::string request = SessionRequestText(&cmd, &data, funcs::sessionCmd, session);
        benchmark::DoNotOptimize(request.data());
    }
    Report(state, bytes.size());
}

// As the input pump does it for each chunk. Bytes per second count the input
// the request carries (fewer than the chunk's for 0xFF).
void BM_RequestFast(benchmark::State& state, Content content)
{
    const std::string bytes = Chunk(content);
    std::size_t carried = 0;
    for (auto _ : state) {
        StreamRequest::Fitted chunk = StreamRequest(session, cmds::broadcast, streamPos).Fit(bytes);
        benchmark::DoNotOptimize(chunk.text.data());
        carried = chunk.length;
    }
    state.counters["chunk"] = double(carried);
    Report(state, carried);
}

// The size choice alone: the count of "/" and the arithmetic.
void BM_RequestSize(benchmark::State& state, Content content)
{
    const std::string bytes = Chunk(content);
    for (auto _ : state) {
        const StreamRequest request(session, cmds::broadcast, streamPos);
        benchmark::DoNotOptimize(request.LargestChunk(bytes));
    }
    Report(state, bytes.size());
}

void BM_EvpEncodeBlock(benchmark::State& state, Content content)
{
    const std::string bytes = Chunk(content);
    std::vector<unsigned char> text((bytes.size() + 2) / 3 * 4 + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 int(bytes.size())));
        benchmark::ClobberMemory();
    }
    Report(state, bytes.size());
}

void BM_Memcpy(benchmark::State& state, Content content)
{
    const std::string bytes = Chunk(content);
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Report(state, bytes.size());
}

BENCHMARK_CAPTURE(BM_RequestGeneral, random, Content::random);
BENCHMARK_CAPTURE(BM_RequestGeneral, ff, Content::ff);
BENCHMARK_CAPTURE(BM_RequestFast, random, Content::random);
BENCHMARK_CAPTURE(BM_RequestFast, ff, Content::ff);
BENCHMARK_CAPTURE(BM_RequestSize, random, Content::random);
BENCHMARK_CAPTURE(BM_RequestSize, ff, Content::ff);
BENCHMARK_CAPTURE(BM_EvpEncodeBlock, random, Content::random);
BENCHMARK_CAPTURE(BM_EvpEncodeBlock, ff, Content::ff);
BENCHMARK_CAPTURE(BM_Memcpy, random, Content::random);
BENCHMARK_CAPTURE(BM_Memcpy, ff, Content::ff);

}  // namespace
