#include "tools/message.hpp"

#include <gtest/gtest.h>

namespace {

// Texts come back as the bytes that were sent; what a \u escape wrote above
// 0xFF comes back as UTF-8, a surrogate pair as one character and an
// unpaired surrogate as U+FFFD.
TEST(ToolsMessage, ReadsTextsAsTheirBytes)
{
    const struct {
        const char* sessionid;
        const char* expected;
    } cases[] = {
        {"Zo\xc3\xab", "Zo\xc3\xab"},
        {"\\u00e9", "\xe9"},
        {"\\u20ac\\u00e9", "\xe2\x82\xac\xe9"},
        {"a\\ud83d\\ude00b", "a\xf0\x9f\x98\x80" "b"},
        {"\\ud800x\\udc00", "\xef\xbf\xbdx\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        const auto message = tools::FromWire(std::string(R"({"func":"f","sessionid":")") + c.sessionid + "\"}");
        ASSERT_TRUE(message) << c.sessionid;
        EXPECT_EQ(message->sessionid, c.expected) << c.sessionid;
    }
}

}  // namespace
