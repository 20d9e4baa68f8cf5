// Lets the window thread wake the worker thread out of an idle wait: an
// eventfd that stays readable from raise until clear, so a raise made just
// before the worker starts waiting is never lost. Anonymous and private to
// this process.
#pragma once

class WakeSignal {
public:
    // Throws std::system_error when the kernel refuses an eventfd.
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Any thread.
    void raise();
    // The waiting thread, before it looks for work.
    void clear();
    // Readable while raised; for an event loop to wait on.
    int handle() const { return fd; }

private:
    int fd;
};
