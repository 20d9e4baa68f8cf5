#include "worker/stream_request.hpp"

#include <cstring>

#include "json/json_text.hpp"
#include "worker/protocol.hpp"
#include "worker/stream_text.hpp"

namespace {

// Appends the quoted text; false when an unpaired surrogate in it ended the
// request there. The quotes around it keep a surrogate pair from spanning two
// pieces, so converting piece by piece cuts where converting the whole
// request would.
bool AppendQuoted(std::string& out, const std::u16string& text)
{
    return AppendUtf8UpToBadSurrogate(out, QuoteText(text));
}

// Appends the quoted member name and its colon.
void AppendKey(std::string& out, const char16_t* key)
{
    AppendQuoted(out, key);
    out += ':';
}

}  // namespace

StreamRequest::StreamRequest(const std::u16string& session, const std::u16string& cmd, std::uint64_t streamPos,
                             const std::u16string* recipient)
{
    // Members in key order: cmd, data (licenseid, stream, streampos), func,
    // sessionid.
    head = '{';
    AppendKey(head, keys::cmd);
    cutBeforeStream = !AppendQuoted(head, cmd);
    if (cutBeforeStream)
        return;
    head += ',';
    AppendKey(head, keys::data);
    head += '{';
    if (recipient) {
        AppendKey(head, keys::licenseid);
        cutBeforeStream = !AppendQuoted(head, *recipient);
        if (cutBeforeStream)
            return;
        head += ',';
    }
    AppendKey(head, keys::stream);
    head += '"';

    tail = "\",";
    AppendKey(tail, keys::streampos);
    AppendQuoted(tail, WidenAscii(std::to_string(streamPos)));
    tail += "},";
    AppendKey(tail, keys::func);
    AppendQuoted(tail, funcs::sessionCmd);
    tail += ',';
    AppendKey(tail, keys::sessionid);
    if (AppendQuoted(tail, session))
        tail += '}';
}

std::size_t StreamRequest::Size(std::size_t length, std::size_t slashes) const
{
    if (cutBeforeStream)
        return head.size();
    return head.size() + QuotedStreamLength(length, slashes) + tail.size();
}

std::size_t StreamRequest::LargestChunk(std::string_view bytes) const
{
    const std::size_t frame = Size(0, 0);
    if (cutBeforeStream)
        return frame <= maxQueueText ? bytes.size() : 0;
    if (frame >= maxQueueText)
        return 0;
    return LongestQuotedStreamWithin(bytes, maxQueueText - frame);
}

namespace {

// The stream text is written into a buffer kept for the thread and sized
// for the worst case, then copied out at its real length: the request is
// allocated once at its size, and no worst-case room is cleared or kept with
// it (it waits in the queue).
char* Scratch(std::size_t room)
{
    thread_local std::string scratch;
    if (scratch.size() < room)
        scratch.resize(room);
    return scratch.data();
}

}  // namespace

std::string StreamRequest::Text(std::string_view chunk) const
{
    if (cutBeforeStream)
        return head;
    char* const begin = Scratch(head.size() + MaxQuotedStreamLength(chunk.size()) + streamWriteSlack + tail.size());
    std::memcpy(begin, head.data(), head.size());
    char* const end = WriteQuotedStream(chunk, begin + head.size());
    std::memcpy(end, tail.data(), tail.size());
    return std::string(begin, static_cast<std::size_t>(end - begin) + tail.size());
}

StreamRequest::Fitted StreamRequest::Fit(std::string_view bytes) const
{
    const std::size_t frame = Size(0, 0);
    if (cutBeforeStream)
        return frame <= maxQueueText && !bytes.empty() ? Fitted{bytes.size(), head} : Fitted{0, {}};
    if (frame >= maxQueueText)
        return {0, {}};
    const std::size_t budget = maxQueueText - frame;
    char* const begin = Scratch(maxQueueText + streamWriteSlack);
    std::memcpy(begin, head.data(), head.size());
    std::size_t length = 0;
    char* const end = WriteQuotedStreamWithin(bytes, budget, begin + head.size(), length);
    if (length == 0)
        return {0, {}};
    std::memcpy(end, tail.data(), tail.size());
    return {length, std::string(begin, static_cast<std::size_t>(end - begin) + tail.size())};
}
