/*
 * Holds a growing byte stream in fixed-size memory blocks, with everything before memoryStart_
 * spilled to a cache file. When the memory limit is passed, the oldest block is written to the
 * file. If the disk fails, blocks pile up to twice the limit and are then dropped, their ranges
 * kept in lost_. read serves bytes from the file below memoryStart_ and from blocks_ above it,
 * stopping before a lost range. Disk failures are reported once, and again when writing succeeds.
 */
#include "app/stream_cache.hpp"

#include "platform/log.hpp"
#include "platform/memory_pages.hpp"
#include "platform/user_folders.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

StreamCache::StreamCache() : StreamCache(Limits())
{
}

StreamCache::StreamCache(Limits limits) : limits_(limits)
{
    // A block size of zero would divide by zero in the offset arithmetic, so it is raised to 1.
    limits_.blockBytes = std::max<std::size_t>(limits_.blockBytes, 1);
}

void StreamCache::append(std::string_view bytes)
{
    const std::size_t block = limits_.blockBytes;
    while (!bytes.empty()) {
        const std::uint64_t held = size_ - memoryStart_;
        // The last block is exactly full, or there are none, so a new block is needed; makeRoom
        // frees space first.
        if (held == blocks_.size() * block) {
            makeRoom();
            blocks_.push_back(takeBlock());
        }
        const std::size_t offset = static_cast<std::size_t>(held % block);
        const std::size_t take = std::min(bytes.size(), block - offset);
        std::memcpy(blocks_.back().get() + offset, bytes.data(), take);
        bytes.remove_prefix(take);
        size_ += take;
    }
}

void StreamCache::appendZeros(std::uint64_t count)
{
    static const char zeros[64 * 1024] = {};
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof zeros, left));
        append(std::string_view(zeros, n));
        left -= n;
    }
}

void StreamCache::padWithHole(std::uint64_t length)
{
    const std::size_t block = limits_.blockBytes;
    // Pads the last block to a whole block so that every block can be spilled whole. For example,
    // with blocks of 4096 and 100 bytes in the last block, this appends 3996 zeros.
    appendZeros((block - (size_ - memoryStart_) % block) % block);
    while (!blocks_.empty() && spillOldest()) {
    }
    // If a block stays in memory because spilling failed, no hole is made, and resize falls back
    // to appending zeros.
    if (!blocks_.empty() || (!file_.isOpen() && !openFile()))
        return;
    try {
        file_.truncate(length);
    } catch (const platform::FileError& e) {
        failed(e.what());
        return;
    }
    // The file is now `length` bytes long, so everything up to `length` is served from the file
    // part.
    memoryStart_ = size_ = length;
}

void StreamCache::resize(std::uint64_t length)
{
    if (length > size_) {
        if (length - size_ > limits_.blockBytes)
            padWithHole(length);
        appendZeros(length - size_);
        return;
    }
    if (length == size_)
        return;

    if (length >= memoryStart_) {
        const std::uint64_t held = length - memoryStart_;
        // Keeps only the blocks the remaining bytes reach; for example, with blocks of 4096, 5000
        // held bytes keep two blocks.
        blocks_.resize(static_cast<std::size_t>((held + limits_.blockBytes - 1) / limits_.blockBytes));
        size_ = length;
        return;
    }
    // The cut reaches into the file part: the memory part starts afresh there.
    blocks_.clear();
    memoryStart_ = size_ = length;
    // Lost ranges that start at or past the cut are removed, and the last remaining one is clipped
    // to end at the cut.
    lost_.erase(std::remove_if(lost_.begin(), lost_.end(), [&](const Range& r) { return r.begin >= length; }),
                lost_.end());
    if (!lost_.empty())
        lost_.back().end = std::min(lost_.back().end, length);
    if (file_.isOpen()) {
        try {
            file_.truncate(length);  // only frees the disk space past the cut
        } catch (const platform::FileError& e) {
            Log(std::string("Stream cache: ") + e.what());
        }
    }
}

void StreamCache::clear()
{
    blocks_.clear();
    spare_.reset();
    lost_.clear();
    size_ = memoryStart_ = 0;
    file_.close();
    failing_ = false;
}

