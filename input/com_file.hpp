// A file on disk followed while another program appends to it.
//
// Open always succeeds: a missing or unreadable file is retried by every
// later IsDataAvailable, at most once every 5 seconds, so the session can
// start before the file exists. Once open, the file is read in chunks of up
// to 4096 bytes whenever it has grown past the read position, and each chunk
// is handed out one byte per ReadByte; ReadBytes hands out what is left of
// the chunk, or else reads the file straight into the caller's block. There
// is no end of file: new data appended later is read on a later poll. A file
// error drops the file; it is reopened on a later poll and continues at the
// remembered offset. A closed device delivers nothing, not even the rest of
// its chunk.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "input/comm.hpp"
#include "platform/read_only_file.hpp"

class CComFile : public CComm {
public:
    // Milliseconds since local midnight; tests set their own clock.
    using TimeOfDay = std::function<std::int32_t()>;
    static constexpr std::int32_t reopenSpacing = 5000;  // milliseconds

    CComFile();
    explicit CComFile(TimeOfDay timeOfDay);

    // Remembers the path, tries to open it and starts at its beginning.
    // Always TRUE.
    BOOL OpenDevice(const std::string& name) override;
    // Drops the file; the chunk and the remembered offset stay.
    void Close() override;
    // TRUE while chunk bytes remain; otherwise reads the next chunk if the
    // file has grown. FALSE while closed, while the file is missing, and
    // after a file error (the file is then dropped and reopened later).
    BOOL IsDataAvailable() override;
    // The next byte of the chunk, or 0 (state unchanged) when none remains.
    char ReadByte() override;
    // The rest of the chunk, or else one read of up to max bytes where the
    // file has grown; 0 in the cases where IsDataAvailable is FALSE.
    std::size_t ReadBytes(char* out, std::size_t max) override;

    std::unique_ptr<platform::ReadOnlyFile> m_pFile;  // null while no file is open
    std::array<char, 4096> m_buffer{};                // the chunk last read
    std::int32_t m_nPos = 0;                          // next byte of m_buffer to deliver
    std::int32_t m_nCount = 0;                        // valid bytes in m_buffer
    std::string m_strFileName;                        // the followed file
    // Offset just after the last chunk read; a reopened file resumes here.
    // 64 bits, so following works past 2 GiB.
    std::int64_t m_nFilePos = 0;
    // Time of day of the last open attempt, for the spacing of attempts.
    std::int32_t m_nLastOpenTime = 0;

private:
    void Reopen();
    // One read of up to max bytes at the file position when the file has
    // grown past it; nullopt when nothing was read (the file missing, not
    // grown, or dropped after an error).
    std::optional<std::size_t> ReadFile(char* out, std::size_t max);
    bool ReopenGatePassed(std::int32_t now) const;

    TimeOfDay m_fnTimeOfDay;
};
