// The headless dialog layer with a console for the user: message boxes are
// printed, Yes/No questions answered No (or asked on standard input in
// interactive mode), and the open-file dialog answered with the --file option.
#pragma once

#include "app/console/console_options.hpp"
#include "ui/headless/headless_backend.hpp"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace console {

class ConsoleBackend : public ui::HeadlessBackend {
public:
    ConsoleBackend(const Options& options, std::ostream& out, std::istream& in);

    int messageBox(const std::string& text, ui::MessageBoxKind kind) override;
    std::optional<std::string> openFile(const std::string& initialName) override;

private:
    const Options& options_;
    std::ostream& out_;
    std::istream& in_;
};

}  // namespace console
