/*
 * Checks that ReadPasswordLine returns a stream's first line without its ending, and nothing when
 * the stream is empty.
 */
#include "platform/password_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

TEST(PasswordLine, FirstLineWithoutItsEnd)
{
    // The "\r" before the "\n" is dropped too, while the inner space stays.
    std::istringstream twoLines("p w\r\nnext\n");
    EXPECT_EQ(platform::ReadPasswordLine(twoLines), "p w");
    std::istringstream noNewline("last");
    EXPECT_EQ(platform::ReadPasswordLine(noNewline), "last");
    std::istringstream empty("");
    EXPECT_EQ(platform::ReadPasswordLine(empty), std::nullopt);
}
