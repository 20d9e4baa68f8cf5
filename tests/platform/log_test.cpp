#include "platform/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace {

// Each text becomes exactly one line after the time stamp: trailing line
// feeds go, any other control character becomes a space.
TEST(LogLine, StampAndOneLinePerText)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const timespec when{1797140401, 5000000};  // 2026-12-13 05:40:01.005 UTC
    const std::string stamp = "2026-12-13 05:40:01.005 ";
    struct Case {
        std::string text;
        std::string shown;
    };
    for (const Case& c : {Case{"plain", "plain"}, Case{"UDP socket created\n", "UDP socket created"},
                          Case{"two\r\nlines\n\n", "two  lines"}, Case{"tab\there\x1b[2J", "tab here [2J"},
                          Case{"", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::LogLine(when, c.text), stamp + c.shown + "\n");
    }
}

// Standard error: two threads logging at once give whole lines, each one
// stamped, none lost or mixed with another.
TEST(LogToStandardError, WholeLinesFromTwoThreads)
{
    testsupport::TempDir folder;
    const std::string path = folder.file("stderr");
    const int saved = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);

    platform::LogToStandardError();
    const int perThread = 500;
    const std::string longText(3000, 'x');
    auto writer = [&](char who) {
        for (int i = 0; i < perThread; ++i)
            Log(std::string(1, who) + longText + "\n");
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    platform::SetLogSink(nullptr);
    Log("after the sink is removed");
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::ifstream in(path);
    const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [ab]x{3000})");
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        ASSERT_TRUE(std::regex_match(line, shape)) << "line " << lines << " is mixed or cut";
    EXPECT_EQ(lines, 2 * perThread);
}

}  // namespace
