/*
 * Implements the streams. The base class provides exact reads and writes, copying and reading to
 * the end, all built on each subclass's partial Read and Write. MemoryStream keeps its bytes in a
 * ByteBuffer and can hand out spans of that memory directly. FileStream reads and writes a POSIX
 * descriptor at its own position with pread and pwrite. StreamError keeps the strerror text apart,
 * so that WithReason can append it. OpenSource mode checks the name and the opened file, and
 * records the file's state so RequireUnchanged can later detect a file that was rewritten or
 * replaced.
 */
#include "Stream.h"

#include "SafeFile.h"
#include "WorkPulse.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace borvik {

namespace {

std::string SystemMessage(int error)
{
    return std::strerror(error);
}

// What a file that is not a regular one is, for the message that refuses it.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

StreamError NotRegular(const std::string& path, mode_t mode)
{
    return StreamError("Unable to open file \"" + path + "\": it is " + KindOf(mode) + ", not a regular file");
}

}  // namespace

// A systemError of 0 means no reason, which leaves Reason() empty.
StreamError::StreamError(const std::string& what, int systemError)
    : std::runtime_error(what), reason_(systemError != 0 ? SystemMessage(systemError) : std::string())
{
}

std::string WithReason(const std::exception& failure)
{
    // Any exception is accepted. Only a StreamError that carries a reason gains a suffix, giving
    // for example "Unable to create file \"x\": Permission denied".
    const auto* stream = dynamic_cast<const StreamError*>(&failure);
    if (!stream || stream->Reason().empty())
        return failure.what();
    return std::string(failure.what()) + ": " + stream->Reason();
}

