#include "app/console/status_printer.hpp"

#include "res/resource.hpp"

namespace console {

void StatusPrinter::update(const ui::Window& window)
{
    if (!window.exists())
        return;
    print("input", "Input status", window.text(IDC_INPUT_STATUS));
    print("session", "Session status", window.text(IDC_SESSION_STATUS));
    print("received", "Bytes received", window.text(IDC_BYTES_RECEIVED));
    print("transferred", "Data transferred", window.text(IDC_TRANSFERRED));
    std::string users;
    for (int i = 0; i < window.count(IDC_USERS); ++i)
        users += (i ? "; " : "") + window.itemText(IDC_USERS, i);
    print("users", "Users", users);
}

void StatusPrinter::print(const std::string& key, const std::string& label, const std::string& value)
{
    auto it = last_.find(key);
    if (it != last_.end() && it->second == value)
        return;
    // Counters are cleared by Start; an empty first value is not news.
    if (it == last_.end() && value.empty()) {
        last_[key] = value;
        return;
    }
    last_[key] = value;
    out_ << label << ": " << value << std::endl;
}

}  // namespace console
