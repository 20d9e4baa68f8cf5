// The session stream since the last Start, every byte readable by its
// position, in bounded memory however long the feed runs.
//
// How it works: the newest bytes are kept in memory in fixed-size blocks;
// once more than Limits::memoryBytes are held, the oldest block is written to
// a private scratch file at its stream position, and its memory takes the
// next new bytes. So the stream is the file part [0, memoryStart) followed by
// the memory part [memoryStart, size). Growth never copies what is held, and
// reads of the file part are one positioned read each. The scratch file
// (platform::AnonymousFile) lives in the user's cache folder, mode 0600 and
// without a name, and goes when the cache is cleared or the process ends.
//
// How it fails: when the file cannot be made or written (a full disk, a
// file size limit, an I/O error), the blocks stay in memory and each new
// block tries the write again, so nothing is lost while the trouble is
// short. Memory then grows to twice the bound at most; past that the oldest
// blocks are dropped, and their positions are recorded as lost: a read that
// reaches a lost part stops short of it, so the cache never answers with
// bytes that are not the stream's. Every change of this state is logged and
// passed once to the notice handler (the window shows it as its input status).
#pragma once

#include "platform/anonymous_file.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class StreamCache {
public:
    struct Limits {
        std::size_t memoryBytes = 32 << 20;  // held in memory before spilling
        std::size_t blockBytes = 1 << 20;    // unit of memory and of spilling
    };
    using NoticeHandler = std::function<void(const std::string&)>;

    // The file goes into the user's cache folder (platform::CacheFolder),
    // looked up and created 0700 when the first block is spilled.
    StreamCache();
    explicit StreamCache(Limits limits);

    // Called with a short text whenever writing to the file fails, recovers,
    // or held bytes have to be dropped.
    void setNoticeHandler(NoticeHandler handler) { notice_ = std::move(handler); }

    // The stream's length: the position of the next byte.
    std::uint64_t size() const { return size_; }
    void append(std::string_view bytes);
    // Cuts the stream at `length`, or pads it with zero bytes up to it.
    void resize(std::uint64_t length);
    // Empties the stream and gives the file back to the system.
    void clear();

    // Copies up to `count` bytes from `pos` into `out` and returns how many:
    // fewer at the end of the stream or where a lost part begins; 0 at or
    // past the end, inside a lost part, or when the file cannot be read.
    std::size_t read(std::uint64_t pos, std::size_t count, char* out) const;
    // `pos`, or the end of the lost part `pos` falls in.
    std::uint64_t nextHeld(std::uint64_t pos) const;

    // What the memory part takes, the spare block included; for benchmarks
    // and tests.
    std::size_t memoryBytes() const { return (blocks_.size() + (spare_ ? 1 : 0)) * limits_.blockBytes; }
    // The scratch file's descriptor, -1 while there is none; for tests.
    int fileDescriptor() const { return file_.descriptor(); }

private:
    struct Range {
        std::uint64_t begin;
        std::uint64_t end;
    };

    void appendZeros(std::uint64_t count);
    // A long run of zeros becomes a hole in the file, which takes neither
    // disk space nor time to write: the memory part is completed with zeros
    // and spilled whole, then the file is extended to `length`. When a spill
    // fails, it stops there and the caller appends the rest as zero bytes.
    void padWithHole(std::uint64_t length);
    // Before a new block is taken: spill, or when spilling fails and memory
    // is at its ceiling, drop the oldest blocks.
    void makeRoom();
    bool spillOldest();
    void dropOldest();
    // The spare block, or a new one.
    std::unique_ptr<char[]> takeBlock();
    bool openFile();
    void failed(const std::string& reason);
    void notify(const std::string& text) const;
    std::size_t maxBlocks() const;

    Limits limits_;
    NoticeHandler notice_;
    std::uint64_t size_ = 0;
    std::uint64_t memoryStart_ = 0;  // position of the first byte in memory
    // The memory part; every block is full but the last.
    std::deque<std::unique_ptr<char[]>> blocks_;
    // The block last spilled or dropped, kept for the next new bytes: a
    // long stream reuses its memory instead of taking fresh pages and
    // giving them back a block at a time.
    std::unique_ptr<char[]> spare_;
    std::vector<Range> lost_;  // dropped parts of the file part, ascending
    platform::AnonymousFile file_;
    bool failing_ = false;  // the last attempt to spill failed
};
