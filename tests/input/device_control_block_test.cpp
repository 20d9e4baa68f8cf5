/*
 * Tests how a serial settings string such as "COM3:9600,n,8,1" is cut into port, baud, parity,
 * data and stop fields by CSerialSettings::Split, and how CDeviceControlBlock::ApplySettings maps
 * those fields onto the platform DCB record. The other tests check three things: ApplySettings
 * leaves the fields it does not own untouched; a new block, or one reset through a null Assign,
 * equals a zeroed record with only the length and fBinary set; and Assign copies every field
 * except DCBlength and wReserved. Whole records are compared byte for byte through SameRecord.
 */
#include "input/device_control_block.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// One table row holds the raw settings text, the port name Split should give, and the baud,
// parity, data-bit and stop-bit values ApplySettings should write.
struct SettingsCase {
    const char* text;
    const char* port;
    std::uint32_t baud;
    std::uint8_t parity;
    std::uint8_t byteSize;
    std::uint8_t stopBits;
};

bool SameRecord(const platform::DCB& a, const platform::DCB& b)
{
    // The comparison is over raw bytes, so reserved flag bits and padding count as differences,
    // not only the named fields.
    return std::memcmp(&a, &b, sizeof(platform::DCB)) == 0;
}

}  // namespace

// Each settings string gives the port name and the four mapped fields; every
// string is accepted, and the fixed fields are always set.
TEST(SettingsString, MapsEveryShapeOfString)
{
    const SettingsCase cases[] = {
        {"COM3:9600,n,8,1", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM12:9600,e,7,2", "COM12", 9600, platform::EVENPARITY, 7, platform::TWOSTOPBITS},
        {"COM1:4800,E,8,1", "COM1", 4800, platform::EVENPARITY, 8, platform::ONESTOPBIT},
        {"COM1:4800,O,8,1", "COM1", 4800, platform::ODDPARITY, 8, platform::ONESTOPBIT},
        {"COM1:4800,o,8,1", "COM1", 4800, platform::ODDPARITY, 8, platform::ONESTOPBIT},
        {"COM1:4800,even,8,1", "COM1", 4800, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM1:4800,EVEN,8,1", "COM1", 4800, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM1:4800,m,8,1", "COM1", 4800, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM1:4800,s,8,1", "COM1", 4800, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM1:9600,n,8,1.5", "COM1", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM1:9600,n,8, 2", "COM1", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:9600,n,8,1,x", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:9600,n,8,2,", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:9600", "COM3", 9600, platform::NOPARITY, 0, platform::ONESTOPBIT},
        {"COM3", "COM3", 0, platform::NOPARITY, 0, platform::ONESTOPBIT},
        {"COM3:", "COM3", 0, platform::NOPARITY, 0, platform::ONESTOPBIT},
        {"COM3: 9600,n, 8,1", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:9600,,,", "COM3", 9600, platform::NOPARITY, 0, platform::ONESTOPBIT},
        {"COM3:,,,2", "COM3", 0, platform::NOPARITY, 0, platform::TWOSTOPBITS},
        {"COM3:+9600x,n,8abc,2", "COM3", 9600, platform::NOPARITY, 8, platform::TWOSTOPBITS},
        {"COM3:abc,n,x,1", "COM3", 0, platform::NOPARITY, 0, platform::ONESTOPBIT},
        {" COM3:9600,n,8,1", " COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {":9600,n,8,1", "", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"", "", 0, platform::NOPARITY, 0, platform::ONESTOPBIT},
        {"COM3:9600:1,n,8,1", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        // The data-bit count keeps its low 8 bits.
        {"COM3:9600,n,264,1", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:9600,n,-248,1", "COM3", 9600, platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:9600,n,265,1", "COM3", 9600, platform::NOPARITY, 9, platform::ONESTOPBIT},
        // A negative or huge baud rate stays a value the driver refuses.
        {"COM3:-9600,n,8,1", "COM3", static_cast<std::uint32_t>(-9600), platform::NOPARITY, 8, platform::ONESTOPBIT},
        {"COM3:99999999999999999999,n,8,1", "COM3", static_cast<std::uint32_t>(INT_MAX), platform::NOPARITY, 8, platform::ONESTOPBIT},
    };
    // Every case uses a fresh block, so nothing a previous case wrote can leak into the next.
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CSerialSettings fields = CSerialSettings::Split(c.text);
        EXPECT_EQ(c.port, fields.m_strPort);
        CDeviceControlBlock block;
        block.ApplySettings(fields);
        EXPECT_EQ(c.baud, block.BaudRate);
        EXPECT_EQ(c.parity, block.Parity);
        // ByteSize holds only 8 bits, so 264 - 256 = 8, -248 + 256 = 8 and 265 - 256 = 9, which is
        // what the table expects.
        EXPECT_EQ(c.byteSize, block.ByteSize);
        EXPECT_EQ(c.stopBits, block.StopBits);
        // These fixed fields are checked for every row, including the empty string and junk rows,
        // since ApplySettings sets them whatever the text holds.
        EXPECT_EQ(0x20, block.ErrorChar);
        EXPECT_EQ(1u, block.fBinary);
        EXPECT_EQ(0u, block.fErrorChar);
        EXPECT_EQ(1u, block.fAbortOnError);
    }
}

// The stop field keeps everything after the third comma, further commas included.
TEST(SettingsString, SplitsFieldsWithoutTrimming)
{
    // The port stops at the first colon, and the next three fields stop at the first three commas.
    // Nothing is trimmed, so "COM3 " keeps its trailing space and " 9600 " keeps both of its
    // spaces.
    const CSerialSettings fields = CSerialSettings::Split("COM3 : 9600 ,n ,8,1,x");
    EXPECT_EQ("COM3 ", fields.m_strPort);
    EXPECT_EQ(" 9600 ", fields.m_strBaud);
    EXPECT_EQ("n ", fields.m_strParity);
    EXPECT_EQ("8", fields.m_strData);
    EXPECT_EQ("1,x", fields.m_strStop);
}

// Applying settings leaves every field it does not own as the driver gave it.
TEST(SettingsString, KeepsFieldsItDoesNotOwn)
{
    // Each field set here is one ApplySettings should not own. Each gets a distinct nonzero value,
    // so a reset to zero or to a default would show.
    CDeviceControlBlock block;
    block.fParity = 1;
    block.fOutxCtsFlow = 1;
    block.fDtrControl = 2;
    block.fOutX = 1;
    block.XonLim = 77;
    block.XonChar = 0x11;
    block.EofChar = 0x1A;
    block.fDummy2 = 5;
    block.ApplySettings(CSerialSettings::Split("COM1:9600,n,8,1"));
    EXPECT_EQ(1u, block.fParity);
    EXPECT_EQ(1u, block.fOutxCtsFlow);
    EXPECT_EQ(2u, block.fDtrControl);
    EXPECT_EQ(1u, block.fOutX);
    EXPECT_EQ(77, block.XonLim);
    EXPECT_EQ(0x11, block.XonChar);
    EXPECT_EQ(0x1A, block.EofChar);
    EXPECT_EQ(5u, block.fDummy2);
}

// A new block is 28 bytes long with fBinary set; a null source resets it to that.
TEST(DeviceControlBlock, ConstructsAndResets)
{
    // The expected record is all zeros except the length of 28 and fBinary.
    CDeviceControlBlock fresh;
    platform::DCB expected{};
    expected.DCBlength = 28;
    expected.fBinary = 1;
    EXPECT_TRUE(SameRecord(expected, fresh));

    CDeviceControlBlock used;
    used.BaudRate = 9600;
    used.fOutX = 1;
    used.EvtChar = 'x';
    // Both Assign overloads are tried with null. Each call comes after fields were changed, so
    // each one has to do a full reset.
    used.Assign(static_cast<const platform::DCB*>(nullptr));
    EXPECT_TRUE(SameRecord(expected, used));
    used.BaudRate = 1;
    used.Assign(static_cast<const CDeviceControlBlock*>(nullptr));
    EXPECT_TRUE(SameRecord(expected, used));

}

// Assign copies every field, reserved flag bits included, except DCBlength and wReserved.
TEST(DeviceControlBlock, AssignCopiesAllButLengthAndReserved)
{
    platform::DCB source;
    // Every byte of the source is filled with the same nonzero pattern, so any field Assign
    // skipped would keep the target's value and break the byte-for-byte match.
    std::memset(&source, 0xA5, sizeof source);
    source.DCBlength = 999;
    source.wReserved = 0x1234;
    CDeviceControlBlock target;
    target.wReserved = 7;
    // After this call the length must stay 28 rather than 999, and the target's own wReserved of 7
    // must survive instead of the source's 0x1234.
    target.Assign(&source);
    EXPECT_EQ(28u, target.DCBlength);
    EXPECT_EQ(7, target.wReserved);
    platform::DCB compare = source;
    compare.DCBlength = 28;
    compare.wReserved = 7;
    EXPECT_TRUE(SameRecord(compare, target));

    CDeviceControlBlock other;
    other.Assign(&target);
    // A fresh block's wReserved is zero, as the construction test shows, and Assign from another
    // block keeps it. Every other field must equal the target's.
    compare.wReserved = 0;
    EXPECT_TRUE(SameRecord(compare, other));
}
