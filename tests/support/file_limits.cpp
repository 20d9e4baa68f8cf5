/*
 * Test helpers for the file-size limit and open descriptors: FileSizeLimit keeps the old limit and
 * SIGXFSZ action to restore, changing only the soft limit; OpenFilesUnder reads each /proc/self/fd
 * link.
 */
#include "tests/support/file_limits.hpp"

#include <filesystem>
#include <system_error>

namespace testsupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedAction_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
}

std::vector<std::string> OpenFilesUnder(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // The trailing slash keeps "/tmp/a2" from matching folder "/tmp/a"; a link that cannot be
        // read is skipped.
        if (!error && target.compare(0, folder.size() + 1, folder + "/") == 0)
            found.push_back(target);
    }
    return found;
}

}  // namespace testsupport
