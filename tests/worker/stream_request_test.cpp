#include "worker/stream_request.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/random_bytes.hpp"
#include "worker/protocol.hpp"
#include "worker/stream_text.hpp"

namespace {

using testsupport::RandomBytes;

// What the request is for, apart from its chunk.
struct Shape {
    const char* scenario;
    std::u16string session;
    std::u16string cmd;
    std::uint64_t pos;
    std::optional<std::u16string> recipient;

    StreamRequest Fast() const { return StreamRequest(session, cmd, pos, recipient ? &*recipient : nullptr); }

    // The general builder's text: the reference.
    std::string General(const std::string& bytes) const
    {
        ArgMap data{{keys::stream, StreamText(bytes)}, {keys::streampos, WidenAscii(std::to_string(pos))}};
        if (recipient)
            data[keys::licenseid] = *recipient;
        return SessionRequestText(&cmd, &data, funcs::sessionCmd, session);
    }
};

const Shape broadcast{"broadcast", u"S", cmds::broadcast, 0, std::nullopt};
const Shape send{"send", u"S", cmds::send, 12345, u"p7/\u00e9"};

// Session names and recipients that the JSON text escapes or encodes, and
// unpaired surrogates that end the UTF-8 text after the stream (in the
// session name) or before it (in the recipient or the command word).
const Shape shapes[] = {
    broadcast,
    send,
    {"escapes", u"a/b\"c\\d\u0001\t\r", cmds::broadcast, UINT64_MAX, std::nullopt},
    {"non-ASCII", u"caf\u00e9 \u65e5\u672c \U0001F600", cmds::send, 1, u"Zo\u00eb \U0001F600"},
    {"cut in the session name", std::u16string{u'a', 0xD800, u'b'}, cmds::broadcast, 7, std::nullopt},
    {"cut in the recipient", u"S", cmds::send, 0, std::u16string{u'p', 0xDC00}},
    {"cut in the command", u"S", std::u16string{u'x', 0xD800}, 0, std::nullopt},
};

// All 0xFF encodes as "/" only; every fifth byte random mixes "/" with
// other characters at every place in a group.
std::string MostlySlashes(std::size_t count)
{
    std::string bytes(count, '\xFF');
    const std::string random = RandomBytes(count, 11);
    for (std::size_t i = 0; i < count; i += 5)
        bytes[i] = random[i];
    return bytes;
}

struct Content {
    const char* name;
    std::string (*make)(std::size_t count);
};

const Content contents[] = {
    {"zero bytes", [](std::size_t count) { return std::string(count, '\0'); }},
    {"random", [](std::size_t count) { return RandomBytes(count, unsigned(count)); }},
    {"0xFF", [](std::size_t count) { return std::string(count, '\xFF'); }},
    {"mostly slashes", MostlySlashes},
};

// Where the fast text first leaves the expected one, instead of two texts of
// 45,000 bytes in the failure message.
::testing::AssertionResult SameText(const std::string& fast, const std::string& general)
{
    if (fast == general)
        return ::testing::AssertionSuccess();
    const auto mismatch = std::mismatch(fast.begin(), fast.end(), general.begin(), general.end());
    const std::size_t at = static_cast<std::size_t>(mismatch.first - fast.begin());
    return ::testing::AssertionFailure() << "sizes " << fast.size() << " and " << general.size()
                                         << ", first difference at " << at << ": \""
                                         << fast.substr(at > 20 ? at - 20 : 0, 40) << "\" against \""
                                         << general.substr(at > 20 ? at - 20 : 0, 40) << "\"";
}

// The one-pass request is the request for the largest chunk that fits.
void ExpectFitAgrees(const StreamRequest& request, std::string_view bytes)
{
    const std::size_t n = request.LargestChunk(bytes);
    const StreamRequest::Fitted fitted = request.Fit(bytes);
    EXPECT_EQ(fitted.length, n);
    EXPECT_TRUE(SameText(fitted.text, n > 0 ? request.Text(bytes.substr(0, n)) : ""));
}

// Every length class of a chunk (length mod 3; around the 57-byte line of 76
// characters; the lengths of the stream text's boundary table; the largest
// chunk) in every content and every shape of request: the fast text is the
// general builder's, the computed size is the text's, and the one-pass
// request is the same.
TEST(StreamRequest, WritesTheGeneralBuildersText)
{
    const std::size_t lengths[] = {0,   1,   2,    3,    4,    5,    56,    57,    58,    59,    60,
                                   113, 114, 115,  116,  1000, 1001, 1002, 32766, 32767, 32768};
    for (const Content& content : contents) {
        for (const std::size_t length : lengths) {
            const std::string bytes = content.make(length);
            SCOPED_TRACE(std::string(content.name) + ", " + std::to_string(length) + " bytes");
            const std::u16string stream = StreamText(bytes);
            const std::size_t slashes = StreamSlashes(bytes);
            EXPECT_EQ(slashes, std::size_t(std::count(stream.begin(), stream.end(), u'/')));
            for (const Shape& shape : shapes) {
                SCOPED_TRACE(shape.scenario);
                const StreamRequest request = shape.Fast();
                const std::string text = request.Text(bytes);
                EXPECT_TRUE(SameText(text, shape.General(bytes)));
                EXPECT_EQ(request.Size(bytes.size(), slashes), text.size());
                ExpectFitAgrees(request, bytes);
            }
        }
    }
}

std::size_t GeneralSize(const Shape& shape, const std::string& bytes)
{
    return shape.General(bytes).size();
}

// The answer is exact: its request fits in a queue message and one byte more
// would not; the one-pass request agrees.
void ExpectLargestFit(const Shape& shape, const std::string& bytes)
{
    ExpectFitAgrees(shape.Fast(), bytes);
    const std::size_t n = shape.Fast().LargestChunk(bytes);
    ASSERT_LE(n, bytes.size());
    if (n > 0) {
        EXPECT_LE(GeneralSize(shape, bytes.substr(0, n)), maxQueueText);
    }
    if (n < bytes.size()) {
        EXPECT_GT(GeneralSize(shape, bytes.substr(0, n + 1)), maxQueueText);
    }
}

Shape Named(const Shape& shape, std::u16string session, std::uint64_t pos)
{
    Shape named = shape;
    named.session = std::move(session);
    named.pos = pos;
    return named;
}

TEST(StreamRequestLargestChunk, RandomChunkFitsWhole)
{
    const std::string bytes = RandomBytes(maxChunkBytes, 7);
    EXPECT_EQ(broadcast.Fast().LargestChunk(bytes), maxChunkBytes);
    EXPECT_LE(GeneralSize(broadcast, bytes), maxQueueText);
}

// 0xFF bytes encode as "/" only, each written as two characters: the whole
// chunk's request is about 90,000 bytes, so only a part fits. The sizes are
// those the general builder's own search chose for these requests.
TEST(StreamRequestLargestChunk, AllOnesChunkIsCutExactly)
{
    const std::string bytes(maxChunkBytes, '\xFF');
    EXPECT_GT(GeneralSize(broadcast, bytes), 85000u);
    const struct {
        std::u16string session;
        std::uint64_t pos;
        std::size_t count;
    } cases[] = {
        {u"S", 0, 23912},
        {u"bench session", 1234567, 23904},
        {u"e2e", 10000000000, 23907},
    };
    for (const auto& c : cases) {
        const Shape shape = Named(broadcast, c.session, c.pos);
        EXPECT_EQ(shape.Fast().LargestChunk(bytes), c.count);
        ExpectLargestFit(shape, bytes);
    }
}

// Names of every length over a span move the boundary through every position
// within a group and a line, for a broadcast and for a send with its member
// before the stream; names with escapes, non-ASCII letters, an unpaired
// surrogate and a long stream position change the fixed part of the request.
// An unpaired surrogate in the send's member cuts the request before the
// stream, so the whole chunk fits.
TEST(StreamRequestLargestChunk, ExactForEveryBoundaryPosition)
{
    const std::string ones(maxChunkBytes, '\xFF');
    const std::string mixed = MostlySlashes(maxChunkBytes);
    for (std::size_t length = 0; length < 80; ++length) {
        SCOPED_TRACE(length);
        const std::u16string name(length, u'n');
        ExpectLargestFit(Named(broadcast, name, 12345), ones);
        ExpectLargestFit(Named(broadcast, name, 0), mixed);
        ExpectLargestFit(Named(send, name, 12345), ones);
        ExpectLargestFit(Named(send, name, 0), mixed);
    }
    const std::u16string names[] = {u"a/b\"c\\d", u"caf\u00e9 \u65e5\u672c \U0001F600",
                                    std::u16string{u'a', 0xD800, u'b'}};
    for (const std::u16string& name : names) {
        ExpectLargestFit(Named(broadcast, name, UINT64_MAX), ones);
        ExpectLargestFit(Named(broadcast, name, 0), mixed);
        ExpectLargestFit(Named(send, name, UINT64_MAX), ones);
    }
    Shape cutSend = send;
    cutSend.recipient = std::u16string{u'p', 0xD800};
    EXPECT_EQ(cutSend.Fast().LargestChunk(ones), maxChunkBytes);
    ExpectLargestFit(cutSend, ones);
}

// A session name that leaves room for only a few bytes, or none.
TEST(StreamRequestLargestChunk, NearlyFullRequest)
{
    const std::string bytes(maxChunkBytes, '\xFF');
    const std::size_t frame = GeneralSize(Named(broadcast, u"", 0), "");
    for (std::size_t room = 0; room <= 14; ++room) {
        SCOPED_TRACE(room);
        const Shape shape = Named(broadcast, std::u16string(maxQueueText - frame - room, u'n'), 0);
        ExpectLargestFit(shape, bytes);
        ExpectLargestFit(shape, RandomBytes(20, unsigned(room)));
    }
    // 0xFF bytes cost 5, 6 and 8 characters for 1, 2 and 3 of them ("\/w==", "\/\/8=", "\/\/\/\/").
    const struct {
        std::size_t room;
        std::size_t count;
    } smallest[] = {{4, 0}, {5, 1}, {6, 2}, {7, 2}, {8, 3}};
    for (const auto& c : smallest) {
        const Shape shape = Named(broadcast, std::u16string(maxQueueText - frame - c.room, u'n'), 0);
        EXPECT_EQ(shape.Fast().LargestChunk(bytes), c.count) << "room " << c.room;
    }
    EXPECT_EQ(Named(broadcast, std::u16string(maxQueueText, u'n'), 0).Fast().LargestChunk(bytes), 0u);
    EXPECT_EQ(broadcast.Fast().LargestChunk(""), 0u);
    ExpectFitAgrees(Named(broadcast, std::u16string(maxQueueText, u'n'), 0).Fast(), bytes);
    ExpectFitAgrees(broadcast.Fast(), "");
}

}  // namespace
