// Puts the chunks of one session stream in order for the viewer. Chunks come
// by position, from live broadcasts and from a replay that may overlap them;
// each stream byte is handed on exactly once, in order, and a chunk past the
// end of what was handed on waits until the gap before it is filled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tools {

class StreamPlacer {
public:
    // Most bytes held back waiting for a gap; beyond it place() throws
    // std::length_error (a stream that never fills its gaps).
    static constexpr std::size_t maxHeld = 512u * 1024 * 1024;

    explicit StreamPlacer(std::function<void(std::string_view)> write);

    void place(std::uint64_t pos, const std::string& bytes);
    // Bytes handed on so far: the position the stream is complete up to.
    std::uint64_t written() const { return written_; }
    // Whether chunks wait for a gap before them.
    bool waiting() const { return !held_.empty(); }

private:
    void writeFrom(std::uint64_t pos, const std::string& bytes);

    std::function<void(std::string_view)> write_;
    std::uint64_t written_ = 0;
    std::multimap<std::uint64_t, std::string> held_;  // by position
    std::size_t heldBytes_ = 0;
};

}  // namespace tools
