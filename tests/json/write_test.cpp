/*
 * Checks the writing side of the JSON text code without any parsing. Each test builds values
 * directly from a string, a double, a bool, a JsonObject, a JsonArray or nothing, then compares
 * the 16-bit text that QuoteText or ToText gives against a literal.
 */
#include "json/json_text.hpp"

#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

struct QuoteCase {
    std::u16string text;
    std::u16string quoted;
};

// Every row of the escape table, and code units that must pass unchanged.
TEST(QuoteText, EscapeTable)
{
    const QuoteCase cases[] = {
        {u"", u"\"\""},
        {u"a/b", u"\"a\\/b\""},
        {u"\"\\", u"\"\\\"\\\\\""},
        {u"\b\f\n\r\t", u"\"\\b\\f\\n\\r\\t\""},
        {std::u16string{0x00}, u"\"\\u0000\""},
        {std::u16string{0x01}, u"\"\\u0001\""},
        {std::u16string{0x07}, u"\"\\u0007\""},
        {std::u16string{0x0B}, u"\"\\u000B\""},
        {std::u16string{0x1F}, u"\"\\u001F\""},
        {std::u16string{0x20, 0x7F, 0x80, 0xE9, 0xD800, 0xFFFF},
         std::u16string{u'"', 0x20, 0x7F, 0x80, 0xE9, 0xD800, 0xFFFF, u'"'}},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.quoted));
        EXPECT_EQ(QuoteText(c.text), c.quoted);
        // A string value written by ToText must match QuoteText exactly.
        EXPECT_EQ(ToText(JsonValue(c.text)), c.quoted);
    }
}

TEST(ToText, NumbersAsTheStandardStreamWritesThem)
{
    // Six significant digits, so 123456789 becomes 1.23457e+08 and 0.1 + 0.2 becomes 0.3.
    // Infinities and NaN write null.
    const struct {
        double value;
        const char16_t* text;
    } cases[] = {
        {5, u"5"},
        {0.25, u"0.25"},
        {-0.0, u"-0"},
        {1e20, u"1e+20"},
        {123456789, u"1.23457e+08"},
        {1e-7, u"1e-07"},
        {0.1 + 0.2, u"0.3"},
        {std::numeric_limits<double>::infinity(), u"null"},
        {-std::numeric_limits<double>::infinity(), u"null"},
        {std::numeric_limits<double>::quiet_NaN(), u"null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToText(JsonValue(c.value)), c.text);
    }
}

// Members come out in key order (16-bit code units, shorter first), never in
// the order they were added.
TEST(ToText, ObjectMembersInKeyOrder)
{
    // Expected order: "B" (0x42) sorts before "a" (0x61), "a" before its extension "aa", and 0xE9
    // last. The default JsonValue writes null.
    JsonObject members;
    members[u"b"] = std::make_unique<JsonValue>(u"2");
    members[std::u16string{0xE9}] = std::make_unique<JsonValue>();
    members[u"aa"] = std::make_unique<JsonValue>(true);
    members[u"a"] = std::make_unique<JsonValue>(1.0);
    members[u"B"] = std::make_unique<JsonValue>(false);
    const std::u16string expected =
        std::u16string(u"{\"B\":false,\"a\":1,\"aa\":true,\"b\":\"2\",\"") + char16_t(0xE9) + u"\":null}";
    EXPECT_EQ(ToText(JsonValue(std::move(members))), expected);
}

TEST(ToText, NestedValuesWithoutBlanks)
{
    // The empty containers write as {} and [], and "x/y" keeps its escaped slash.
    JsonArray inner;
    inner.push_back(std::make_unique<JsonValue>(JsonObject{}));
    inner.push_back(std::make_unique<JsonValue>(JsonArray{}));
    JsonArray outer;
    outer.push_back(std::make_unique<JsonValue>(u"x/y"));
    outer.push_back(std::make_unique<JsonValue>(std::move(inner)));
    outer.push_back(nullptr);  // an empty slot writes as null instead of crashing
    EXPECT_EQ(ToText(JsonValue(std::move(outer))), u"[\"x\\/y\",[{},[]],null]");
}

}  // namespace
