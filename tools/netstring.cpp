/*
 * Encodes a frame as length, colon, payload and comma; decoding buffers fed bytes and takes one
 * frame off the front per next call, and the first error clears the buffer and latches, so feed
 * then drops bytes and next keeps returning bad.
 */
#include "tools/netstring.hpp"

namespace tools {

std::string EncodeFrame(const std::string& payload)
{
    return std::to_string(payload.size()) + ':' + payload + ',';
}

void FrameDecoder::feed(const char* bytes, std::size_t count)
{
    if (error_.empty())
        input_.append(bytes, count);
}

FrameDecoder::Result FrameDecoder::next(std::string& payload)
{
    if (!error_.empty())
        return Result::bad;
    std::size_t length = 0;
    std::size_t pos = 0;
    for (; pos < input_.size() && input_[pos] != ':'; ++pos) {
        const char c = input_[pos];
        if (c < '0' || c > '9')
            return fail("length byte " + std::to_string(static_cast<unsigned char>(c)));
        length = length * 10 + static_cast<std::size_t>(c - '0');
        // Checking per digit fails a too-long header before its colon or payload arrives, and
        // keeps length times ten from overflowing.
        if (length > maxPayload_)
            return fail("length above " + std::to_string(maxPayload_));
        if (pos >= maxLengthDigits)
            return fail("more than " + std::to_string(maxLengthDigits) + " length digits");
    }
    if (pos == input_.size())
        return Result::needMore;
    if (pos == 0)
        return fail("colon without length");
    const std::size_t start = pos + 1;
    // Example: "3:abc," needs start 2 plus 3 plus the comma, six bytes.
    if (input_.size() < start + length + 1)
        return Result::needMore;
    if (input_[start + length] != ',')
        return fail("no comma after the payload");
    payload = input_.substr(start, length);
    input_.erase(0, start + length + 1);
    return Result::frame;
}

FrameDecoder::Result FrameDecoder::fail(const std::string& why)
{
    error_ = why;
    input_.clear();
    return Result::bad;
}

}  // namespace tools
