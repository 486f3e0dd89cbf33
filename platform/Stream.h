#pragma once

#include "ByteBuffer.h"
#include "FileState.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace borvik {

// Raised for every stream failure: a short exact read ("Stream read error"),
// a short write, a failed seek or resize, a file that cannot be opened.
//
// Where the system gave a reason (an error number), the error keeps it apart
// from its text: most boxes show the text alone, and the start-up, whose
// refusals the user must be able to act on, adds the reason (WithReason).
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    StreamError(const std::string& what, int systemError);

    // The system's words for the error number given; empty when none was.
    [[nodiscard]] const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// The error's text, then ": " and the system's reason when it carries one.
[[nodiscard]] std::string WithReason(const std::exception& failure);

// A byte stream with a position, in the manner of the class library the
// cabinet was first written against: partial reads and writes answer a count,
// the exact variants raise.
class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to count bytes; answers how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to count bytes; answers how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

    virtual std::uint64_t Position() const = 0;
    virtual void Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Size() const = 0;
    // Truncates or extends the stream; the position is kept unless it lies past the new end.
    virtual void SetSize(std::uint64_t size) = 0;

    // Reads until count bytes are in or the stream ends, however the reads
    // come in pieces; answers how many were read.
    std::size_t ReadUpTo(void* buffer, std::size_t count);
    // Reads exactly count bytes or raises "Stream read error".
    void ReadBuffer(void* buffer, std::size_t count);
    // Writes exactly count bytes or raises "Stream write error".
    void WriteBuffer(const void* buffer, std::size_t count);

    // Copies count bytes from source's position into this stream at its position.
    // A count of 0 copies the whole of source from its start. Answers the bytes copied.
    std::uint64_t CopyFrom(Stream& source, std::uint64_t count);

    // Everything from the current position to the end.
    std::vector<std::uint8_t> ReadRest();

    // Direct access to memory the stream keeps itself, so that a caller can
    // transform bytes where they lie rather than copy them through a buffer
    // of its own. A stream without such memory answers nullptr, and so does
    // a stream derived from one that has it: its own Read and Write may count
    // or change what passes, so they must see every byte.
    //
    // The bytes a Read of `count` would answer, from the position; `count` is
    // cut to what there is. Seek past them once they are used.
    virtual const std::uint8_t* ReadSpan(std::size_t& count);
    // Room for `count` bytes at the position. Nothing changes until
    // CommitWrite(count) makes them part of the stream and moves the position
    // past them. Any span answered earlier may move.
    virtual std::uint8_t* WriteSpan(std::size_t count);
    virtual void CommitWrite(std::size_t count);
    // How many bytes WriteSpan can answer from the position without moving
    // the spans it answered before (CommitWrite never moves them).
    virtual std::size_t WriteSpanRoom() const { return 0; }
    // The size of the pieces a caller that copies through a buffer of its own
    // should move: large for files, where each piece costs a system call.
    // 0 when the stream has no preference.
    virtual std::size_t PreferredPiece() const { return 0; }
    // Whether bytes already written may be read back and written over (a
    // file, memory); false for a stream that only moves forward.
    virtual bool RandomAccess() const { return false; }

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

// What a file-like stream prefers to move per call.
constexpr std::size_t kFilePiece = std::size_t {1} << 20;

// A stream held in memory.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return bytes_.size(); }
    void SetSize(std::uint64_t size) override;

    const std::uint8_t* ReadSpan(std::size_t& count) override;
    std::uint8_t* WriteSpan(std::size_t count) override;
    void CommitWrite(std::size_t count) override;
    std::size_t WriteSpanRoom() const override;
    bool RandomAccess() const override { return true; }

    std::uint8_t* Memory() { return bytes_.data(); }
    const std::uint8_t* Memory() const { return bytes_.data(); }
    const ByteBuffer& Bytes() const { return bytes_; }
    // The content, leaving the stream empty.
    std::vector<std::uint8_t> TakeBytes();

    // Replaces the content with the whole file; position 0.
    void LoadFromFile(const std::string& path);
    // Writes the whole content to path, replacing it safely (see SafeFile.h).
    void SaveToFile(const std::string& path) const;

private:
    // Spans bypass Read and Write, so a derived stream that overrides them gets none.
    bool OffersSpans() const;

    ByteBuffer bytes_;
    std::uint64_t position_ = 0;
};

// A stream over an open file.
class FileStream : public Stream {
public:
    enum class Mode {
        OpenRead,       // existing file, read only
        OpenReadWrite,  // existing file, read and write
        Create,         // created or emptied, read and write
        CreateNew,      // created exclusively (never an existing file or link), private to the user
        // An existing regular file, read only, whose state at opening is kept for
        // RequireUnchanged. Anything else (a named pipe, a device, a directory, a
        // socket) is refused with a message naming it, and the check never waits:
        // a pipe is never opened for it.
        OpenSource,
    };

    FileStream(const std::string& path, Mode mode);
    ~FileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override;
    void SetSize(std::uint64_t size) override;

    // One piece is one system call: large pieces, few calls.
    std::size_t PreferredPiece() const override { return kFilePiece; }
    bool RandomAccess() const override { return true; }

    // Flushes the file's data to the disk.
    void Sync();
    const std::string& Path() const { return path_; }

    // For a file opened as OpenSource: raises StreamError "File \"<path>\" changed
    // while it was being read ..." when the open file, or the file now under its
    // name, is no longer the one that was opened with the size and times it had.
    void RequireUnchanged() const;

private:
    void OpenRegularFile();

    std::string path_;
    int fd_ = -1;
    std::uint64_t position_ = 0;
    FileState opened_;
};

}  // namespace borvik
