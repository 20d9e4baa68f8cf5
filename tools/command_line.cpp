/*
 * Adds a help option, parses with prefix guessing off and no positional words, and turns help or a
 * parse error into an exit status.
 */
#include "tools/command_line.hpp"

#include <iostream>

namespace tools {

std::optional<int> ReadCommandLine(int argc, char** argv, const char* synopsis,
                                   po::options_description& options, po::variables_map& vm)
{
    options.add_options()("help", "show this text");
    // Without allow_guessing, an abbreviation such as --int is rejected instead of matching
    // --interval.
    const int style = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;
    try {
        po::store(po::command_line_parser(argc, argv)
                      .options(options)
                      .positional(po::positional_options_description())
                      .style(style)
                      .run(),
                  vm);
        if (vm.count("help")) {
            std::cout << "usage: " << synopsis << "\n" << options;
            return 0;
        }
        // Notify runs only after the help check, so --help succeeds even when a required option is
        // missing.
        po::notify(vm);
        return std::nullopt;
    } catch (const po::error& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n"
                  << "usage: " << synopsis << "\n"
                  << options;
        return 2;
    }
}

}  // namespace tools
