#include "platform/archive.hpp"

#include <gtest/gtest.h>

// Strings keep the length prefix of the toolkit's archives at each size step,
// and load back as stored.
TEST(Archive, StoresStringsWithTheirLengthPrefix)
{
    const struct {
        std::size_t length;
        std::string prefix;
    } cases[] = {
        {0, std::string("\0", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\0", 3)},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\0\0", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        platform::Archive store;
        store.WriteUInt32(0x01020304);
        store.WriteString(std::string(c.length, 'x'));
        EXPECT_EQ(std::string("\4\3\2\1", 4) + c.prefix, store.bytes().substr(0, 4 + c.prefix.size()));
        platform::Archive load(store.bytes());
        EXPECT_EQ(0x01020304u, load.ReadUInt32());
        EXPECT_EQ(std::string(c.length, 'x'), load.ReadString());
    }
}

// Loading past the end, or the wrong direction, throws instead of reading on.
TEST(Archive, RefusesShortInput)
{
    platform::Archive shortValue(std::string("\1\2", 2));
    EXPECT_THROW(shortValue.ReadUInt32(), platform::ArchiveError);
    platform::Archive shortString(std::string("\5ab", 3));
    EXPECT_THROW(shortString.ReadString(), platform::ArchiveError);
    platform::Archive store;
    EXPECT_THROW(store.ReadUInt32(), platform::ArchiveError);
}
