// Reading a tool's command line with Boost.Program_options, the same way for
// every tool: exact option names only (no prefix guessing), no stray words,
// and numbers checked against their range before they reach the program.
#pragma once

#include <optional>
#include <string>

#include <boost/program_options.hpp>

namespace tools {

namespace po = boost::program_options;

// Parses the command line into `vm` and runs the options' notifiers. Returns
// nothing when the program should go on, or the status it should end with:
// 0 after "--help", which prints the usage (`synopsis`, then the options) to
// standard output; 2 after an error, printed with the usage to standard error.
std::optional<int> ReadCommandLine(int argc, char** argv, const char* synopsis,
                                   po::options_description& options, po::variables_map& vm);

// The value of integer option `name`, stored into `target` when it lies
// within [lo, hi]. Read as a signed 64-bit number first: reading straight
// into an unsigned type would turn "-1" into its largest value.
template <class T>
po::typed_value<long long>* Number(const char* name, T& target, long long lo, long long hi)
{
    return po::value<long long>()->notifier([name, &target, lo, hi](long long value) {
        if (value < lo || value > hi) {
            po::validation_error error(po::validation_error::invalid_option_value, name, "",
                                       po::command_line_style::allow_long);
            error.set_substitute("value", std::to_string(value));
            throw error;
        }
        target = static_cast<T>(value);
    });
}

}  // namespace tools
