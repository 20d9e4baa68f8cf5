// Prints what the main window shows, one plain line per change: the two
// status lines, the two counters and the user list.
#pragma once

#include "ui/window.hpp"

#include <map>
#include <ostream>
#include <string>

namespace console {

class StatusPrinter {
public:
    explicit StatusPrinter(std::ostream& out) : out_(out) {}

    // Compares the window with what was printed last and prints each
    // difference, e.g. "Session status: Connected".
    void update(const ui::Window& window);

private:
    void print(const std::string& label, const std::string& value);

    std::ostream& out_;
    std::map<std::string, std::string> last_;  // label -> value printed last
};

}  // namespace console
