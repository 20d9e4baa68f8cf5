// The input pump and the paced stream replays: both turn bytes into
// "broadcast" or "send" commands of at most maxChunkBytes bytes, each made
// small enough that its request fits one queue message.
#include "app/veltrop_dlg.hpp"

#include "platform/log.hpp"
#include "res/resource.hpp"
#include "worker/session_requests.hpp"
#include "worker/stream_request.hpp"
#include "worker/stream_text.hpp"
#include "worker/text_queue.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

void CVeltropDlg::PumpInput()
{
    if (!m_pWorker || !m_pWorker->connected)
        return;
    ReadInput();
    window().setText(IDC_BYTES_RECEIVED, std::to_string(m_nBytesReceived));
    SendPending();
    SendReplays();
}

void CVeltropDlg::ReadInput()
{
    // The device reads straight into the free space of m_strPending.
    std::size_t taken = 0;
    while (m_pComm && taken < kMaxReadPerTick && m_strPending.size() < kMaxPending) {
        const PendingInput::Space space = m_strPending.space(
            std::min({kReadBlock, kMaxReadPerTick - taken, kMaxPending - m_strPending.size()}));
        const std::size_t got = m_pComm->ReadBytes(space.data, space.size);
        if (got == 0)
            break;
        m_strPending.commit(got);
        taken += got;
        m_nBytesReceived += static_cast<std::int64_t>(got);
    }
}

void CVeltropDlg::SendPending()
{
    const std::u16string session = SessionName();
    while (!m_strPending.empty()) {
        if (!m_pWorker->connected || m_pWorker->QueuedRequests() >= TextQueue::capacity)
            break;
        const std::string_view rest = m_strPending.front(maxChunkBytes);
        StreamRequest::Fitted chunk = StreamRequest(session, cmds::broadcast, m_cache.size()).Fit(rest);
        if (chunk.length == 0) {
            Log("Session name too long for an input chunk");
            break;
        }
        if (!QueueRequest(std::move(chunk.text), *m_pWorker))
            break;
        m_cache.append(rest.substr(0, chunk.length));
        m_strPending.drop(chunk.length);
        window().setText(IDC_TRANSFERRED, std::to_string(m_cache.size()));
    }
}

void CVeltropDlg::StartReplay(const std::u16string& sender, std::int64_t from)
{
    const Replay replay{sender, static_cast<std::uint64_t>(from), m_cache.size()};
    // Bytes a pending replay of the same participant is still to send need
    // not go twice.
    const bool covered = std::any_of(m_replays.begin(), m_replays.end(), [&](const Replay& r) {
        return r.sender == sender && r.pos <= replay.pos && replay.end <= r.end;
    });
    if (replay.pos < replay.end && !covered) {
        if (m_replays.size() < kMaxReplays)
            m_replays.push_back(replay);
        else
            Log("Stream replay dropped: " + std::to_string(kMaxReplays) + " replays already pending");
    }
    SendReplays();
}

void CVeltropDlg::SendReplays()
{
    const std::u16string session = SessionName();
    while (!m_replays.empty()) {
        Replay& replay = m_replays.front();
        // An incoming broadcast may have cut the cache meanwhile, and a part
        // lost to a failing disk is skipped.
        const std::uint64_t end = std::min<std::uint64_t>(replay.end, m_cache.size());
        replay.pos = m_cache.nextHeld(replay.pos);
        if (replay.pos >= end) {
            m_replays.pop_front();
            continue;
        }
        if (!m_pWorker->connected || m_pWorker->QueuedRequests(TextQueue::Lane::background) >= kReplayQueueLimit ||
            m_pWorker->QueuedRequests() >= TextQueue::capacity)
            return;

        m_replayBuffer.resize(maxChunkBytes);
        const std::size_t got = m_cache.read(replay.pos, std::min<std::uint64_t>(end - replay.pos, maxChunkBytes),
                                             m_replayBuffer.data());
        if (got == 0) {
            Log("Stream replay stopped: the stream cache could not be read");
            m_replays.pop_front();
            continue;
        }
        const std::string_view rest(m_replayBuffer.data(), got);
        // The owner gets a broadcast; anyone else a send to their identifier.
        const bool toOwner = replay.sender == cmds::sessionOwner;
        const StreamRequest request(session, toOwner ? cmds::broadcast : cmds::send, replay.pos,
                                    toOwner ? nullptr : &replay.sender);
        StreamRequest::Fitted chunk = request.Fit(rest);
        if (chunk.length == 0) {
            Log("Stream replay does not fit a queue message");
            m_replays.pop_front();
            continue;
        }
        if (!QueueRequest(std::move(chunk.text), *m_pWorker, TextQueue::Lane::background))
            return;
        replay.pos += chunk.length;
    }
}

void CVeltropDlg::DropReplays()
{
    const std::size_t queued = m_pWorker->DropQueued(TextQueue::Lane::background);
    if (queued > 0 || !m_replays.empty())
        Log("Stream replays dropped: " + std::to_string(m_replays.size()) + " pending, " + std::to_string(queued) +
            " requests queued");
    m_replays.clear();
}
