/*
 * Checks BuildRequest against exact expected text. BuildRequest turns an optional top map, a func
 * name and an optional data map into one compact JSON object. The expected texts show members
 * sorted by key, and data nested as an object whenever a data map is passed, even an empty one.
 * They also show session names escaped by the JSON rules and converted from UTF-16 to UTF-8, and
 * output cut short at an unpaired surrogate. A round trip through ParseText and the two fixed
 * texts, keepaliveText and failureNoticeText, are checked as well.
 */
#include "worker/protocol.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/json_text.hpp"

namespace {

// One table row: a nullptr map is absent and writes nothing, while a pointer to an empty map still
// writes "data":{}; scenario labels the row in failure output.
struct RequestCase {
    const char* scenario;
    const ArgMap* top;
    std::u16string func;
    const ArgMap* data;
    std::string text;
};

const ArgMap checkTop{{keys::sessionid, u"S"}};
const ArgMap cmdTop{{keys::sessionid, u"S"}, {keys::cmd, cmds::broadcast}};
const ArgMap openData{{keys::username, u"U"}, {keys::sessionflags, u"28"}, {keys::password, u"p"}};
const ArgMap broadcastData{{keys::streampos, u"0"}, {keys::stream, u"QUJD"}};
const ArgMap emptyData;
// A top map that holds keys::func: the last case shows its value replaces the func argument, so
// one func member is written, not two.
const ArgMap funcOverride{{keys::func, u"other"}};

// The requests of the protocol and the shapes of map the builder must tell apart.
TEST(BuildRequest, WritesEachRequestExactly)
{
    // The rows trace the key order: in the broadcast row cmd, data, func and sessionid come out
    // alphabetically, whether a member came from the top map, from the func argument or is the
    // nested data object.
    const RequestCase cases[] = {
        {"no maps", nullptr, funcs::connectionStart, nullptr, "{\"func\":\"connection_start\"}"},
        {"no maps", nullptr, funcs::connectionStop, nullptr, "{\"func\":\"connection_stop\"}"},
        {"check", &checkTop, funcs::sessionCheck, nullptr,
         "{\"func\":\"session_check\",\"sessionid\":\"S\"}"},
        {"open: data members in key order", &checkTop, funcs::sessionOpen, &openData,
         "{\"data\":{\"password\":\"p\",\"sessionflags\":\"28\",\"username\":\"U\"},"
         "\"func\":\"session_open\",\"sessionid\":\"S\"}"},
        {"cmd before data before func before sessionid", &cmdTop, funcs::sessionCmd, &broadcastData,
         "{\"cmd\":\"broadcast\",\"data\":{\"stream\":\"QUJD\",\"streampos\":\"0\"},"
         "\"func\":\"session_cmd\",\"sessionid\":\"S\"}"},
        {"disconnect", &checkTop, funcs::sessionDisconnect, nullptr,
         "{\"func\":\"session_disconnect\",\"sessionid\":\"S\"}"},
        {"empty data map", &checkTop, funcs::sessionCmd, &emptyData,
         "{\"data\":{},\"func\":\"session_cmd\",\"sessionid\":\"S\"}"},
        {"empty data map, no top", nullptr, u"f", &emptyData, "{\"data\":{},\"func\":\"f\"}"},
        {"a top member named func replaces it", &funcOverride, u"f", nullptr, "{\"func\":\"other\"}"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The row's pointers are passed as they stand, so a null top or data reaches the builder
        // directly.
        EXPECT_EQ(BuildRequest(c.top, c.func, c.data), c.text);
    }
}

// Session names are quoted by the JSON rules and sent as UTF-8.
TEST(BuildRequest, QuotesAndEncodesTheSessionName)
{
    const struct {
        std::u16string name;
        std::string written;
    } cases[] = {
        {u"a/b", "a\\/b"},
        {u"say \"hi\"\\", "say \\\"hi\\\"\\\\"},
        {u"tab\there", "tab\\there"},
        {std::u16string{u'x', 0x01}, "x\\u0001"},
        {u"caf\u00e9", "caf\xC3\xA9"},
        {u"\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{0x7F, 0x80}, "\x7F\xC2\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const ArgMap top{{keys::sessionid, c.name}};
        EXPECT_EQ(BuildRequest(&top, funcs::sessionCheck, nullptr),
                  "{\"func\":\"session_check\",\"sessionid\":\"" + c.written + "\"}");
    }
}

// An unpaired surrogate ends the conversion; what came before it is the result.
TEST(BuildRequest, CutsTheTextAtAnUnpairedSurrogate)
{
    const std::string before = "{\"func\":\"session_check\",\"sessionid\":\"ab";
    // Every name starts with "ab", so each expects the request only up to that point, with no
    // closing quote or brace; valid characters after the bad unit, such as 'c' and 'd', are lost
    // too.
    const std::u16string names[] = {
        std::u16string{u'a', u'b', 0xD800},                // lead at the end of the name
        std::u16string{u'a', u'b', 0xD800, u'c', u'd'},    // lead without its trail
        std::u16string{u'a', u'b', 0xDC00, u'c'},          // trail alone
        std::u16string{u'a', u'b', 0xDC00, 0xD800, u'c'},  // the pair in the wrong order
    };
    for (const std::u16string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        const ArgMap top{{keys::sessionid, name}};
        EXPECT_EQ(BuildRequest(&top, funcs::sessionCheck, nullptr), before);
    }
}

// What the builder writes, the parser reads back to the same members.
TEST(BuildRequest, ParsesBackToTheSameMembers)
{
    // A slash, quotes, CR and LF in the values force escapes that ParseText must undo to give back
    // the same strings.
    const ArgMap top{{keys::sessionid, u"S/\"1\""}, {keys::cmd, cmds::revoke}};
    const ArgMap data{{keys::licenseid, u"id\r\n"}};
    const std::string text = BuildRequest(&top, funcs::sessionCmd, &data);
    const auto value = ParseText(text.c_str());
    // Stops the test before the member lookups below would dereference a null result.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->object.at(keys::sessionid)->string, u"S/\"1\"");
    EXPECT_EQ(value->object.at(keys::cmd)->string, cmds::revoke);
    EXPECT_EQ(value->object.at(keys::func)->string, funcs::sessionCmd);
    EXPECT_EQ(value->object.at(keys::data)->object.at(keys::licenseid)->string, u"id\r\n");
}

TEST(FixedTexts, ByteForByte)
{
    // Both fixed texts end in a newline. Keepalive is 31 characters plus the newline, giving 32.
    // The notice has a space after its comma, unlike BuildRequest output, giving 39 plus the
    // newline, or 40.
    EXPECT_EQ(std::string(keepaliveText), "{\"func\":\"connection_keepalive\"}\n");
    EXPECT_EQ(keepaliveText.size(), 32u);
    EXPECT_EQ(std::string(failureNoticeText), "{\"func\":\"connection_start\", \"status\":1}\n");
    EXPECT_EQ(failureNoticeText.size(), 40u);
    // The window reads the notice like any reply: a failed connection_start.
    const auto notice = ParseText(std::string(failureNoticeText).c_str());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->object.at(keys::func)->string, funcs::connectionStart);
    // The status is read as a number, so it is compared as the double 1.0.
    EXPECT_EQ(notice->object.at(keys::status)->number, 1.0);
}

}  // namespace
