#include "json/json_text.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    const char16_t* written;  // ToText of the result; nullptr when the text is refused
};

// Each text, parsed and written back (or refused), covering the rules where
// this parser departs from RFC 8259 or where a parser commonly goes wrong.
const ParseCase parseCases[] = {
    // Blanks around one value; anything else around it refuses the text.
    {" \t\r\n{\"a\":1} \n", u"{\"a\":1}"},
    {"{\"a\":1}x", nullptr},
    {"{\"a\":1} ,", nullptr},
    {"", nullptr},
    {" \t\r\n ", nullptr},
    {"1 2", nullptr},
    // Literal words in any letter case; the character after one is left to
    // the enclosing level.
    {"TRUE", u"true"},
    {"False", u"false"},
    {"nUlL", u"null"},
    {"[TRUE,fAlSe,NULL]", u"[true,false,null]"},
    {"tru", nullptr},
    {"[tru]", nullptr},
    {"truex", nullptr},
    {"[nullnull]", nullptr},
    {"nul", nullptr},
    // Numbers.
    {"-", nullptr},
    {"-a", nullptr},
    {"[-]", nullptr},
    {"0", u"0"},
    {"012", nullptr},
    {"[012]", nullptr},
    {"-012", nullptr},
    {"1.", nullptr},
    {"1.e3", nullptr},
    {"1e", nullptr},
    {"1e+", nullptr},
    {"1E-", nullptr},
    {".5", nullptr},
    {"+1", nullptr},
    {"2e3", u"2000"},
    {"2E+3", u"2000"},
    {"2.5E-1", u"0.25"},
    {"-1.5e2", u"-150"},
    {"123456789", u"1.23457e+08"},
    {"1e999999999999", u"null"},
    {"-1e999999999999", u"null"},
    {"1e-999999999999", u"0"},
    {"0e999999999999999999999999999999", u"0"},
    // Objects and Arrays.
    {"{}", u"{}"},
    {"[]", u"[]"},
    {" { } ", u"{}"},
    {"[ ]", u"[]"},
    {"{,}", nullptr},
    {"[,]", nullptr},
    {"[,1]", nullptr},
    {"{\"a\":1,}", nullptr},
    {"[1,]", nullptr},
    {"[1 2]", nullptr},
    {"{\"a\" 1}", nullptr},
    {"{a:1}", nullptr},
    {"{'a':1}", nullptr},
    {"{\"a\":1,\"a\":[2]}", u"{\"a\":[2]}"},
    {"{\"b\":1,\"a\":2}", u"{\"a\":2,\"b\":1}"},
    {"[1,[2,{\"x\":[]}],\"s\"]", u"[1,[2,{\"x\":[]}],\"s\"]"},
    {"{", nullptr},
    {"[", nullptr},
    {"{\"a\"", nullptr},
    {"{\"a\":", nullptr},
    {"{\"a\":1", nullptr},
    {"[1", nullptr},
    {"[1,", nullptr},
    {"]", nullptr},
    // Strings.
    {"\"a\tb\"", u"\"a\\tb\""},
    {"\"a\nb\"", nullptr},
    {"\"a\x1f\"", nullptr},
    {"\"\\u00e9\"", u"\"\u00e9\""},
    {"\"\\u00E9\\u0041\"", u"\"\u00e9A\""},
    {"\"\\u00\"", nullptr},
    {"\"\\u00", nullptr},
    {"\"\\u00g0\"", nullptr},
    {"\"\\", nullptr},
    {"\"\\x\"", nullptr},
    {"\"\\'\"", nullptr},
    {"\"abc", nullptr},
    {"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\""},
    {"\"\\u0001\"", u"\"\\u0001\""},
    {"\"\x7f\"", u"\"\x7f\""},
};

TEST(ParseText, TableOfTexts)
{
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(std::string("text: ") + c.text);
        const auto value = ParseText(c.text);
        if (!c.written) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(ToText(*value), std::u16string(c.written));
    }
}

// Bytes are widened one to one: UTF-8 is not decoded.
TEST(ParseText, WidensEachByteToOneCodeUnit)
{
    const auto value = ParseText("\"\xC3\xA9\xFF\"");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->kind, JsonKind::String);
    EXPECT_EQ(value->string, (std::u16string{0xC3, 0xA9, 0xFF}));
}

// Surrogates arrive as separate escapes and stay separate code units, paired or not.
TEST(ParseText, KeepsSurrogateEscapesAsTheyCome)
{
    const auto value = ParseText("[\"\\uD83D\\uDE00\",\"\\uDE00\"]");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->array.size(), 2u);
    EXPECT_EQ(value->array[0]->string, (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(value->array[1]->string, (std::u16string{0xDE00}));
}

TEST(ParseText, KindsAndValues)
{
    const auto value = ParseText("{\"n\":-0,\"f\":0.5,\"t\":true,\"z\":null,\"s\":\"x\"}");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->kind, JsonKind::Object);
    const JsonObject& members = value->object;
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(members.at(u"n")->kind, JsonKind::Number);
    EXPECT_EQ(members.at(u"n")->number, 0.0);
    EXPECT_TRUE(std::signbit(members.at(u"n")->number));
    EXPECT_EQ(members.at(u"f")->number, 0.5);
    EXPECT_EQ(members.at(u"t")->kind, JsonKind::Bool);
    EXPECT_TRUE(members.at(u"t")->boolean);
    EXPECT_EQ(members.at(u"z")->kind, JsonKind::Null);
    EXPECT_EQ(members.at(u"s")->kind, JsonKind::String);
    EXPECT_EQ(members.at(u"s")->string, u"x");
    // Readers of the wrong kind see empty members.
    EXPECT_TRUE(value->string.empty());
    EXPECT_TRUE(members.at(u"s")->object.empty());
}

// The exponent is applied one step of ten at a time, which is what the
// server-facing results depend on (not a correctly rounded conversion).
TEST(ParseText, ExponentStepsByTen)
{
    const auto value = ParseText("[2.5E-1,1e3,7e-2]");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->array[0]->number, 0.25);
    EXPECT_EQ(value->array[1]->number, 1000.0);
    EXPECT_EQ(value->array[2]->number, 7.0 / 10 / 10);
}

std::string Nested(int depth, const std::string& open, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += "0";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Nesting up to the cap parses; one level more is refused, whatever mix of
// Arrays and Objects makes it up.
TEST(ParseText, RefusesNestingBeyondTheCap)
{
    EXPECT_NE(ParseText(Nested(maxJsonDepth, "[", "]").c_str()), nullptr);
    EXPECT_EQ(ParseText(Nested(maxJsonDepth + 1, "[", "]").c_str()), nullptr);
    EXPECT_NE(ParseText(Nested(maxJsonDepth / 2, "[{\"k\":", "}]").c_str()), nullptr);
    EXPECT_EQ(ParseText(Nested(maxJsonDepth / 2, "[{\"k\":", "}]").insert(0, "[").append("]").c_str()),
              nullptr);
    // Siblings do not add up: depth is counted along one path.
    std::string wide = "[";
    for (int i = 0; i < 2 * maxJsonDepth; ++i)
        wide += "[],";
    wide += "[]]";
    EXPECT_NE(ParseText(wide.c_str()), nullptr);
}

}  // namespace
