/*
 * Splits a settings string into its fields and writes them into a line-settings record derived
 * from platform::DCB; Assign copies or resets the record while keeping its length and reserved
 * fields, and ApplySettings interprets the fields.
 */
#include "input/device_control_block.hpp"

#include <cctype>
#include <climits>
#include <cstdlib>

CSerialSettings CSerialSettings::Split(const std::string& settings)
{
    CSerialSettings fields;
    const std::size_t colon = settings.find(':');
    fields.m_strPort = settings.substr(0, colon);
    if (colon == std::string::npos)
        return fields;
    std::string remainder = settings.substr(colon + 1);
    std::string* leading[] = {&fields.m_strBaud, &fields.m_strParity, &fields.m_strData};
    // Baud, parity and data each take the text up to the next comma; a missing comma ends the
    // split there, so "COM3:9600" leaves parity, data and stop empty.
    for (std::string* field : leading) {
        const std::size_t comma = remainder.find(',');
        *field = remainder.substr(0, comma);
        if (comma == std::string::npos)
            return fields;
        remainder.erase(0, comma + 1);
    }
    fields.m_strStop = remainder;
    return fields;
}

CDeviceControlBlock::CDeviceControlBlock()
{
    Assign(static_cast<const platform::DCB*>(nullptr));
}

CDeviceControlBlock::~CDeviceControlBlock()
{
    DCBlength = 0;
}

void CDeviceControlBlock::Assign(const platform::DCB* source)
{
    if (!source) {
        // Assigning through a DCB reference resets only the base record, not the whole object.
        platform::DCB& record = *this;
        record = platform::DCB{};
        DCBlength = sizeof(platform::DCB);
        fBinary = 1;
        return;
    }
    // Saved around the base copy so that the source cannot change the length or reserved field.
    const std::uint32_t length = DCBlength;
    const std::uint16_t reserved = wReserved;
    platform::DCB::operator=(*source);
    DCBlength = length;
    wReserved = reserved;
}

void CDeviceControlBlock::Assign(const CDeviceControlBlock* source)
{
    Assign(static_cast<const platform::DCB*>(source));
}

void CDeviceControlBlock::ApplySettings(const CSerialSettings& settings)
{
    BaudRate = static_cast<std::uint32_t>(ToNumber(settings.m_strBaud));
    // The data-bit count keeps its low 8 bits, as the record's byte field
    // holds it; a count the driver cannot use fails the write of the settings.
    ByteSize = static_cast<std::uint8_t>(ToNumber(settings.m_strData));

    std::string parity = settings.m_strParity;
    for (char& c : parity)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Compared after upper-casing, so "e" and "E" both give even parity; anything else, empty
    // included, gives none.
    if (parity == "E")
        Parity = platform::EVENPARITY;
    else if (parity == "O")
        Parity = platform::ODDPARITY;
    else
        Parity = platform::NOPARITY;

    // Only exactly "2" selects two stop bits; "1", "1.5" or empty give one.
    StopBits = settings.m_strStop == "2" ? platform::TWOSTOPBITS : platform::ONESTOPBIT;

    ErrorChar = 0x20;
    fBinary = 1;
    fErrorChar = 0;
    fAbortOnError = 1;
}

int CDeviceControlBlock::ToNumber(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
