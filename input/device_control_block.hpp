// The serial settings string and the line-settings record it is written into.
//
// A settings string such as "COM3:9600,n,8,1" is the port name, a colon, then
// baud rate, parity letter, data bits and stop bits separated by commas. Every
// string is accepted: a missing separator leaves its field and all later ones
// empty, nothing is trimmed, and the stop field takes the rest of the string,
// further commas included. Values the driver cannot take (baud 0, 3 data bits)
// are passed on and refused when the settings are written to the port.
#pragma once

#include "input/comm.hpp"
#include "platform/dcb.hpp"

#include <string>

// The five fields of a settings string, split but not yet interpreted.
struct CSerialSettings {
    std::string m_strPort;    // before the first ":", the whole string without one
    std::string m_strBaud;
    std::string m_strParity;
    std::string m_strData;
    std::string m_strStop;

    static CSerialSettings Split(const std::string& settings);
};

class CDeviceControlBlock : public platform::DCB {
public:
    // Every field 0, then DCBlength 28 and fBinary 1.
    CDeviceControlBlock();
    // Sets DCBlength to 0.
    virtual ~CDeviceControlBlock();

    // Copies every field but DCBlength and wReserved; a null source resets the
    // record as at construction.
    virtual void Assign(const platform::DCB* source);
    virtual void Assign(const CDeviceControlBlock* source);

    // Writes the baud rate, parity, data bits and stop bits of `settings` over
    // the record, and the fields every opened port gets: binary mode, abort on
    // error, no error-character replacement, ErrorChar a space. All other
    // fields (fParity and the handshakes included) keep their values.
    void ApplySettings(const CSerialSettings& settings);

    // The decimal number at the start of `text` after white space and an
    // optional sign, like atoi; 0 when there is none, and saturated at the
    // limits of a 32-bit int instead of overflowing.
    static int ToNumber(const std::string& text);
};
