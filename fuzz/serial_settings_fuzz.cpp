// A serial settings string from arbitrary bytes, split, written over a line-
// settings record whose earlier state also comes from the input, and its port
// name resolved to a device path. Nothing is opened: only the name lookup runs,
// against a ports folder in a private runtime folder that holds a COM3 and a
// COM12 entry.
//
// Input: the first 28 bytes (zero-padded) are the record as read from the
// driver, the rest is the settings string. Each result is checked against the
// string's rules, worked out here independently of the code under test:
//   - the fields put back together with their separators give the string;
//   - the baud rate, data bits, parity and stop bits land in the record as the
//     numeric and letter rules say, the fixed fields get their fixed values,
//     and every other byte of the record is left as it was;
//   - Assign copies all but DCBlength and wReserved; a null source resets;
//   - "COM" + n (n from 1 to 4294967295, no leading zero) resolves to its
//     ports-folder entry when there is one, else to /dev/ttyS(n-1); any other
//     name resolves to nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/device_control_block.hpp"
#include "platform/port_names.hpp"
#include "tests/support/runtime_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the runtime folder matters for the lookup; the configuration folder
// is pointed at it too, so nothing of the user's own can take part.
const std::string& PortsFolder()
{
    static testsupport::RuntimeDirOverride runtime;
    static const std::string folder = [] {
        setenv("XDG_CONFIG_HOME", runtime.path().c_str(), 1);
        const std::string ports = runtime.path() + "/veltrop/ports";
        const std::string made = runtime.path() + "/veltrop";
        if (mkdir(made.c_str(), 0700) != 0 || mkdir(ports.c_str(), 0700) != 0)
            std::abort();
        for (const char* entry : {"/COM3", "/COM12"}) {
            const int fd = open((ports + entry).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0)
                std::abort();
            close(fd);
        }
        return ports;
    }();
    return folder;
}

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "serial_settings_fuzz: %s\n", what);
        std::abort();
    }
}

// The number at the start of a field as atoi reads it in the C locale, held
// within the 32-bit range.
std::int64_t AtoiOf(const std::string& field)
{
    const char* p = field.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value > INT32_MAX ? value : value * 10 + (*p - '0');
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return value;
}

void CheckSplit(const std::string& text, const CSerialSettings& fields)
{
    const std::size_t colon = text.find(':');
    Require(fields.m_strPort == text.substr(0, colon), "port name");
    const std::string* leading[] = {&fields.m_strBaud, &fields.m_strParity, &fields.m_strData};
    for (const std::string* field : leading)
        Require(field->find(',') == std::string::npos, "a comma inside a leading field");
    if (colon == std::string::npos) {
        Require(fields.m_strBaud.empty() && fields.m_strParity.empty() && fields.m_strData.empty() &&
                fields.m_strStop.empty(),
                "settings without a colon");
        return;
    }
    // With k of its commas present (at most 3), the remainder is the first
    // k + 1 fields joined by commas, and the fields after those are empty.
    const std::string rest = text.substr(colon + 1);
    std::size_t commas = 0;
    for (std::size_t at = rest.find(','); at != std::string::npos && commas < 3; at = rest.find(',', at + 1))
        ++commas;
    const std::string* all[] = {&fields.m_strBaud, &fields.m_strParity, &fields.m_strData, &fields.m_strStop};
    std::string joined = *all[0];
    for (std::size_t i = 1; i < 4; ++i) {
        if (i <= commas)
            joined += "," + *all[i];
        else
            Require(all[i]->empty(), "a field after a missing comma");
    }
    Require(joined == rest, "fields do not make up the settings");
}

void CheckApplied(const platform::DCB& before, const CSerialSettings& fields)
{
    CDeviceControlBlock record;
    static_cast<platform::DCB&>(record) = before;
    record.ApplySettings(fields);

    platform::DCB expected = before;
    expected.BaudRate = static_cast<std::uint32_t>(AtoiOf(fields.m_strBaud));
    expected.ByteSize = static_cast<std::uint8_t>(AtoiOf(fields.m_strData));
    const std::string& parity = fields.m_strParity;
    const bool single = parity.size() == 1;
    if (single && (parity[0] == 'E' || parity[0] == 'e'))
        expected.Parity = platform::EVENPARITY;
    else if (single && (parity[0] == 'O' || parity[0] == 'o'))
        expected.Parity = platform::ODDPARITY;
    else
        expected.Parity = platform::NOPARITY;
    expected.StopBits = fields.m_strStop == "2" ? platform::TWOSTOPBITS : platform::ONESTOPBIT;
    expected.ErrorChar = 0x20;
    expected.fBinary = 1;
    expected.fErrorChar = 0;
    expected.fAbortOnError = 1;
    Require(std::memcmp(&expected, static_cast<const platform::DCB*>(&record), sizeof expected) == 0,
            "applied settings");
}

void CheckAssign(const platform::DCB& source)
{
    const CDeviceControlBlock fresh;
    Require(fresh.DCBlength == sizeof(platform::DCB) && fresh.fBinary == 1, "a new record");

    CDeviceControlBlock copy;
    copy.Assign(&source);
    platform::DCB expected = source;
    expected.DCBlength = sizeof(platform::DCB);
    expected.wReserved = 0;
    Require(std::memcmp(&expected, static_cast<const platform::DCB*>(&copy), sizeof expected) == 0, "Assign");

    copy.Assign(static_cast<const CDeviceControlBlock*>(nullptr));
    Require(std::memcmp(static_cast<const platform::DCB*>(&fresh), static_cast<const platform::DCB*>(&copy),
                        sizeof(platform::DCB)) == 0,
            "Assign from null");
}

void CheckResolved(const std::string& name)
{
    const std::string path = platform::ResolvePortName(name);
    bool com = name.size() > 3 && name.compare(0, 3, "COM") == 0 && name[3] != '0' && name.size() <= 13;
    std::uint64_t number = 0;
    for (std::size_t i = 3; com && i < name.size(); ++i) {
        com = name[i] >= '0' && name[i] <= '9';
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    if (!com || number > UINT32_MAX) {
        Require(path.empty(), "a name that is not COM + n resolved");
        return;
    }
    if (name == "COM3" || name == "COM12")
        Require(path == PortsFolder() + "/" + name, "ports folder entry passed over");
    else
        Require(path == "/dev/ttyS" + std::to_string(number - 1), "COM + n not /dev/ttyS(n-1)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = PortsFolder();
    Require(platform::PortsFolder() == folder, "ports folder not the private one");
    platform::DCB before{};
    const std::size_t taken = size < sizeof before ? size : sizeof before;
    std::memcpy(&before, data, taken);
    const std::string text(reinterpret_cast<const char*>(data) + taken, size - taken);

    const CSerialSettings fields = CSerialSettings::Split(text);
    CheckSplit(text, fields);
    CheckApplied(before, fields);
    CheckAssign(before);
    CheckResolved(fields.m_strPort);
    return 0;
}
