/*
 * Dispatches the words of the veltrop-ports command line to list, link, unlink or help, and maps
 * each outcome to an exit status. Link and Unlink first turn N into a port name through PortName,
 * which prints its own message on failure. Link also checks DEVICE with WhyNotSerialDevice before
 * storing anything. A std::system_error thrown by the map or listing code is caught in one place
 * and reported as a refusal.
 */
#include "ports/ports_command.hpp"

#include "platform/port_names.hpp"
#include "ports/port_listing.hpp"
#include "ports/port_map.hpp"
#include "ports/serial_devices.hpp"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace ports {

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

void PrintUsage(std::ostream& out)
{
    out << "usage: veltrop-ports list\n"
           "       veltrop-ports link N DEVICE\n"
           "       veltrop-ports unlink N\n"
           "\n"
           "Gives serial devices lasting COM port numbers for Veltrop.\n"
           "\n"
           "  list           every serial device (/dev/serial/by-id/*, /dev/ttyS*,\n"
           "                 /dev/ttyUSB*, /dev/ttyACM*) and the COM numbers that\n"
           "                 reach it, then the COM numbers that lead elsewhere:\n"
           "                 virtual pairs, and links to unplugged devices (missing)\n"
           "  link N DEVICE  COM N reaches DEVICE from now on; name a USB adapter by\n"
           "                 its /dev/serial/by-id/ path so that it keeps the number\n"
           "                 whichever ttyUSB or ttyACM name it gets\n"
           "  unlink N       COM N no longer reaches a linked device\n"
           "  --help         this text\n"
           "\n"
           "N is the port number typed in the window, 5 or COM5 (1 to 4294967295).\n"
           "Without a link, COM N is a virtual pair's port or /dev/ttyS(N-1).\n"
           "Links are kept in "
        << platform::PortMapFolder() << ".\n";
}

// Always returns kUsage, so each caller can return its result directly.
int Usage(std::ostream& err, const std::string& problem)
{
    err << "veltrop-ports: " << problem << "\n"
        << "Try 'veltrop-ports --help'.\n";
    return kUsage;
}

// The port name of argument N, or empty after the message.
std::string PortName(const std::string& argument, std::ostream& err)
{
    const std::string name = PortNameFromArgument(argument);
    if (name.empty()) {
        err << "veltrop-ports: '" << argument
            << "' is not a port number (1 to 4294967295, as 5 or COM5, without leading zeros)\n";
    }
    return name;
}

int Link(const std::string& number, const std::string& device, std::ostream& out, std::ostream& err)
{
    const std::string name = PortName(number, err);
    // PortName has already printed why, so only the status is left to give.
    if (name.empty())
        return kUsage;
    // Checked on the path as given, before anything is written, so a bad DEVICE leaves the map
    // unchanged.
    const std::string why = WhyNotSerialDevice(device);
    if (!why.empty()) {
        err << "veltrop-ports: " << device << " " << why << "\n";
        return kUsage;
    }
    // Kept as given, made absolute: a by-id name stays a by-id name.
    const std::string stored = std::filesystem::absolute(device).string();
    // A std::system_error from here reaches the catch in RunPortsCommand and gives kRefused.
    // std::filesystem::absolute above can throw std::filesystem_error, which is a kind of
    // std::system_error, with the same result.
    LinkPort(name, stored);
    out << name << " -> " << stored << "\n";
    return kDone;
}

int Unlink(const std::string& number, std::ostream& err)
{
    const std::string name = PortName(number, err);
    if (name.empty())
        return kUsage;
    if (UnlinkPort(name))
        return kDone;
    err << "veltrop-ports: " << name << " is not linked\n";
    // An absent link counts as a refusal, not a usage error.
    return kRefused;
}

}  // namespace

int RunPortsCommand(const std::vector<std::string>& arguments, const std::string& devRoot,
                    std::ostream& out, std::ostream& err)
{
    if (arguments.empty())
        return Usage(err, "a command is needed: list, link or unlink");
    const std::string& command = arguments[0];
    const std::size_t count = arguments.size();
    try {
        // Each command needs its exact word count, so "list extra" falls through to the
        // wrong-number message below.
        if (command == "--help" && count == 1) {
            PrintUsage(out);
            return kDone;
        }
        if (command == "list" && count == 1) {
            PrintListing(ListPorts(devRoot), out);
            return kDone;
        }
        if (command == "link" && count == 3)
            return Link(arguments[1], arguments[2], out, err);
        if (command == "unlink" && count == 2)
            return Unlink(arguments[1], err);
    } catch (const std::system_error& e) {
        err << "veltrop-ports: " << e.what() << "\n";
        return kRefused;
    }
    // Reached after the try only when no branch matched: either a known command with the wrong
    // count, or an unknown word.
    if (command == "list" || command == "link" || command == "unlink" || command == "--help")
        return Usage(err, "wrong number of words for '" + command + "'");
    return Usage(err, "unknown command '" + command + "'");
}

}  // namespace ports
