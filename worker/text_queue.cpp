#include "worker/text_queue.hpp"

#include <cstring>
#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace ipc = boost::interprocess;

TextQueue::TextQueue(std::unique_ptr<ipc::message_queue> queue)
    : queue_(std::move(queue)), buffer_(messageSize)
{
}

std::unique_ptr<TextQueue> TextQueue::Create(const char* name)
{
    auto queue = std::make_unique<ipc::message_queue>(ipc::create_only, name, capacity, messageSize);
    return std::unique_ptr<TextQueue>(new TextQueue(std::move(queue)));
}

std::unique_ptr<TextQueue> TextQueue::Open(const char* name)
{
    auto queue = std::make_unique<ipc::message_queue>(ipc::open_only, name);
    return std::unique_ptr<TextQueue>(new TextQueue(std::move(queue)));
}

bool TextQueue::Remove(const char* name)
{
    return ipc::message_queue::remove(name);
}

std::size_t TextQueue::waiting() const
{
    return queue_->get_num_msg();
}

bool TextQueue::send(const std::string& text)
{
    if (text.size() > maxText)
        return false;
    // c_str() supplies the terminating NUL that travels with the text.
    queue_->send(text.c_str(), text.size() + 1, 0);
    return true;
}

bool TextQueue::sendWithin(const std::string& text, std::chrono::milliseconds wait)
{
    if (text.size() > maxText)
        return false;
    // The library measures its deadlines in universal time.
    const auto deadline = boost::posix_time::microsec_clock::universal_time() +
                          boost::posix_time::milliseconds(wait.count());
    return queue_->timed_send(text.c_str(), text.size() + 1, 0, deadline);
}

std::string TextQueue::receive()
{
    ipc::message_queue::size_type received = 0;
    unsigned int priority = 0;
    queue_->receive(buffer_.data(), buffer_.size(), received, priority);
    // The sender's NUL ends the text; a message without one (not ours) ends
    // at its received size.
    const void* nul = std::memchr(buffer_.data(), '\0', received);
    std::size_t length = nul ? static_cast<const char*>(nul) - buffer_.data() : received;
    return std::string(buffer_.data(), length);
}
