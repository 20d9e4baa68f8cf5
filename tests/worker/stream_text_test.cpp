#include "worker/stream_text.hpp"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "worker/protocol.hpp"

namespace {

std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(byte(generator));
    return bytes;
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Standard Base64 decoding that skips CR and LF, to check the encoder's
// output against its input.
std::string DecodeBase64(const std::string& text)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '=')
            continue;
        bits = (bits << 6) | unsigned(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The chunk sizes around the line length and the padding.
TEST(StreamText, LineBreaksAndPadding)
{
    const std::string line = std::string(76, 'A') + "\r\n";
    const struct {
        std::size_t count;
        std::string text;
    } cases[] = {
        {0, ""},
        {1, "AA=="},
        {2, "AAA="},
        {3, "AAAA"},
        {57, line},
        {58, line + "AA=="},
        {59, line + "AAA="},
        {60, line + "AAAA"},
        {114, line + line},
        {115, line + line + "AA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Narrow(StreamText(std::string(c.count, '\0'))), c.text);
    }
}

TEST(StreamText, StandardAlphabetMostSignificantBitsFirst)
{
    EXPECT_EQ(StreamText("Man"), u"TWFu");
    EXPECT_EQ(StreamText("Ma"), u"TWE=");
    EXPECT_EQ(StreamText("M"), u"TQ==");
    EXPECT_EQ(StreamText("\xFF\xFF\xFF"), u"////");
    EXPECT_EQ(StreamText("\xFB\xEF\xBE"), u"++++");
    EXPECT_EQ(StreamText("\xFF"), u"/w==");
    EXPECT_EQ(StreamText("\xFF\xFF"), u"//8=");
}

// Random chunks of every length class decode back to their bytes, and every
// line but the last holds exactly 76 characters.
TEST(StreamText, RoundTripsAndKeepsLinesOf76)
{
    for (const std::size_t count : {1u, 56u, 100u, 1000u, 1001u, 1002u, 32768u}) {
        SCOPED_TRACE(count);
        const std::string bytes = RandomBytes(count, unsigned(count));
        const std::string text = Narrow(StreamText(bytes));
        EXPECT_EQ(DecodeBase64(text), bytes);
        std::size_t start = 0;
        for (std::size_t brk = text.find("\r\n"); brk != std::string::npos; brk = text.find("\r\n", start)) {
            EXPECT_EQ(brk - start, 76u);
            start = brk + 2;
        }
        EXPECT_LE(text.size() - start, 76u);
        EXPECT_EQ(text.find_first_of("\r\n", start), std::string::npos);
    }
}

std::size_t RequestSize(const std::u16string& session, std::uint64_t pos, const std::string& bytes,
                        const std::u16string& cmd = cmds::broadcast, const ArgMap& extra = {})
{
    const std::string decimal = std::to_string(pos);
    const ArgMap top{{keys::cmd, cmd}, {keys::sessionid, session}};
    ArgMap data = extra;
    data[keys::stream] = StreamText(bytes);
    data[keys::streampos] = std::u16string(decimal.begin(), decimal.end());
    return BuildRequest(&top, funcs::sessionCmd, &data).size();
}

// The answer is exact: its request fits in a queue message and one byte more
// would not.
void ExpectLargestFit(const std::u16string& session, std::uint64_t pos, const std::string& bytes,
                      const std::u16string& cmd = cmds::broadcast, const ArgMap& extra = {})
{
    const std::size_t n = LargestStreamChunk(session, pos, bytes, cmd, extra);
    ASSERT_LE(n, bytes.size());
    if (n > 0) {
        EXPECT_LE(RequestSize(session, pos, bytes.substr(0, n), cmd, extra), maxQueueText);
    }
    if (n < bytes.size()) {
        EXPECT_GT(RequestSize(session, pos, bytes.substr(0, n + 1), cmd, extra), maxQueueText);
    }
}

TEST(LargestStreamChunk, RandomChunkFitsWhole)
{
    const std::string bytes = RandomBytes(maxChunkBytes, 7);
    EXPECT_EQ(LargestStreamChunk(u"S", 0, bytes), maxChunkBytes);
    EXPECT_LE(RequestSize(u"S", 0, bytes), maxQueueText);
}

// 0xFF bytes encode as "/" only, each written as two characters: the whole
// chunk's request is about 90,000 bytes, so only a part fits.
TEST(LargestStreamChunk, AllOnesChunkIsCutExactly)
{
    const std::string bytes(maxChunkBytes, '\xFF');
    EXPECT_GT(RequestSize(u"S", 0, bytes), 85000u);
    const std::size_t n = LargestStreamChunk(u"S", 0, bytes);
    EXPECT_GT(n, 20000u);
    EXPECT_LT(n, maxChunkBytes);
    ExpectLargestFit(u"S", 0, bytes);
}

// Names of every length over a span move the boundary through every position
// within a group and a line, for a broadcast and for a send with its member
// before the stream; names with escapes, non-ASCII letters, an unpaired
// surrogate and a long stream position change the fixed part of the request.
// An unpaired surrogate in the send's member cuts the request before the
// stream, so the whole chunk fits.
TEST(LargestStreamChunk, ExactForEveryBoundaryPosition)
{
    const std::string ones(maxChunkBytes, '\xFF');
    const std::string random = RandomBytes(maxChunkBytes, 11);
    // Mostly "/" with others mixed in, so the cut lands in groups of every kind.
    std::string mixed = ones;
    for (std::size_t i = 0; i < mixed.size(); i += 5)
        mixed[i] = random[i];
    const ArgMap sendTo{{keys::licenseid, u"p7/\u00e9"}};
    for (std::size_t length = 0; length < 80; ++length) {
        SCOPED_TRACE(length);
        const std::u16string name(length, u'n');
        ExpectLargestFit(name, 12345, ones);
        ExpectLargestFit(name, 0, mixed);
        ExpectLargestFit(name, 12345, ones, cmds::send, sendTo);
        ExpectLargestFit(name, 0, mixed, cmds::send, sendTo);
    }
    const std::u16string names[] = {u"a/b\"c\\d", u"caf\u00e9 \u65e5\u672c \U0001F600",
                                    std::u16string{u'a', 0xD800, u'b'}};
    for (const std::u16string& name : names) {
        ExpectLargestFit(name, UINT64_MAX, ones);
        ExpectLargestFit(name, 0, mixed);
        ExpectLargestFit(name, UINT64_MAX, ones, cmds::send, sendTo);
    }
    const ArgMap cutSendTo{{keys::licenseid, std::u16string{u'p', 0xD800}}};
    EXPECT_EQ(LargestStreamChunk(u"S", 0, ones, cmds::send, cutSendTo), maxChunkBytes);
    ExpectLargestFit(u"S", 0, ones, cmds::send, cutSendTo);
}

// A session name that leaves room for only a few bytes, or none.
TEST(LargestStreamChunk, NearlyFullRequest)
{
    const std::string bytes(maxChunkBytes, '\xFF');
    const std::size_t frame = RequestSize(u"", 0, "");
    for (std::size_t room = 0; room <= 14; ++room) {
        SCOPED_TRACE(room);
        const std::u16string name(maxQueueText - frame - room, u'n');
        ExpectLargestFit(name, 0, bytes);
        ExpectLargestFit(name, 0, RandomBytes(20, unsigned(room)));
    }
    // 0xFF bytes cost 5, 6 and 8 characters for 1, 2 and 3 of them ("\/w==", "\/\/8=", "\/\/\/\/").
    const struct {
        std::size_t room;
        std::size_t count;
    } smallest[] = {{4, 0}, {5, 1}, {6, 2}, {7, 2}, {8, 3}};
    for (const auto& c : smallest) {
        const std::u16string name(maxQueueText - frame - c.room, u'n');
        EXPECT_EQ(LargestStreamChunk(name, 0, bytes), c.count) << "room " << c.room;
    }
    EXPECT_EQ(LargestStreamChunk(std::u16string(maxQueueText, u'n'), 0, bytes), 0u);
    EXPECT_EQ(LargestStreamChunk(u"S", 0, ""), 0u);
}

}  // namespace
