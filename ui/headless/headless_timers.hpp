// The in-memory window's periodic timers: Boost.Asio steady_timers on the
// window's io_context, keyed by timer id. A tick re-arms its timer before it
// is reported, so the handler may kill or restart it; a late loop skips the
// ticks it missed instead of delivering a burst.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ui {

class HeadlessTimers {
public:
    // `tick` is called on the loop's thread with the id of a timer that fell due.
    HeadlessTimers(boost::asio::io_context& io, std::function<void(int)> tick);

    // Starts (or restarts) timer `id`.
    void set(int id, int periodMs);
    void kill(int id) { timers_.erase(id); }
    // The period of a running timer.
    std::optional<int> period(int id) const;

private:
    struct Timer {
        std::unique_ptr<boost::asio::steady_timer> timer;
        std::chrono::milliseconds period;
        unsigned generation;
    };

    void arm(int id, Timer& timer);
    void expired(int id, unsigned generation);

    boost::asio::io_context& io_;
    std::function<void(int)> tick_;
    std::map<int, Timer> timers_;
    unsigned generation_ = 0;  // tells a restarted timer's stale wait from its new one
};

}  // namespace ui
