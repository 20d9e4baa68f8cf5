// What tests of the stream cache's file need: a way to make writes fail as
// on a full disk, and a look at which files the process holds open.
#pragma once

#include <sys/resource.h>
#include <signal.h>

#include <string>
#include <vector>

namespace testsupport {

// While the object lives, the process may not write a file past `bytes`:
// such writes fail with EFBIG (SIGXFSZ is ignored instead of ending the
// process). The previous limit and signal disposition come back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    struct sigaction savedAction_ {};
};

// The targets of this process's open descriptors (as /proc/self/fd shows
// them, "(deleted)" included) that lie under `folder`.
std::vector<std::string> OpenFilesUnder(const std::string& folder);

}  // namespace testsupport
