// Reproducible random bytes for encoder tests.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace testsupport {

inline std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(byte(generator));
    return bytes;
}

}  // namespace testsupport