std::size_t Stream::ReadUpTo(void* buffer, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Read may return less than asked. Asked for 10, pieces of 4 and 6 give 10, while 4 then 0
    // gives 4, because 0 is taken as the end.
    while (done < count) {
        std::size_t got = Read(out + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void Stream::ReadBuffer(void* buffer, std::size_t count)
{
    // On failure the bytes read so far are already in the buffer, and the position has moved past
    // them.
    if (ReadUpTo(buffer, count) < count)
        throw StreamError("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, std::size_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        std::size_t put = Write(in + done, count - done);
        // A Write that makes no progress is treated as failure so the loop cannot spin forever.
        if (put == 0)
            throw StreamError("Stream write error");
        done += put;
    }
}

std::uint64_t Stream::CopyFrom(Stream& source, std::uint64_t count)
{
    // A count of 0 seeks the source to 0 and copies all of it, so an empty source copies nothing.
    if (count == 0) {
        source.Seek(0);
        count = source.Size();
    }
    // The chunk is at least 64 KiB, or the larger preferred piece of either stream, which is 1 MiB
    // between two FileStreams.
    const std::size_t chunk = std::max<std::size_t>({std::size_t {1} << 16, PreferredPiece(), source.PreferredPiece()});
    // The buffer is never larger than the copy, so copying 100 bytes allocates 100. If the source
    // ends early, ReadBuffer raises and the bytes already copied stay written.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk)));
    std::uint64_t left = count;
    while (left > 0) {
        auto step = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        source.ReadBuffer(buffer.data(), step);
        WriteBuffer(buffer.data(), step);
        left -= step;
    }
    return count;
}

std::vector<std::uint8_t> Stream::ReadRest()
{
    std::uint64_t size = Size();
    std::uint64_t position = Position();
    // A position past the end gives an empty result instead of a wrapped-around size.
    std::vector<std::uint8_t> rest(position < size ? static_cast<std::size_t>(size - position) : 0);
    if (!rest.empty())
        ReadBuffer(rest.data(), rest.size());
    return rest;
}

// The base class has no memory of its own, so it offers no spans.
const std::uint8_t* Stream::ReadSpan(std::size_t& count)
{
    count = 0;
    return nullptr;
}

std::uint8_t* Stream::WriteSpan(std::size_t /*count*/)
{
    return nullptr;
}

void Stream::CommitWrite(std::size_t /*count*/)
{
    // No WriteSpan can have been answered here, so a commit is always an error.
    throw StreamError("Stream write error");
}

// ---- MemoryStream ----

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
{
    // The bytes are placed in the ByteBuffer, and the copy is skipped for an empty vector.
    bytes_.ResizeUninitialized(bytes.size());
    if (!bytes.empty())
        std::memcpy(bytes_.data(), bytes.data(), bytes.size());
}

bool MemoryStream::OffersSpans() const
{
    // This compares the dynamic type, so any subclass gets no spans and its Read or Write
    // overrides see every byte.
    return typeid(*this) == typeid(MemoryStream);
}

const std::uint8_t* MemoryStream::ReadSpan(std::size_t& count)
{
    if (!OffersSpans()) {
        count = 0;
        return nullptr;
    }
    // After a seek past the end, the count becomes 0 and the pointer is clamped to the end of the
    // data.
    const std::uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
    return bytes_.data() + std::min<std::uint64_t>(position_, bytes_.size());
}

std::uint8_t* MemoryStream::WriteSpan(std::size_t count)
{
    if (!OffersSpans())
        return nullptr;
    // Only capacity grows; the size changes at CommitWrite. Growing may move the memory, so
    // earlier spans can become invalid.
    bytes_.ReserveToGrow(static_cast<std::size_t>(position_ + count));
    return bytes_.data() + position_;
}

std::size_t MemoryStream::WriteSpanRoom() const
{
    if (!OffersSpans() || position_ >= bytes_.capacity())
        return 0;
    // For example, a capacity of 4096 at position 1000 leaves 3096.
    return static_cast<std::size_t>(bytes_.capacity() - position_);
}

void MemoryStream::CommitWrite(std::size_t count)
{
    const std::uint64_t end = position_ + count;
    // Committing beyond the capacity means more bytes than WriteSpan reserved.
    if (end > bytes_.capacity())
        throw StreamError("Stream write error");
    if (end > bytes_.size()) {
        // As in Write, the gap left by a seek past the old end is zeroed. A commit inside the
        // existing data keeps the size.
        if (position_ > bytes_.size())
            std::memset(bytes_.data() + bytes_.size(), 0, static_cast<std::size_t>(position_ - bytes_.size()));
        bytes_.ResizeUninitialized(static_cast<std::size_t>(end));
    }
    position_ = end;
}

std::size_t MemoryStream::Read(void* buffer, std::size_t count)
{
    // The position may lie past the end after a Seek.
    if (position_ >= bytes_.size())
        return 0;
    std::size_t available = bytes_.size() - static_cast<std::size_t>(position_);
    std::size_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count)
{
    // Nothing grows for an empty write, even after a seek past the end.
    if (count == 0)
        return 0;
    std::uint64_t end = position_ + count;
    if (end > bytes_.size()) {
        // The capacity must exist before the gap is zeroed. With size 10, position 16 and 4 bytes
        // written, bytes 10 to 15 become zero and the size becomes 20.
        bytes_.ReserveToGrow(static_cast<std::size_t>(end));
        if (position_ > bytes_.size())  // the gap reads as zeros
            std::memset(bytes_.data() + bytes_.size(), 0, static_cast<std::size_t>(position_ - bytes_.size()));
        bytes_.ResizeUninitialized(static_cast<std::size_t>(end));
    }
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = end;
    return count;
}

void MemoryStream::Seek(std::uint64_t position)
{
    // No bounds are checked. Reads past the end answer 0, and writes there fill the gap with
    // zeros.
    position_ = position;
}

void MemoryStream::SetSize(std::uint64_t size)
{
    bytes_.Resize(static_cast<std::size_t>(size));
    // A position past the new end is pulled back to it.
    if (position_ > size)
        position_ = size;
}

std::vector<std::uint8_t> MemoryStream::TakeBytes()
{
    // The stream is left empty at position 0.
    std::vector<std::uint8_t> bytes = bytes_.ToVector();
    bytes_.Release();
    position_ = 0;
    return bytes;
}

void MemoryStream::LoadFromFile(const std::string& path)
{
    FileStream file(path, FileStream::Mode::OpenRead);
    ByteBuffer bytes;
    // The size is read once. If the file shrinks before the read, ReadBuffer raises an error. The
    // old content is replaced only after a full read, so a failure leaves it intact.
    bytes.ResizeUninitialized(static_cast<std::size_t>(file.Size()));
    if (!bytes.empty())
        file.ReadBuffer(bytes.data(), bytes.size());
    bytes_ = std::move(bytes);
    position_ = 0;
}

void MemoryStream::SaveToFile(const std::string& path) const
{
    // With the default SafeWriteTarget::Private target, a new file is readable by the user only.
    ReplaceFileContent(path, bytes_.data(), bytes_.size());
}

// ---- FileStream ----

FileStream::FileStream(const std::string& path, Mode mode) : path_(path)
{
    // Reading a source file takes the separate checked path below.
    if (mode == Mode::OpenSource) {
        OpenRegularFile();
        return;
    }
    // O_CLOEXEC keeps the descriptor out of child processes. Create empties an existing file.
    // CreateNew fails on any existing name, a link included.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::OpenRead: flags |= O_RDONLY; break;
    case Mode::OpenReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case Mode::OpenSource: break;
    }
    // The 0600 mode applies only when the call creates the file.
    fd_ = ::open(path.c_str(), flags, 0600);
    if (fd_ < 0) {
        // The wording depends on the mode, and the system's reason is not attached.
        const char* what = mode == Mode::OpenRead || mode == Mode::OpenReadWrite ? "Unable to open file \"" : "Unable to create file \"";
        throw StreamError(what + path + "\"");
    }
}

// The name is looked at first, so that a pipe, which would wait for a writer,
// or a device, which may act on being opened, is never opened. Opening without
// waiting and looking at what was opened covers a name that changes in between.
void FileStream::OpenRegularFile()
{
    struct stat named {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path_.c_str(), &named) != 0)
        throw StreamError("Unable to open file \"" + path_ + "\"");
    if (!S_ISREG(named.st_mode))
        throw NotRegular(path_, named.st_mode);
    // O_NONBLOCK keeps the open itself from waiting if a pipe was swapped in. O_NOCTTY stops a
    // terminal from becoming the controlling one.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw StreamError("Unable to open file \"" + path_ + "\"");
    struct stat opened {};
    const bool looked = ::fstat(fd_, &opened) == 0;
    // A different device or inode means the name now points at another file than the one checked.
    if (!looked || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        ::close(fd_);
        fd_ = -1;
        if (looked && !S_ISREG(opened.st_mode))
            throw NotRegular(path_, opened.st_mode);
        throw StreamError("Unable to open file \"" + path_ + "\"");
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    // Blocking reads are restored. A failing fcntl is ignored.
    if (flags != -1)
        (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    opened_ = FileStateFrom(opened);
}

// Both the open file and the name count: an editor that saves by writing a new
// file and renaming it over the old one leaves the open file as it was, but
// what was read is then no longer what the name holds.
void FileStream::RequireUnchanged() const
{
    struct stat current {};
    struct stat named {};
    // A failing stat, such as a name that was removed, also counts as changed.
    if (::fstat(fd_, &current) != 0 || ::stat(path_.c_str(), &named) != 0 || FileStateFrom(current) != opened_ ||
        FileStateFrom(named) != opened_)
        throw StreamError("File \"" + path_ +
                          "\" changed while it was being read; try again once it is no longer being changed");
}

FileStream::~FileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileStream::Read(void* buffer, std::size_t count)
{
    for (;;) {
        // pread leaves the descriptor's offset alone, so each stream keeps its own position. An
        // interrupted call is retried, and 0 means the end.
        ssize_t got = ::pread(fd_, buffer, count, static_cast<off_t>(position_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw StreamError("Stream read error: " + SystemMessage(errno));
        position_ += static_cast<std::uint64_t>(got);
        WorkPulse();
        return static_cast<std::size_t>(got);
    }
}

std::size_t FileStream::Write(const void* buffer, std::size_t count)
{
    for (;;) {
        // pwrite may write fewer bytes than asked, and WriteBuffer loops for the rest.
        ssize_t put = ::pwrite(fd_, buffer, count, static_cast<off_t>(position_));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw StreamError("Unable to write to file \"" + path_ + "\"");
        position_ += static_cast<std::uint64_t>(put);
        WorkPulse();
        return static_cast<std::size_t>(put);
    }
}

void FileStream::Seek(std::uint64_t position)
{
    // No system call is made. Writing past the end leaves a gap that reads as zeros.
    position_ = position;
}

std::uint64_t FileStream::Size() const
{
    // fstat runs on each call, so the size includes changes by other writers.
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw StreamError("Unable to read the size of \"" + path_ + "\": " + SystemMessage(errno));
    return static_cast<std::uint64_t>(info.st_size);
}

void FileStream::SetSize(std::uint64_t size)
{
    // ftruncate zero-fills when it extends the file, and the position is clamped as in
    // MemoryStream.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw StreamError("Unable to write to file \"" + path_ + "\"");
    if (position_ > size)
        position_ = size;
}

void FileStream::Sync()
{
    // fsync pushes the file's data to the disk, and a failure is reported as a write error.
    if (::fsync(fd_) != 0)
        throw StreamError("Unable to write to file \"" + path_ + "\"");
}

}  // namespace borvik