std::size_t StreamCache::read(std::uint64_t pos, std::size_t count, char* out) const
{
    if (pos >= size_)
        return 0;
    std::uint64_t n = std::min<std::uint64_t>(count, size_ - pos);
    // lost_ is in ascending order, so the first range ending after `pos` decides: a `pos` inside
    // it gives 0, otherwise the read stops where the range begins.
    for (const Range& r : lost_) {
        if (r.end <= pos)
            continue;
        if (r.begin <= pos)
            return 0;
        n = std::min(n, r.begin - pos);
        break;
    }

    std::size_t done = 0;
    if (pos < memoryStart_) {
        const std::size_t fromFile = static_cast<std::size_t>(std::min(n, memoryStart_ - pos));
        try {
            file_.readAt(out, fromFile, pos);
        } catch (const platform::FileError& e) {
            Log(std::string("Stream cache: ") + e.what());
            return 0;
        }
        done = fromFile;
    }
    while (done < n) {
        const std::uint64_t offset = pos + done - memoryStart_;
        const std::size_t inBlock = static_cast<std::size_t>(offset % limits_.blockBytes);
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, limits_.blockBytes - inBlock));
        std::memcpy(out + done, blocks_[static_cast<std::size_t>(offset / limits_.blockBytes)].get() + inBlock, take);
        done += take;
    }
    return done;
}

std::uint64_t StreamCache::nextHeld(std::uint64_t pos) const
{
    for (const Range& r : lost_) {
        if (r.begin <= pos && pos < r.end)
            return r.end;
    }
    return pos;
}

std::size_t StreamCache::maxBlocks() const
{
    return std::max<std::size_t>(limits_.memoryBytes / limits_.blockBytes, 1);
}

void StreamCache::makeRoom()
{
    // Spills until memory is under the limit or a spill fails. With a limit of 4 blocks and a
    // failing disk, up to 8 blocks pile up before the oldest starts to be dropped.
    while (blocks_.size() >= maxBlocks() && spillOldest()) {
    }
    while (blocks_.size() >= 2 * maxBlocks())
        dropOldest();
}

bool StreamCache::spillOldest()
{
    if (!file_.isOpen() && !openFile())
        return false;
    try {
        // makeRoom calls this only when the last block is full, so the oldest block is always
        // whole and belongs at memoryStart_ in the file.
        file_.writeAt(blocks_.front().get(), limits_.blockBytes, memoryStart_);
    } catch (const platform::FileError& e) {
        failed(e.what());
        return false;
    }
    // Kept as spare_, so the next takeBlock reuses it instead of allocating.
    spare_ = std::move(blocks_.front());
    blocks_.pop_front();
    memoryStart_ += limits_.blockBytes;
    if (failing_) {
        failing_ = false;
        notify("Stream cache: writing to disk again");
    }
    return true;
}

void StreamCache::dropOldest()
{
    const Range dropped{memoryStart_, memoryStart_ + limits_.blockBytes};
    // Adjoining drops extend one range, so the notice appears once per unbroken run of lost bytes.
    if (!lost_.empty() && lost_.back().end == dropped.begin) {
        lost_.back().end = dropped.end;
    } else {
        lost_.push_back(dropped);
        notify("Stream cache: disk still failing, dropping the stream from byte " + std::to_string(dropped.begin));
    }
    spare_ = std::move(blocks_.front());
    blocks_.pop_front();
    memoryStart_ = dropped.end;
}

std::unique_ptr<char[]> StreamCache::takeBlock()
{
    if (spare_)
        return std::move(spare_);
    std::unique_ptr<char[]> block(new char[limits_.blockBytes]);
    // Filled right away: its pages in one call rather than a fault each.
    platform::PopulatePages(block.get(), limits_.blockBytes);
    return block;
}

bool StreamCache::openFile()
{
    const std::string folder = platform::CacheFolder();
    if (platform::MakePrivateFolders(folder) && file_.create(folder))
        return true;
    failed("cannot make a file in " + folder + ": " + std::strerror(errno));
    return false;
}

void StreamCache::failed(const std::string& reason)
{
    // While failing_ is set, further failures stay quiet until a spill succeeds and clears it.
    if (failing_)
        return;
    failing_ = true;
    notify("Stream cache: disk write failed (" + reason + "); keeping the stream in memory");
}

void StreamCache::notify(const std::string& text) const
{
    Log(text);
    // notice_ is optional; when none is set, the text goes only to the log.
    if (notice_)
        notice_(text);
}
