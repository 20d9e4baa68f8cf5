// The input bytes read from the device and not yet sent, oldest first. The
// device reads straight into the free space and the pump takes chunks off
// the front, so nothing is cleared before a read and nothing left is moved
// after a chunk is taken: at full speed several MiB wait here, and moving
// them down at every tick would cost more than reading them.
//
// How it works: a ring. The bytes run from the oldest one and may wrap past
// the end of the storage to its start; a chunk that wraps is copied into a
// buffer of its own, at most once per trip round the ring. The storage
// grows, by doubling, only when the bytes waiting need it, so a slow device
// keeps it small.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class PendingInput {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Drops every byte; the storage stays for the next ones.
    void clear();
    PendingInput& operator+=(std::string_view bytes);

    // Free space right after the newest byte, in one piece, for up to `max`
    // bytes: fewer where the ring wraps (the rest comes with the next call),
    // never none for a `max` above 0. Write into it, then commit what was
    // written.
    struct Space {
        char* data;
        std::size_t size;
    };
    Space space(std::size_t max);
    void commit(std::size_t count);

    // The oldest `count` bytes (at most size()), valid until the next change.
    std::string_view front(std::size_t count);
    // Drops the oldest `count` bytes (at most size()).
    void drop(std::size_t count);

private:
    // Makes room for `count` more bytes, the waiting ones moved to the start.
    void grow(std::size_t count);

    std::unique_ptr<char[]> ring_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;  // the oldest byte
    std::size_t size_ = 0;
    std::string wrapped_;  // a front that wraps, in one piece
};
