#include "worker/text_queue.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

// The queue behind every handle of one name.
class TextChannel {
public:
    std::mutex mutex;                  // guards both lanes
    std::condition_variable notFull;   // a text was taken
    std::condition_variable notEmpty;  // a text was added
    // Oldest first; together at most TextQueue::capacity texts.
    std::deque<std::string> ordinary;
    std::deque<std::string> background;

    std::deque<std::string>& lane(TextQueue::Lane which)
    {
        return which == TextQueue::Lane::ordinary ? ordinary : background;
    }
    std::size_t size() const { return ordinary.size() + background.size(); }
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

// Queues the text, cut at its first NUL, once there is room: waiting for as
// long as it takes, or at most `wait` when one is given. False, with nothing
// queued, for a text too long or when no room came in time.
bool Put(TextChannel& channel, std::string text, TextQueue::Lane lane,
         std::optional<std::chrono::milliseconds> wait)
{
    if (text.size() > TextQueue::maxText)
        return false;
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    std::unique_lock<std::mutex> lock(channel.mutex);
    const auto hasRoom = [&channel] { return channel.size() < TextQueue::capacity; };
    if (!wait)
        channel.notFull.wait(lock, hasRoom);
    else if (!channel.notFull.wait_for(lock, *wait, hasRoom))
        return false;
    channel.lane(lane).push_back(std::move(text));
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
    return channel_->size();
}

std::size_t TextQueue::waiting(Lane lane) const
{
    std::lock_guard<std::mutex> lock(channel_->mutex);
    return channel_->lane(lane).size();
}

bool TextQueue::send(std::string text, Lane lane)
{
    return Put(*channel_, std::move(text), lane, std::nullopt);
}

bool TextQueue::sendWithin(const std::string& text, std::chrono::milliseconds wait)
{
    return Put(*channel_, text, Lane::ordinary, wait);
}

std::string TextQueue::receive()
{
    std::unique_lock<std::mutex> lock(channel_->mutex);
    channel_->notEmpty.wait(lock, [this] { return channel_->size() > 0; });
    std::deque<std::string>& lane = channel_->ordinary.empty() ? channel_->background : channel_->ordinary;
    std::string text = std::move(lane.front());
    lane.pop_front();
    lock.unlock();
    channel_->notFull.notify_one();
    return text;
}

std::size_t TextQueue::discard(Lane lane)
{
    std::unique_lock<std::mutex> lock(channel_->mutex);
    std::deque<std::string>& texts = channel_->lane(lane);
    const std::size_t dropped = texts.size();
    texts.clear();
    lock.unlock();
    channel_->notFull.notify_all();
    return dropped;
}
