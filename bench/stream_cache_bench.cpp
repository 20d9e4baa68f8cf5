// Memory and read speed of the session stream cache over a long stream:
// feeds it the way the input pump does (32768-byte chunks) up to a total
// size, printing resident memory (VmRSS, and the peak VmHWM) from
// /proc/self/status as it grows, then replays the whole stream from
// position 0 the way a getcache does (one read of at most one chunk per
// request) and prints the read speed, for the file part and the memory part
// separately, and once more for the file part after its pages were dropped
// from the page cache (so from the disk). Figures only: nothing is asserted.
//
// Usage: veltrop-stream-cache-bench [MiB [string]]  (default 1024). The
// older part goes to the user's cache folder ($XDG_CACHE_HOME/veltrop), as in
// the relay. With "string", the same feed goes into a plain std::string
// instead, for comparison with keeping the whole stream in memory.
#include "app/stream_cache.hpp"
#include "worker/stream_text.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The value in kB of a line such as "VmRSS:   1234 kB" of /proc/self/status.
long StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

void PrintMemory(const char* when)
{
    std::printf("%-28s VmRSS %7.1f MiB   VmHWM %7.1f MiB\n", when, StatusKb("VmRSS") / 1024.0,
                StatusKb("VmHWM") / 1024.0);
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Reads [from, to) in chunks as a replay does; returns MB/s (10^6 bytes).
double ReplaySpeed(const StreamCache& cache, std::uint64_t from, std::uint64_t to, std::string& chunk)
{
    const Clock::time_point start = Clock::now();
    for (std::uint64_t pos = from; pos < to;) {
        const std::size_t got = cache.read(pos, static_cast<std::size_t>(std::min<std::uint64_t>(maxChunkBytes, to - pos)),
                                           chunk.data());
        if (got == 0) {
            std::printf("read failed at %llu\n", static_cast<unsigned long long>(pos));
            return 0;
        }
        pos += got;
    }
    return double(to - from) / 1e6 / Seconds(start);
}

// Appends `total` bytes in input chunks, with a memory line every 256 MiB;
// returns the feed speed in MB/s.
template <typename Stream>
double Feed(Stream& stream, std::uint64_t total)
{
    std::string chunk(maxChunkBytes, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 131 % 251);
    const Clock::time_point start = Clock::now();
    for (std::uint64_t fed = 0; fed < total; fed += chunk.size()) {
        stream.append(chunk);
        if ((fed + chunk.size()) % (std::uint64_t(256) << 20) == 0)
            PrintMemory((std::to_string((fed + chunk.size()) >> 20) + " MiB fed").c_str());
    }
    return double(total) / 1e6 / Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t total = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024) << 20;
    PrintMemory("start");
    if (argc > 2 && std::string(argv[2]) == "string") {
        std::string stream;
        std::printf("fed a std::string at %.0f MB/s\n", Feed(stream, total));
        PrintMemory("end");
        return 0;
    }

    StreamCache cache;
    cache.setNoticeHandler([](const std::string& text) { std::printf("notice: %s\n", text.c_str()); });
    const double feedSpeed = Feed(cache, total);
    std::printf("fed %llu MiB at %.0f MB/s; memory part %zu MiB\n", static_cast<unsigned long long>(total >> 20),
                feedSpeed, cache.memoryBytes() >> 20);

    const std::uint64_t memoryStart = cache.size() - cache.memoryBytes();
    std::string buffer(maxChunkBytes, '\0');
    std::printf("replay from 0, file part:   %8.0f MB/s\n", ReplaySpeed(cache, 0, memoryStart, buffer));
    std::printf("replay, memory part:        %8.0f MB/s\n", ReplaySpeed(cache, memoryStart, cache.size(), buffer));
    // Written back and dropped from the page cache: the next reads go to the disk.
    ::fdatasync(cache.fileDescriptor());
    ::posix_fadvise(cache.fileDescriptor(), 0, 0, POSIX_FADV_DONTNEED);
    std::printf("replay from 0, file part, from disk: %8.0f MB/s\n", ReplaySpeed(cache, 0, memoryStart, buffer));
    PrintMemory("after the replays");
    cache.clear();
    PrintMemory("after clear");
    return 0;
}
