/*
 * Builds or parses a length-prefixed byte buffer. The public Write and Read calls reduce to
 * WriteLittleEndian and ReadLittleEndian, which check the archive's direction and, when loading,
 * advance position_ through bytes_.
 */
#include "platform/archive.hpp"

#include <utility>

namespace platform {

Archive::Archive() : storing_(true) {}

Archive::Archive(std::string bytes) : storing_(false), bytes_(std::move(bytes)) {}

void Archive::WriteUInt32(std::uint32_t value)
{
    WriteLittleEndian(value, 4);
}

void Archive::WriteString(const std::string& text)
{
    const std::uint64_t length = text.size();
    // For 300 bytes: 300 is not below 0xFF but is below 0xFFFE, so the prefix is FF 2C 01. Lengths
    // 0xFFFE and 0xFFFF take the seven-byte form.
    if (length < 0xFF) {
        WriteLittleEndian(length, 1);
    } else if (length < 0xFFFE) {
        WriteLittleEndian(0xFF, 1);
        WriteLittleEndian(length, 2);
    } else {
        // The 32-bit length field cannot hold 0xFFFFFFFF or more.
        if (length >= 0xFFFFFFFFu)
            throw ArchiveError("string too long for the archive");
        WriteLittleEndian(0xFF, 1);
        WriteLittleEndian(0xFFFF, 2);
        WriteLittleEndian(length, 4);
    }
    bytes_ += text;
}

std::uint32_t Archive::ReadUInt32()
{
    return static_cast<std::uint32_t>(ReadLittleEndian(4));
}

std::string Archive::ReadString()
{
    std::uint64_t length = ReadLittleEndian(1);
    if (length == 0xFF) {
        length = ReadLittleEndian(2);
        if (length == 0xFFFF)
            length = ReadLittleEndian(4);
    }
    // position_ never passes bytes_.size(), so the subtraction cannot wrap.
    if (length > bytes_.size() - position_)
        throw ArchiveError("archive ends inside a string");
    std::string text = bytes_.substr(position_, length);
    position_ += length;
    return text;
}

void Archive::WriteLittleEndian(std::uint64_t value, std::size_t size)
{
    if (!storing_)
        throw ArchiveError("archive is loading");
    for (std::size_t i = 0; i < size; ++i)
        bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t Archive::ReadLittleEndian(std::size_t size)
{
    if (storing_)
        throw ArchiveError("archive is storing");
    if (size > bytes_.size() - position_)
        throw ArchiveError("archive ends inside a value");
    std::uint64_t value = 0;
    // Each byte is cast to unsigned char first so a high byte is not sign-extended into the upper
    // bits.
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[position_ + i])) << (8 * i);
    position_ += size;
    return value;
}

}  // namespace platform
