#include "vspd/pair_process.hpp"

#include "platform/port_names.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vspd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollStep = std::chrono::milliseconds(5);
// socat makes its links within milliseconds; the bound only stops a socat that
// hangs from holding the caller for ever.
constexpr auto kLinkWait = std::chrono::seconds(10);
constexpr auto kTermWait = std::chrono::seconds(2);
constexpr auto kKillWait = std::chrono::seconds(1);

struct PairRecord {
    pid_t pid = 0;
    unsigned long long startTime = 0;
    std::string second;
};

std::string RecordPath(const std::string& folder, const std::string& first)
{
    return folder + "/." + first + ".pair";
}

// Creates the folder and its parents, private to the user.
bool MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// socat reads its addresses as text: a folder with one of its special
// characters would be split into other options.
bool SafeForSocat(const std::string& path)
{
    return path.find_first_of(",:!\\\"'{}[]()%") == std::string::npos;
}

bool LinkExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool IsSymlink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool TargetExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void RemoveLink(const std::string& path)
{
    if (IsSymlink(path))
        unlink(path.c_str());
}

// Removes a link whose target is gone (its pty ended with a program that did
// not clean up); returns whether it was one.
bool RemoveDanglingLink(const std::string& link)
{
    if (!IsSymlink(link) || TargetExists(link))
        return false;
    unlink(link.c_str());
    return true;
}

// A link of a name may be reused when it is gone or dangles.
bool NameFree(const std::string& link)
{
    return !LinkExists(link) || RemoveDanglingLink(link);
}

std::string FindSocat()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/socat";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Field 22 of /proc/<pid>/stat and the state letter; false when the process
// is gone.
bool ProcessStat(pid_t pid, unsigned long long& startTime, char& state)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    fields >> state;
    // Fields 4 to 21 come before the start time.
    for (int i = 4; i <= 21; ++i)
        fields >> field;
    return static_cast<bool>(fields >> startTime);
}

std::vector<std::string> CommandLine(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

std::string LinkArgument(const std::string& link)
{
    return "pty,rawer,link=" + link;
}

// Whether `pid` is still the socat that was started for `firstLink`.
bool IsOurSocat(const PairRecord& record, const std::string& firstLink)
{
    unsigned long long startTime = 0;
    char state = 0;
    if (!ProcessStat(record.pid, startTime, state) || startTime != record.startTime || state == 'Z')
        return false;
    const std::vector<std::string> arguments = CommandLine(record.pid);
    if (arguments.size() != 3)
        return false;
    const std::string& program = arguments[0];
    const std::size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == "socat"
        && arguments[1] == LinkArgument(firstLink);
}

// Gone, or a zombie (reaped here when it is a child of this process).
bool ProcessEnded(pid_t pid, unsigned long long startTime)
{
    waitpid(pid, nullptr, WNOHANG);
    unsigned long long now = 0;
    char state = 0;
    return !ProcessStat(pid, now, state) || now != startTime || state == 'Z';
}

// Asks `done` every kPollStep until it holds (true) or `limit` has passed (false).
template <typename Done>
bool PollUntil(Done done, Clock::duration limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

// Waits until both links are usable; gives up early when socat ends first.
bool WaitForLinks(const PairRecord& record, const std::string& firstLink, const std::string& secondLink)
{
    bool ended = false;
    const auto settled = [&] {
        ended = ProcessEnded(record.pid, record.startTime);
        // Opening the ends to check them does not end the pair: socat keeps
        // its ends while no program has them open.
        return ended || (platform::OpensAsTerminal(firstLink) && platform::OpensAsTerminal(secondLink));
    };
    return PollUntil(settled, kLinkWait) && !ended;
}

void EndProcess(pid_t pid, unsigned long long startTime)
{
    const auto ended = [&] { return ProcessEnded(pid, startTime); };
    kill(pid, SIGTERM);
    if (!PollUntil(ended, kTermWait)) {
        kill(pid, SIGKILL);
        PollUntil(ended, kKillWait);
    }
}

bool ReadRecord(const std::string& path, PairRecord& record)
{
    std::ifstream file(path);
    return static_cast<bool>(file >> record.pid >> record.startTime >> record.second)
        && record.pid > 1 && ValidPortName(record.second);
}

bool WriteRecord(const std::string& path, const PairRecord& record)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << record.pid << ' ' << record.startTime << '\n' << record.second << '\n';
        if (!file.flush())
            return false;
    }
    return rename(temporary.c_str(), path.c_str()) == 0;
}

