#include "tools/netstring.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using tools::FrameDecoder;

namespace {

struct Decoded {
    std::vector<std::string> frames;
    FrameDecoder::Result last;
};

// Feeds the input one byte at a time, so every split point is exercised.
Decoded DecodeBytewise(const std::string& input, std::size_t maxPayload = FrameDecoder::anyPayload)
{
    FrameDecoder decoder(maxPayload);
    Decoded out{{}, FrameDecoder::Result::needMore};
    for (char c : input) {
        decoder.feed(&c, 1);
        std::string payload;
        while ((out.last = decoder.next(payload)) == FrameDecoder::Result::frame)
            out.frames.push_back(payload);
    }
    return out;
}

}  // namespace

// Frames round-trip through the encoder and the decoder, whatever the split.
TEST(ToolsNetString, EncodesAndDecodes)
{
    EXPECT_EQ(tools::EncodeFrame("hello"), "5:hello,");
    EXPECT_EQ(tools::EncodeFrame(""), "0:,");
    const std::vector<std::string> payloads = {"", "hello", std::string("a\0b", 3),
                                               std::string(70000, 'z')};
    std::string stream;
    for (const auto& p : payloads)
        stream += tools::EncodeFrame(p);
    const Decoded d = DecodeBytewise(stream);
    EXPECT_EQ(d.frames, payloads);
    EXPECT_EQ(d.last, FrameDecoder::Result::needMore);
}

// The decoder is strict: each malformed input makes it bad for good, after
// the frames before the fault.
TEST(ToolsNetString, RejectsMalformedInput)
{
    struct Case {
        std::string input;
        std::size_t framesBefore;
    };
    for (const Case& c : {Case{"1x:a,", 0}, Case{"1:a;", 0}, Case{"3:abc,:,", 1},
                          Case{"-1:a,", 0}, Case{"99999999999:", 0}, Case{"2:ab,1:a.2:ab,", 1}}) {
        SCOPED_TRACE(c.input);
        const Decoded d = DecodeBytewise(c.input);
        EXPECT_EQ(d.frames.size(), c.framesBefore);
        EXPECT_EQ(d.last, FrameDecoder::Result::bad);
    }
}

// Held to the protocol's limit, a decoder takes a 65,536-byte payload but
// refuses a longer one at its header, before any payload byte is held; a
// header of leading zeros cannot grow without end either.
TEST(ToolsNetString, HoldsToItsLimit)
{
    const std::size_t limit = FrameDecoder::protocolPayload;
    const Decoded full = DecodeBytewise(tools::EncodeFrame(std::string(limit, 'a')), limit);
    ASSERT_EQ(full.frames.size(), 1u);
    EXPECT_EQ(full.frames[0].size(), limit);

    struct Case {
        std::string header;
        FrameDecoder::Result result;
    };
    for (const Case& c : {Case{"65537:", FrameDecoder::Result::bad}, Case{"65540", FrameDecoder::Result::bad},
                          Case{"99999999999999999999999", FrameDecoder::Result::bad},
                          Case{std::string(20, '0'), FrameDecoder::Result::needMore},
                          Case{std::string(21, '0'), FrameDecoder::Result::bad},
                          Case{"0000065536:", FrameDecoder::Result::needMore}}) {
        SCOPED_TRACE(c.header);
        FrameDecoder decoder(limit);
        decoder.feed(c.header.data(), c.header.size());
        std::string payload;
        EXPECT_EQ(decoder.next(payload), c.result);
        if (c.result == FrameDecoder::Result::bad) {
            EXPECT_EQ(decoder.held(), 0u);
        }
    }
}
