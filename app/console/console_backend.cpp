/*
 * Answers the dialog layer on a console stream. Plain messages are printed and acknowledged.
 * Questions are answered No, unless interactive mode reads a line from `in_`. The file choice
 * comes only from the --file option.
 */
#include "app/console/console_backend.hpp"

namespace console {

ConsoleBackend::ConsoleBackend(const Options& options, std::ostream& out, std::istream& in)
    : options_(options), out_(out), in_(in)
{
}

int ConsoleBackend::messageBox(const std::string& text, ui::MessageBoxKind kind)
{
    if (kind == ui::MessageBoxKind::ok) {
        out_ << "Message: " << text << std::endl;
        return ui::kIdOk;
    }
    if (!options_.interactive) {
        out_ << "Question: " << text << " -> No" << std::endl;
        return ui::kIdNo;
    }
    out_ << "Question: " << text << " [y/N] " << std::flush;
    std::string answer;
    std::getline(in_, answer);
    // Only a first letter y or Y counts as Yes; an empty line, end of input or any other text
    // gives No.
    const bool yes = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    out_ << (yes ? "-> Yes" : "-> No") << std::endl;
    return yes ? ui::kIdYes : ui::kIdNo;
}

std::optional<std::string> ConsoleBackend::openFile(const std::string& initialName)
{
    if (options_.file) {
        out_ << "Open file: " << *options_.file << std::endl;
        return options_.file;
    }
    out_ << "Open file: cancelled, no --file given (folder offered: " << initialName << ")" << std::endl;
    return std::nullopt;
}

}  // namespace console
