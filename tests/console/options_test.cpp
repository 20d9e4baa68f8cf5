#include "app/console/console_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using console::Options;
using console::ParseOptions;

struct Case {
    std::vector<std::string> args;
    std::function<void(const Options&)> check;
};

// Each option lands in its field; a file implies file input, a port COM
// input, and an explicit --type wins over both.
TEST(ConsoleOptions, FieldsFromTheCommandLine)
{
    const std::vector<Case> cases = {
        {{}, [](const Options& o) {
             EXPECT_FALSE(o.session || o.user || o.type || o.port || o.file || o.publicVisible || o.passwordFile ||
                          o.settingsFile);
             EXPECT_FALSE(o.interactive || o.verbose);
             EXPECT_EQ(o.connectWaitSeconds, 30);
         }},
        {{"--session", "Night run", "-u", "Ann"}, [](const Options& o) {
             EXPECT_EQ(o.session, "Night run");
             EXPECT_EQ(o.user, "Ann");
         }},
        {{"--file", "/tmp/in.log"}, [](const Options& o) {
             EXPECT_EQ(o.file, "/tmp/in.log");
             EXPECT_EQ(o.type, 1);
         }},
        {{"-p", "7"}, [](const Options& o) {
             EXPECT_EQ(o.port, 7);
             EXPECT_EQ(o.type, 0);
         }},
        {{"--file", "x", "--type", "com"}, [](const Options& o) { EXPECT_EQ(o.type, 0); }},
        {{"--type", "file"}, [](const Options& o) { EXPECT_EQ(o.type, 1); }},
        {{"--private"}, [](const Options& o) { EXPECT_EQ(o.publicVisible, false); }},
        {{"--public"}, [](const Options& o) { EXPECT_EQ(o.publicVisible, true); }},
        {{"--password-file", "-"}, [](const Options& o) { EXPECT_EQ(o.passwordFile, "-"); }},
        {{"--password-file=/run/pw"}, [](const Options& o) { EXPECT_EQ(o.passwordFile, "/run/pw"); }},
        {{"--settings", "/home/ann/.config/veltrop/lab.conf"},
         [](const Options& o) { EXPECT_EQ(o.settingsFile, "/home/ann/.config/veltrop/lab.conf"); }},
        // A relative name is taken from the current folder, not the home
        // folder the settings store would otherwise put it under.
        {{"--settings=relays/../lab.conf"}, [](const Options& o) {
             EXPECT_EQ(o.settingsFile, (std::filesystem::current_path() / "lab.conf").string());
         }},
        {{"-i", "--connect-wait", "0"}, [](const Options& o) {
             EXPECT_TRUE(o.interactive);
             EXPECT_EQ(o.connectWaitSeconds, 0);
         }},
        {{"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
        {{"-v"}, [](const Options& o) { EXPECT_TRUE(o.verbose); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const console::ParseResult result = ParseOptions(c.args);
        ASSERT_EQ(result.error, "");
        c.check(result.options);
    }
}

// Wrong command lines are refused with a reason, and nothing is half-taken.
TEST(ConsoleOptions, RefusedCommandLines)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--type", "serial"},
        {"--port", "seven"},
        {"--public", "--private"},
        {"--connect-wait", "-1"},
        {"--settings", ""},
        {"--server", "LAN:4020"},  // the server is the stored setting only
        {"--session"},
        {"stray"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_NE(ParseOptions(args).error, "");
    }
}

// A password on the command line is refused in every spelling, including the
// prefixes that option parsers like to complete, and the refusal names the
// ways that are accepted.
TEST(ConsoleOptions, PasswordNeverFromTheCommandLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--password", "secret"},
        {"--password=secret"},
        {"--pass", "secret"},
        {"--passw=secret"},
        {"--pw", "secret"},
        {"--session", "S", "--password", "secret"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const console::ParseResult result = ParseOptions(args);
        EXPECT_NE(result.error.find("--password-file"), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find("secret"), std::string::npos);
    }
}

}  // namespace
