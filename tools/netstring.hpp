// NetString frames for the tools, written apart from the program's own frame
// code so that a fault in one is not mirrored in the other: a frame is the
// payload length in decimal, a colon, the payload and a comma.
#pragma once

#include <cstddef>
#include <string>

namespace tools {

std::string EncodeFrame(const std::string& payload);

// Takes frames off a byte stream fed in pieces. It is strict: the first
// malformed header or missing comma makes it bad for good, and error() says
// why; a peer that wants to test malformed input sends it, it does not read it.
class FrameDecoder {
public:
    enum class Result { frame, needMore, bad };

    // Longest payload accepted.
    static constexpr std::size_t maxPayload = 16 * 1024 * 1024;

    void feed(const char* bytes, std::size_t count);
    // frame: `payload` holds the next frame's payload, taken off the input.
    Result next(std::string& payload);
    const std::string& error() const { return error_; }

private:
    Result fail(const std::string& why);

    std::string input_;
    std::string error_;
};

}  // namespace tools
