#include "worker/text_queue.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

// The queue behind every handle of one name.
class TextChannel {
public:
    std::mutex mutex;                  // guards texts
    std::condition_variable notFull;   // a text was taken
    std::condition_variable notEmpty;  // a text was added
    std::deque<std::string> texts;     // at most TextQueue::capacity, oldest first
};

namespace {

// The names this process has created and not yet removed. A name keeps its
// queue even while no handle is open, as a created queue does until removed.
struct Registry {
    std::mutex mutex;  // guards byName
    std::map<std::string, std::shared_ptr<TextChannel>> byName;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Queues the text, cut at its first NUL, once waitForRoom (called with the
// queue locked and the condition it waits for) says there is room; false,
// with nothing queued, for a text too long or when no room came.
template <typename WaitForRoom>
bool Put(TextChannel& channel, const std::string& text, WaitForRoom waitForRoom)
{
    if (text.size() > TextQueue::maxText)
        return false;
    std::unique_lock<std::mutex> lock(channel.mutex);
    if (!waitForRoom(lock, [&channel] { return channel.texts.size() < TextQueue::capacity; }))
        return false;
    channel.texts.push_back(text.substr(0, text.find('\0')));
    lock.unlock();
    channel.notEmpty.notify_one();
    return true;
}

}  // namespace

TextQueue::TextQueue(std::shared_ptr<TextChannel> channel) : channel_(std::move(channel))
{
}

std::unique_ptr<TextQueue> TextQueue::Create(const char* name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto created = registry.byName.emplace(name, std::make_shared<TextChannel>());
    if (!created.second)
        throw std::runtime_error(std::string("message queue \"") + name + "\" already exists");
    return std::unique_ptr<TextQueue>(new TextQueue(created.first->second));
}

std::unique_ptr<TextQueue> TextQueue::Open(const char* name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.byName.find(name);
    if (found == registry.byName.end())
        throw std::runtime_error(std::string("no message queue \"") + name + "\"");
    return std::unique_ptr<TextQueue>(new TextQueue(found->second));
}

bool TextQueue::Remove(const char* name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.byName.erase(name) > 0;
}

std::size_t TextQueue::waiting() const
{
    std::lock_guard<std::mutex> lock(channel_->mutex);
    return channel_->texts.size();
}

bool TextQueue::send(const std::string& text)
{
    return Put(*channel_, text, [this](std::unique_lock<std::mutex>& lock, auto hasRoom) {
        channel_->notFull.wait(lock, hasRoom);
        return true;
    });
}

bool TextQueue::sendWithin(const std::string& text, std::chrono::milliseconds wait)
{
    return Put(*channel_, text, [this, wait](std::unique_lock<std::mutex>& lock, auto hasRoom) {
        return channel_->notFull.wait_for(lock, wait, hasRoom);
    });
}

std::string TextQueue::receive()
{
    std::unique_lock<std::mutex> lock(channel_->mutex);
    channel_->notEmpty.wait(lock, [this] { return !channel_->texts.empty(); });
    std::string text = std::move(channel_->texts.front());
    channel_->texts.pop_front();
    lock.unlock();
    channel_->notFull.notify_one();
    return text;
}
