/*
 * A ring of pending bytes: space and commit fill it at the newest end, and front and drop empty it
 * from the oldest end. grow reallocates and moves the waiting bytes to the start, which sets
 * begin_ back to 0.
 */
#include "app/pending_input.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The first storage: one device read's worth.
constexpr std::size_t kInitialCapacity = 64 << 10;

}  // namespace

void PendingInput::clear()
{
    begin_ = size_ = 0;
}

PendingInput& PendingInput::operator+=(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Each pass copies what fits in one piece. For example, with capacity 8, begin_ 5 and
        // size_ 2, four bytes go as one at offset 7 and then three at offset 0.
        const Space free = space(bytes.size());
        std::memcpy(free.data, bytes.data(), free.size);
        commit(free.size);
        bytes.remove_prefix(free.size);
    }
    return *this;
}

PendingInput::Space PendingInput::space(std::size_t max)
{
    if (max == 0)
        return {nullptr, 0};
    if (capacity_ - size_ < max)
        grow(max);
    // capacity_ is above zero here: with no storage, capacity_ - size_ is 0, so grow has already
    // run.
    const std::size_t end = (begin_ + size_) % capacity_;
    // Up to the end of the storage, or up to the oldest byte once wrapped.
    const std::size_t free = end >= begin_ ? capacity_ - end : begin_ - end;
    return {ring_.get() + end, std::min(free, max)};
}

void PendingInput::commit(std::size_t count)
{
    size_ += count;
}

std::string_view PendingInput::front(std::size_t count)
{
    count = std::min(count, size_);
    const std::size_t first = std::min(count, capacity_ - begin_);
    if (first == count)
        return std::string_view(ring_.get() + begin_, count);
    // A front that crosses the end of the storage is copied here, and the next wrapping front
    // overwrites it.
    wrapped_.assign(ring_.get() + begin_, first);
    wrapped_.append(ring_.get(), count - first);
    return wrapped_;
}

void PendingInput::drop(std::size_t count)
{
    count = std::min(count, size_);
    size_ -= count;
    // Once empty, the next bytes start at the beginning, in one piece.
    begin_ = size_ == 0 ? 0 : (begin_ + count) % capacity_;
}

void PendingInput::grow(std::size_t count)
{
    // For example, 64 KiB holding 60 KiB grows to 128 KiB when asked for 10 KiB more, and to 260
    // KiB when asked for 200 KiB more.
    const std::size_t capacity = std::max({kInitialCapacity, 2 * capacity_, size_ + count});
    std::unique_ptr<char[]> ring(new char[capacity]);
    if (size_ > 0) {
        const std::size_t first = std::min(size_, capacity_ - begin_);
        std::memcpy(ring.get(), ring_.get() + begin_, first);
        std::memcpy(ring.get() + first, ring_.get(), size_ - first);
    }
    ring_ = std::move(ring);
    capacity_ = capacity;
    begin_ = 0;
}
