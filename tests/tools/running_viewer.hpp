// A viewer of the tools running on a thread of its own, its output kept in
// memory, for tests that watch a session through it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/wait.hpp"
#include "tools/viewer.hpp"

namespace toolstest {

class RunningViewer {
public:
    explicit RunningViewer(tools::ViewerConfig config)
    {
        thread_ = std::thread([this, config]() {
            tools::Viewer viewer(
                config,
                [this](std::string_view bytes) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    output_.append(bytes);
                },
                [](const std::string&) {});
            result_ = viewer.run(stop_);
            finished_ = true;
        });
    }
    ~RunningViewer()
    {
        stop_ = true;
        thread_.join();
    }

    std::string output()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    // The viewer's result once it has ended by itself; -1 while it runs on.
    int result()
    {
        return testsupport::WaitUntil([this] { return finished_.load(); }) ? result_.load() : -1;
    }

private:
    std::mutex mutex_;  // guards output_
    std::string output_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> result_{-1};
    std::thread thread_;
};

}  // namespace toolstest
