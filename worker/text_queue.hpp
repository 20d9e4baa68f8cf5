// One handle to a named, system-wide message queue that carries texts between
// the window thread and the worker thread. Every message is the text followed
// by one NUL byte, sent with priority 0, so the queue is first in, first out;
// a receiver takes the bytes up to the first NUL, so a text with a NUL inside
// arrives cut there. Each handle is used by one thread only (its receive
// buffer is its own); the queue itself is locked by the library.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/interprocess/ipc/message_queue.hpp>

class TextQueue {
public:
    static constexpr std::size_t capacity = 128;       // messages that can wait
    static constexpr std::size_t messageSize = 65536;  // bytes of one message
    static constexpr std::size_t maxText = messageSize - 1;  // room for the NUL

    // Create only: throws boost::interprocess::interprocess_exception when a
    // queue of that name exists or cannot be made.
    static std::unique_ptr<TextQueue> Create(const char* name);
    // Open only: throws when no queue of that name exists.
    static std::unique_ptr<TextQueue> Open(const char* name);
    // Removes the name; queues already open stay usable. False when there
    // was nothing to remove.
    static bool Remove(const char* name);

    // Messages waiting now, read under the queue's own lock.
    std::size_t waiting() const;
    // Blocks while the queue is full. Returns false, and sends nothing, for a
    // text longer than maxText.
    bool send(const std::string& text);
    // Like send, but waits at most `wait` for room; false when the queue
    // stayed full (or the text is too long), with nothing sent.
    bool sendWithin(const std::string& text, std::chrono::milliseconds wait);
    // Blocks until a message waits; returns its text up to the first NUL.
    std::string receive();

private:
    explicit TextQueue(std::unique_ptr<boost::interprocess::message_queue> queue);

    std::unique_ptr<boost::interprocess::message_queue> queue_;
    std::vector<char> buffer_;  // one whole message, for receive
};
