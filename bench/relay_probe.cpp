// veltrop-relay-probe: the small measurements bench/relay_bench.sh takes
// beside the relay, on the monotonic clock the session server's arrivals
// file uses (std::chrono::steady_clock).
//
//   veltrop-relay-probe pass-time MAX STOPFILE
//     Sleeps 10 ms, as the worker does once per pass, until STOPFILE exists
//     (at most MAX times), and prints the mean and the median real duration
//     in microseconds: "MEAN MEDIAN".
//
//   veltrop-relay-probe waits COUNT
//     Waits 10 ms on an empty epoll set COUNT times and nothing else: the
//     least an idle worker pass can cost (one system call), the reference
//     for the relay's idle CPU.
//
//   veltrop-relay-probe writer FEED LOG INTERVAL_MS MAX STOPFILE
//     Appends a small marked record ("#" and its number) to FEED every
//     INTERVAL_MS, at most MAX of them and until STOPFILE exists, and writes
//     one line per record to LOG: "TIME END", the time of the write in
//     nanoseconds and the feed's length after it. Nothing else may append
//     to FEED meanwhile.
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long Nanoseconds(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

int PassTime(long max, const std::string& stopFile)
{
    std::vector<double> micros;
    for (long i = 0; i < max && (i == 0 || access(stopFile.c_str(), F_OK) != 0); ++i) {
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / double(micros.size());
    std::printf("%.1f %.1f\n", mean, micros[micros.size() / 2]);
    return 0;
}

int Waits(long count)
{
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        std::perror("epoll_create1");
        return 1;
    }
    epoll_event event{};
    for (long i = 0; i < count; ++i)
        epoll_wait(epoll, &event, 1, 10);
    close(epoll);
    return 0;
}

int Writer(const std::string& feed, const std::string& logPath, long intervalMs, long max, const std::string& stopFile)
{
    const int fd = open(feed.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::ofstream log(logPath, std::ios::trunc);
    if (fd < 0 || !log) {
        std::perror(feed.c_str());
        return 1;
    }
    const auto start = Clock::now();
    for (long i = 0; i < max && access(stopFile.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_until(start + i * std::chrono::milliseconds(intervalMs));
        const std::string record = "#" + std::to_string(i) + "\n";
        const auto written = Clock::now();
        struct stat st {};
        if (write(fd, record.data(), record.size()) != ssize_t(record.size()) || fstat(fd, &st) != 0) {
            std::perror(feed.c_str());
            return 1;
        }
        log << Nanoseconds(written) << ' ' << st.st_size << '\n' << std::flush;
    }
    close(fd);
    return 0;
}

int Usage()
{
    std::cerr << "usage: veltrop-relay-probe pass-time MAX STOPFILE\n"
                 "       veltrop-relay-probe waits COUNT\n"
                 "       veltrop-relay-probe writer FEED LOG INTERVAL_MS MAX STOPFILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "pass-time" && std::atol(args[1].c_str()) > 0)
        return PassTime(std::atol(args[1].c_str()), args[2]);
    if (args.size() == 2 && args[0] == "waits" && std::atol(args[1].c_str()) > 0)
        return Waits(std::atol(args[1].c_str()));
    if (args.size() == 6 && args[0] == "writer" && std::atol(args[3].c_str()) > 0)
        return Writer(args[1], args[2], std::atol(args[3].c_str()), std::atol(args[4].c_str()), args[5]);
    return Usage();
}
