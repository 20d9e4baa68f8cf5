/*
 * Checks StreamText, which turns bytes into standard Base64 as UTF-16 text with a CRLF after every
 * 76 characters, against fixed texts at the line and padding boundaries and against an independent
 * decoder for random chunks of several lengths.
 */
#include "worker/stream_text.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/random_bytes.hpp"

namespace {

using testsupport::RandomBytes;

std::string Narrow(const std::u16string& text)
{
    // Copies each UTF-16 unit into one char; the alphabet, the padding and the CRLF are all ASCII,
    // so nothing is lost.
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
        // Each character adds 6 bits, and once 8 or more are pending the top 8 become a byte, so 4
        // characters give 3 bytes; the zero bits left after a padded group never reach 8 and are
        // dropped.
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
    // 57 bytes are 19 groups of 3, which encode as exactly one line of 76 characters.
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
    // 0x4D is 010011 01: the first six bits give 19, 'T', and the last two padded with zeros give
    // 010000, 16, 'Q'.
    EXPECT_EQ(StreamText("M"), u"TQ==");
    EXPECT_EQ(StreamText("\xFF\xFF\xFF"), u"////");
    // Every six-bit group of these bytes is 111110, 62, which is '+'.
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

}  // namespace
