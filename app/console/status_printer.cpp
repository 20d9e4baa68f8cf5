/*
 * Remembers the value last printed for each label and prints only the labels whose window text has
 * changed. Repeated updates during the event loop therefore print nothing while the window stays
 * the same.
 */
#include "app/console/status_printer.hpp"

#include "res/resource.hpp"

namespace console {

void StatusPrinter::update(const ui::Window& window)
{
    if (!window.exists())
        return;
    print("Input status", window.text(IDC_INPUT_STATUS));
    print("Session status", window.text(IDC_SESSION_STATUS));
    print("Bytes received", window.text(IDC_BYTES_RECEIVED));
    print("Data transferred", window.text(IDC_TRANSFERRED));
    std::string users;
    for (int i = 0; i < window.count(IDC_USERS); ++i)
        users += (i ? "; " : "") + window.itemText(IDC_USERS, i);
    print("Users", users);
}

void StatusPrinter::print(const std::string& label, const std::string& value)
{
    const auto [it, first] = last_.try_emplace(label, value);
    if (!first && it->second == value)
        return;
    it->second = value;
    // Counters are cleared by Start; an empty first value is not news.
    if (!(first && value.empty()))
        out_ << label << ": " << value << std::endl;
}

}  // namespace console