// Starts socat in a session of its own, not as a child of this process, so
// the pair outlives the program as a driver-made pair would. Returns its
// process id, or 0. Between fork and exec only async-signal-safe calls run.
pid_t SpawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int report[2];  // the grandchild's id, then exec's errno if exec fails
    if (pipe2(report, O_CLOEXEC) != 0)
        return 0;
    const pid_t middle = fork();
    if (middle == -1) {
        close(report[0]);
        close(report[1]);
        return 0;
    }
    if (middle == 0) {
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            // Keep only the report pipe (closed by exec) beyond the standard three.
            if (report[1] > 3)
                close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
            close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
            execv(argv[0], argv.data());
            const int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
        ssize_t ignored = write(report[1], &child, sizeof child);
        (void)ignored;
        _exit(child > 0 ? 0 : 1);
    }
    close(report[1]);
    waitpid(middle, nullptr, 0);
    pid_t child = 0;
    int error = 0;
    const bool gotChild = read(report[0], &child, sizeof child) == static_cast<ssize_t>(sizeof child);
    const bool execFailed = read(report[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
    close(report[0]);
    if (!gotChild || child <= 0)
        return 0;
    if (execFailed) {
        waitpid(child, nullptr, WNOHANG);
        return 0;
    }
    return child;
}

}  // namespace

bool ValidPortName(const std::string& name)
{
    return !platform::ResolvePortName(name).empty();
}

bool CreatePairProcess(const std::string& first, const std::string& second)
{
    if (!ValidPortName(first) || !ValidPortName(second) || first == second)
        return false;
    // A name the user mapped to a device is taken: the program opens that
    // device by it, never a pair end, even while the device is unplugged.
    if (platform::IsMappedPort(first) || platform::IsMappedPort(second))
        return false;
    const std::string folder = platform::PortsFolder();
    if (!SafeForSocat(folder) || !MakeFolders(folder))
        return false;
    const std::string firstLink = folder + "/" + first;
    const std::string secondLink = folder + "/" + second;
    const std::string recordPath = RecordPath(folder, first);
    PairRecord existing;
    if (ReadRecord(recordPath, existing) && IsOurSocat(existing, firstLink))
        return false;
    if (!NameFree(firstLink) || !NameFree(secondLink))
        return false;
    const std::string socat = FindSocat();
    if (socat.empty())
        return false;

    PairRecord record;
    record.second = second;
    record.pid = SpawnDetached(socat, {LinkArgument(firstLink), LinkArgument(secondLink)});
    if (record.pid == 0)
        return false;
    char state = 0;
    const bool started = ProcessStat(record.pid, record.startTime, state);
    if (started && WaitForLinks(record, firstLink, secondLink) && WriteRecord(recordPath, record))
        return true;

    if (started && IsOurSocat(record, firstLink))
        EndProcess(record.pid, record.startTime);
    RemoveLink(firstLink);
    RemoveLink(secondLink);
    unlink(recordPath.c_str());
    return false;
}

bool DeletePairProcess(const std::string& first)
{
    if (!ValidPortName(first))
        return false;
    const std::string folder = platform::PortsFolder();
    const std::string firstLink = folder + "/" + first;
    const std::string recordPath = RecordPath(folder, first);
    PairRecord record;
    if (!ReadRecord(recordPath, record))
        return false;
    const std::string secondLink = folder + "/" + record.second;
    if (IsOurSocat(record, firstLink)) {
        EndProcess(record.pid, record.startTime);
        RemoveLink(firstLink);
        RemoveLink(secondLink);
    } else {
        // The record outlived its pair (the process died, or the machine was
        // restarted): its names may belong to a newer pair or to a link the
        // user made, so only links that lead nowhere are cleared.
        RemoveDanglingLink(firstLink);
        RemoveDanglingLink(secondLink);
    }
    unlink(recordPath.c_str());
    return true;
}

}  // namespace vspd
