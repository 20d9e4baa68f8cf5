// One handle to a message queue that carries texts between the window thread
// and the worker thread of this process. The queue lives in this process's
// memory only: no other process can see, read, remove or block it. Its name
// is looked up in a registry of this process, so the window side creates it
// and the worker side opens it by name, as two handles to one queue.
//
// The queue holds at most `capacity` texts of at most `maxText` bytes each (a
// message of `messageSize` bytes is a text and its terminating NUL), in two
// lanes, as a message queue keeps messages of two priorities: each lane is
// first in, first out, and a text of the background lane is taken only while
// the ordinary lane is empty. The capacity covers both lanes together. A text
// is kept only up to its first NUL, so a text with a NUL inside arrives cut
// there. The queue's own mutex guards the
// waiting texts and their count; handles may be used from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

class TextChannel;

class TextQueue {
public:
    static constexpr std::size_t capacity = 128;       // messages that can wait
    static constexpr std::size_t messageSize = 65536;  // bytes of one message, NUL included
    static constexpr std::size_t maxText = messageSize - 1;  // room for the NUL

    // Create only: throws std::runtime_error when a queue of that name
    // exists in this process.
    static std::unique_ptr<TextQueue> Create(const char* name);
    // Open only: throws std::runtime_error when no queue of that name exists.
    static std::unique_ptr<TextQueue> Open(const char* name);
    // Removes the name; queues already open stay usable until their last
    // handle goes. False when there was nothing to remove.
    static bool Remove(const char* name);

    enum class Lane { ordinary, background };

    // Messages waiting now in both lanes, or in one, read under the queue's
    // lock.
    std::size_t waiting() const;
    std::size_t waiting(Lane lane) const;
    // Blocks while the queue is full. Returns false, and sends nothing, for a
    // text longer than maxText. The text is moved into the queue, not copied.
    bool send(std::string text, Lane lane = Lane::ordinary);
    // Like send to the ordinary lane, but waits at most `wait` for room;
    // false when the queue stayed full (or the text is too long), with
    // nothing sent.
    bool sendWithin(const std::string& text, std::chrono::milliseconds wait);
    // Blocks until a message waits; returns the oldest text of the ordinary
    // lane, or of the background lane when the ordinary one is empty, up to
    // its first NUL.
    std::string receive();
    // Drops every text waiting in the lane; returns how many there were.
    std::size_t discard(Lane lane);

private:
    explicit TextQueue(std::shared_ptr<TextChannel> channel);

    std::shared_ptr<TextChannel> channel_;
};
