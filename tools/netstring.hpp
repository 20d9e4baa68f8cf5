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

    // The most payload bytes the program reads for one frame: the session
    // server holds its clients to it.
    static constexpr std::size_t protocolPayload = 65536;
    // The test peer and the tools' client take whatever they are sent.
    static constexpr std::size_t anyPayload = 16 * 1024 * 1024;
    // Length digits accepted, leading zeros included: without a bound a
    // header of zeros would grow forever.
    static constexpr std::size_t maxLengthDigits = 20;

    // A longer announced length is bad as soon as its digits show it, before
    // any of the payload is held.
    explicit FrameDecoder(std::size_t maxPayload = anyPayload) : maxPayload_(maxPayload) {}

    void feed(const char* bytes, std::size_t count);
    // frame: `payload` holds the next frame's payload, taken off the input.
    Result next(std::string& payload);
    const std::string& error() const { return error_; }
    // Bytes fed and not yet taken off as frames.
    std::size_t held() const { return input_.size(); }

private:
    Result fail(const std::string& why);

    std::size_t maxPayload_;
    std::string input_;
    std::string error_;
};

}  // namespace tools
