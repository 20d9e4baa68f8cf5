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
    close();
    state_ = std::make_shared<detail::HandleState>();
    state_->queue = std::move(queue);
}

void WindowLink::close()
{
    if (!state_)
        return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->alive = false;
        state_->queue = nullptr;
    }
    state_.reset();
}

}  // namespace ui
