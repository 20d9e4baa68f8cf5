/*
 * Runs each timer as a chain of single waits: set makes a fresh steady_timer stamped with a new
 * generation, arm queues a wait carrying that stamp, and expired checks the stamp, schedules the
 * next expiry, re-arms and only then calls tick_. kill erases the record, and destroying the
 * steady_timer cancels its wait, so that handler sees an error and does nothing.
 */
#include "ui/headless/headless_timers.hpp"

namespace ui {

HeadlessTimers::HeadlessTimers(boost::asio::io_context& io, std::function<void(int)> tick)
    : io_(io), tick_(std::move(tick))
{
}

void HeadlessTimers::set(int id, int periodMs)
{
    Timer& timer = timers_[id];  // replacing a timer cancels its old wait
    timer.timer = std::make_unique<boost::asio::steady_timer>(io_);
    timer.period = std::chrono::milliseconds(periodMs);
    // The new stamp makes expired ignore a completion of the previous wait that was already queued
    // before the replacement.
    timer.generation = ++generation_;
    timer.timer->expires_after(timer.period);
    arm(id, timer);
}

std::optional<int> HeadlessTimers::period(int id) const
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return std::nullopt;
    return static_cast<int>(it->second.period.count());
}

void HeadlessTimers::arm(int id, Timer& timer)
{
    unsigned generation = timer.generation;
    timer.timer->async_wait([this, id, generation](const boost::system::error_code& error) {
        if (!error)
            expired(id, generation);
    });
}

void HeadlessTimers::expired(int id, unsigned generation)
{
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.generation != generation)
        return;
    Timer& timer = it->second;
    // With period 100 ms and expiry at 1000, next is 1100; if the loop only gets here at 1250,
    // next is behind now and becomes 1350, so the ticks due at 1100 and 1200 are dropped.
    auto next = timer.timer->expiry() + timer.period;
    auto now = std::chrono::steady_clock::now();
    if (next <= now)
        next = now + timer.period;
    timer.timer->expires_at(next);
    // Re-arms before tick_ so that a kill or set from the handler replaces this wait; `timer` is
    // not touched after tick_, which may erase it.
    arm(id, timer);
    tick_(id);
}

}  // namespace ui
