/*
 * The link and its handles share one HandleState; close swaps it out under the link's mutex and
 * then marks it dead under its own, so a post either queues before close finishes or sees alive
 * false.
 */
#include "ui/window_handle.hpp"

namespace ui {

bool WindowHandle::exists() const
{
    if (!state_)
        return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->alive;
}

bool WindowHandle::post(unsigned message) const
{
    if (!state_)
        return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->alive)
        return false;
    state_->queue(message);
    return true;
}

void WindowLink::open(std::function<void(unsigned)> queue)
{
    // Handles of an earlier opening are killed first, so they never reach the new window.
    close();
    auto state = std::make_shared<detail::HandleState>();
    state->queue = std::move(queue);
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = std::move(state);
}

void WindowLink::close()
{
    std::shared_ptr<detail::HandleState> state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under mutex_ and released before the state's lock, so the two locks are never
        // held together.
        state.swap(state_);
    }
    if (!state)
        return;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->alive = false;
    state->queue = nullptr;
}

WindowHandle WindowLink::handle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return WindowHandle(state_);
}

}  // namespace ui
