/*
 * Keeps written_ as the end of what has been handed on: place() writes a chunk that reaches that
 * end, then drains held chunks the new end has reached, while chunks starting beyond it wait by
 * position.
 */
#include "tools/stream_placer.hpp"

#include <stdexcept>

namespace tools {

StreamPlacer::StreamPlacer(std::function<void(std::string_view)> write) : write_(std::move(write)) {}

void StreamPlacer::place(std::uint64_t pos, const std::string& bytes)
{
    if (pos > written_) {
        if (heldBytes_ + bytes.size() > maxHeld)
            throw std::length_error("too many stream bytes wait for a gap to fill");
        held_.emplace(pos, bytes);
        heldBytes_ += bytes.size();
        return;
    }
    writeFrom(pos, bytes);
    // Each pass takes the first held chunk; every chunk is taken once.
    while (!held_.empty() && held_.begin()->first <= written_) {
        const auto first = held_.begin();
        const std::uint64_t at = first->first;
        const std::string chunk = std::move(first->second);
        heldBytes_ -= chunk.size();
        held_.erase(first);
        writeFrom(at, chunk);
    }
}

void StreamPlacer::writeFrom(std::uint64_t pos, const std::string& bytes)
{
    const std::uint64_t end = pos + bytes.size();
    if (end <= written_)
        return;
    // Only the unwritten tail goes on: with written_ 100, a 50-byte chunk at 80 hands on its last
    // 30 bytes and moves written_ to 130.
    const std::string_view fresh = std::string_view(bytes).substr(static_cast<std::size_t>(written_ - pos));
    write_(fresh);
    written_ = end;
}

}  // namespace tools
