// The receiving half of the NetString framing ("<decimal length>:<payload>,"),
// as a state machine fed one header byte at a time.
//
// Principles of operation. SSLclient reads the header asynchronously, one byte
// per read, and passes each byte to takeHeaderByte. Digits collect into the
// announced length; a colon ends the header, and then the payload and the byte
// after it (the comma) are read at once through `readExactly`, blocking. Each
// payload's text (up to its first NUL) goes to the owner's PostToWindow, which
// then has failureReported cleared. Keeping the steps apart from the socket
// lets the fuzz target drive this same code from memory.
//
// Failures are logged and never close anything: a byte that is neither digit
// nor colon is dropped ("NetString length error"); a wrong byte in the comma's
// place is dropped after the payload was delivered ("NetString delimiter
// error"); a failed read or a text the owner refuses abandons the frame, and
// the next header byte starts from there.
//
// Bounds: at most payloadLimit bytes are read for one frame, into one buffer
// allocated once; at most keptDigits digits are held, however many arrive.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "net/client_owner.hpp"

class FrameReader {
public:
    static constexpr std::size_t payloadLimit = 65536;  // bytes read for one frame
    // Digits held for the length; more (after leading zeros) cannot change
    // the clamped value.
    static constexpr std::size_t keptDigits = 11;

    // Reads exactly `count` bytes into `bytes`, blocking, or throws
    // std::exception (a failed or ended stream).
    using ReadExactly = std::function<void(char* bytes, std::size_t count)>;

    FrameReader(ClientOwner& owner, ReadExactly readExactly);

    // One header byte has arrived: collects a digit, ends the header at a
    // colon (reading and handing on the payload), or logs any other byte.
    // True when the byte ended a frame (the colon, whatever became of the
    // payload).
    bool takeHeaderByte(char byte);

    // Length digits collected so far for the current frame.
    const std::string& digits() const { return lengthDigits; }

private:
    std::size_t announcedLength() const;
    void readPayload(std::size_t length);

    ClientOwner& owner;
    ReadExactly readExactly;
    std::string lengthDigits;  // without leading zeros, at most keptDigits
    std::unique_ptr<std::array<char, payloadLimit>> payload;
};
