// A thread-safe reference to a live window: lets any thread ask whether the
// window still exists and post a message to it. Once the window is destroyed
// the handle denotes nothing and posting does nothing, so a thread that keeps
// a handle longer than the window is harmless.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace ui {

namespace detail {
struct HandleState {
    std::mutex mutex;  // guards alive and queue against the destroying thread
    bool alive = true;
    // Hands a message to the window's own thread; never blocks.
    std::function<void(unsigned)> queue;
};
}  // namespace detail

class WindowHandle {
public:
    WindowHandle() = default;  // denotes no window

    // Whether the window this handle was taken from still exists.
    bool exists() const;
    // Queues `message` for the window's thread; false (and nothing queued)
    // when the window is gone. Safe from any thread.
    bool post(unsigned message) const;

private:
    friend class WindowLink;
    explicit WindowHandle(std::shared_ptr<detail::HandleState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::HandleState> state_;
};

// The backend's side of the handles: opened when a window is created, closed
// before it is destroyed. Each opening makes handles that denote that window
// only. handle() may be called from any thread, also while the window is
// being created or destroyed.
class WindowLink {
public:
    ~WindowLink() { close(); }

    // `queue` is called under the handle's lock, from the posting thread.
    void open(std::function<void(unsigned)> queue);
    // After this returns no posted message is queued any more.
    void close();
    WindowHandle handle() const;

private:
    mutable std::mutex mutex_;  // guards state_: handle() runs on other threads
    std::shared_ptr<detail::HandleState> state_;
};

}  // namespace ui
