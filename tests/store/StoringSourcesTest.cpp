// Sources that cannot be stored: files that are not regular ones, and files
// that change while they are stored. Through the add and the check-in, in
// every flag combination, each is refused with a message naming it, nothing
// is stored (the previous body stays, read back by the independent readers)
// and the source is left as it was. A named pipe finishing at all is the proof
// that nothing waits for a writer: the suite runs under a time limit.

#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "store/StepHook.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace borvik;
using namespace borvik::test;

namespace {

mode_t KindOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// One source of the table, made fresh for each run; `Change` is called when
// storing has begun (at its first progress window or once the new body is
// ready, whichever comes first) and does whatever the source does meanwhile.
class Source {
public:
    virtual ~Source() = default;
    virtual std::string Path() const = 0;
    virtual void Change() {}
    // Fails the test unless the source is as the user left it.
    virtual void ExpectIntact(const std::string& what) const = 0;
};

// A named pipe; with a writer, bytes wait in it that nobody must take.
class Pipe : public Source {
public:
    Pipe(const std::string& path, bool withWriter) : path_(path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        if (withWriter) {
            // Read and write: opens at once, and keeps the pipe's bytes for the check.
            fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
            if (fd_ < 0 || ::write(fd_, kWaiting, sizeof kWaiting - 1) != static_cast<ssize_t>(sizeof kWaiting - 1))
                throw std::runtime_error("cannot write into the pipe");
        }
    }
    ~Pipe() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    std::string Path() const override { return path_; }
    void ExpectIntact(const std::string& what) const override
    {
        EXPECT_EQ(KindOf(path_), static_cast<mode_t>(S_IFIFO)) << what;
        if (fd_ < 0)
            return;
        char buffer[64] = {};
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), kWaiting) << what;
        // Put them back for the next look.
        EXPECT_EQ(::write(fd_, buffer, static_cast<std::size_t>(got)), got) << what;
    }

private:
    static constexpr char kWaiting[] = "bytes waiting in the pipe";
    std::string path_;
    int fd_ = -1;
};

class Device : public Source {
public:
    explicit Device(std::string path) : path_(std::move(path)) {}
    std::string Path() const override { return path_; }
    void ExpectIntact(const std::string& what) const override
    {
        EXPECT_EQ(KindOf(path_), static_cast<mode_t>(S_IFCHR)) << what;
    }

private:
    std::string path_;
};

class Directory : public Source {
public:
    explicit Directory(const std::string& path) : path_(path)
    {
        (void)ForceDirectories(path);
        WriteBytes(path + "/inside.txt", ToBytes("inside"));
    }
    std::string Path() const override { return path_; }
    void ExpectIntact(const std::string& what) const override
    {
        EXPECT_EQ(KindOf(path_), static_cast<mode_t>(S_IFDIR)) << what;
        EXPECT_EQ(ReadBytes(path_ + "/inside.txt"), ToBytes("inside")) << what;
    }

private:
    std::string path_;
};

class Socket : public Source {
public:
    explicit Socket(const std::string& path) : path_(path), fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof address.sun_path)
            throw std::runtime_error("cannot make a socket at " + path);
        path.copy(address.sun_path, path.size());
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a socket at " + path);
    }
    ~Socket() override { ::close(fd_); }
    std::string Path() const override { return path_; }
    void ExpectIntact(const std::string& what) const override
    {
        EXPECT_EQ(KindOf(path_), static_cast<mode_t>(S_IFSOCK)) << what;
    }

private:
    std::string path_;
    int fd_;
};

// A regular file that someone else changes once storing has begun.
class Changing : public Source {
public:
    enum class How { Shrinks, Grows, Replaced };
    Changing(const std::string& path, How how) : path_(path), how_(how)
    {
        std::mt19937 rng(22);
        content_ = RandomBytes(rng, 300000);
        WriteBytes(path_, content_);
    }
    std::string Path() const override { return path_; }
    void Change() override
    {
        if (changed_)
            return;
        changed_ = true;
        std::mt19937 rng(23);
        switch (how_) {
        case How::Shrinks:
            // Cut in place, as an editor that truncates before it writes.
            content_.resize(1000);
            WriteBytes(path_, content_);
            break;
        case How::Grows: {
            const Bytes more = RandomBytes(rng, 5000);
            content_.insert(content_.end(), more.begin(), more.end());
            WriteBytes(path_, content_);
            break;
        }
        case How::Replaced:
            // Same size, new file renamed over the old, as many editors save.
            content_ = RandomBytes(rng, content_.size());
            WriteBytes(path_ + ".new", content_);
            if (!RenameFile(path_ + ".new", path_))
                throw std::runtime_error("rename failed");
            break;
        }
    }
    void ExpectIntact(const std::string& what) const override
    {
        EXPECT_TRUE(changed_) << what << ": the source was never changed";
        EXPECT_EQ(ReadBytes(path_), content_) << what;
    }

private:
    std::string path_;
    How how_;
    Bytes content_;
    bool changed_ = false;
};

struct SourceCase {
    const char* name;
    std::function<std::unique_ptr<Source>(const std::string& outside)> make;
    std::string refusal;  // the message's words after the quoted path
};

const std::string kNotRegular = ", not a regular file";
const std::string kChanged = "\" changed while it was being read; try again once it is no longer being changed";

const SourceCase kSources[] = {
    {"pipe with no writer", [](const std::string& o) { return std::make_unique<Pipe>(o + "pipe", false); },
     "\": it is a named pipe" + kNotRegular},
    {"pipe with a writer", [](const std::string& o) { return std::make_unique<Pipe>(o + "pipe", true); },
     "\": it is a named pipe" + kNotRegular},
    {"/dev/zero", [](const std::string&) { return std::make_unique<Device>("/dev/zero"); },
     "\": it is a device" + kNotRegular},
    {"/dev/null", [](const std::string&) { return std::make_unique<Device>("/dev/null"); },
     "\": it is a device" + kNotRegular},
    {"directory", [](const std::string& o) { return std::make_unique<Directory>(o + "folder.d"); },
     "\": it is a directory" + kNotRegular},
    {"socket", [](const std::string& o) { return std::make_unique<Socket>(o + "sock"); },
     "\": it is a socket" + kNotRegular},
    {"shrinking source",
     [](const std::string& o) { return std::make_unique<Changing>(o + "shrinks.txt", Changing::How::Shrinks); },
     kChanged},
    {"growing source",
     [](const std::string& o) { return std::make_unique<Changing>(o + "grows.txt", Changing::How::Grows); }, kChanged},
    {"source replaced by a new file",
     [](const std::string& o) { return std::make_unique<Changing>(o + "replaced.txt", Changing::How::Replaced); },
     kChanged},
};

std::string ExpectedMessage(const SourceCase& c, const Source& source)
{
    return (c.refusal == kChanged ? "File \"" : "Unable to open file \"") + source.Path() + c.refusal;
}

// Storing has begun: its first progress window (encrypting, compressing), or
// the new body complete and about to replace the old one (every flag combination).
class ChangeWhileStoring {
public:
    ChangeWhileStoring(DocumentCabinet& cab, Source& source) : cab_(cab)
    {
        SetStepHookForTesting([&source](const std::string& step) {
            if (step == "storing: new body ready")
                source.Change();
        });
        cab.Ui().ObserveCalls([&source](const std::string& line) {
            if (line.rfind("ShowProgress(", 0) == 0)
                source.Change();
        });
    }
    ~ChangeWhileStoring()
    {
        SetStepHookForTesting({});
        cab_.Ui().ObserveCalls({});
    }
    ChangeWhileStoring(const ChangeWhileStoring&) = delete;
    ChangeWhileStoring& operator=(const ChangeWhileStoring&) = delete;

private:
    DocumentCabinet& cab_;
};

std::string InsertStatement(std::int32_t id, const Flags& f)
{
    return "insert into document (id, folder_id, name, type, encrypted, compressed, history, link) values (" +
           std::to_string(id) + ", 3, 'New', '.txt', " + (f.encrypt ? "1" : "0") + ", " + (f.compress ? "1" : "0") +
           ", 1, 0)";
}

// The body a row with these flags must hold for `plain`, read by the independent readers.
void ExpectStoredForm(const Bytes& body, const Bytes& plain, const Flags& f, const std::string& what)
{
    const Bytes inner = f.encrypt ? ReferenceEncrypt(DocumentCabinet::kPassPhrase, plain) : plain;
    if (!f.compress) {
        EXPECT_EQ(body, inner) << what;
        return;
    }
    const auto entries = ParseContainer(body);
    ASSERT_EQ(entries.size(), 1u) << what;
    EXPECT_EQ(entries[0].Content, inner) << what;
}

}  // namespace

TEST(StoringSources, AnAddOfASourceThatCannotBeStoredStoresNothingAndNamesIt)
{
    for (const SourceCase& c : kSources) {
        for (const Flags& f : kAllFlags) {
            const std::string what = std::string(c.name) + ", " + Describe(f);
            DocumentCabinet cab;
            const std::unique_ptr<Source> source = c.make(cab.Outside(""));
            NewDocumentOutcome outcome {NewDocumentStep::Done, ""};
            {
                ChangeWhileStoring changing(cab, *source);
                // With "Delete Source File" answered Yes: a refused add must still leave the source.
                outcome = AddDocumentWithRow(3, 1, source->Path(), f.encrypt, f.compress, false, true,
                                             InsertStatement(1, f));
            }
            EXPECT_EQ(outcome.Step, NewDocumentStep::StoringFailed) << what;
            EXPECT_EQ(outcome.Error, ExpectedMessage(c, *source)) << what;
            EXPECT_EQ(Number(cab, "select count(*) from document"), 0) << what;
            EXPECT_TRUE(ListFilesByMask(Shared().FilesDir + "3", "*").empty()) << what;
            EXPECT_TRUE(cab.TempFiles().empty()) << what;
            source->ExpectIntact(what);
        }
    }
}

TEST(StoringSources, ACheckInOfASourceThatCannotBeStoredKeepsThePreviousBodyAndAddsNoVersion)
{
    const Bytes previous = ToBytes("the previous content, which must stay");
    for (const SourceCase& c : kSources) {
        for (const Flags& f : kAllFlags) {
            const std::string what = std::string(c.name) + ", " + Describe(f);
            DocumentCabinet cab;
            WriteBytes(cab.Outside("first.txt"), previous);
            ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("first.txt"), 0, f.encrypt, f.compress, true, false), 1);
            cab.Exec("update document set date_changed='20200101000000' where id=1");
            const Bytes body = ReadBytes(cab.InFolder(3, "1"));
            const std::unique_ptr<Source> source = c.make(cab.Outside(""));
            bool answer = true;
            {
                ChangeWhileStoring changing(cab, *source);
                answer = UpdateDocument(3, 1, source->Path());
            }
            EXPECT_FALSE(answer) << what;
            EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), body) << what;
            ExpectStoredForm(ReadBytes(cab.InFolder(3, "1")), previous, f, what);
            EXPECT_EQ(Text(cab, "select date_changed from document where id=1"), "20200101000000") << what;
            EXPECT_EQ(Number(cab, "select count(*) from document_history"), 0) << what;
            EXPECT_EQ(ListFilesByMask(Shared().FilesDir + "3", "*"), std::vector<std::string> {"1"}) << what;
            EXPECT_TRUE(cab.TempFiles().empty()) << what;
            source->ExpectIntact(what);
        }
    }
}

// The same source, left alone, is stored: the refusals above come from the change.
TEST(StoringSources, ASourceLeftAloneWhileStoredIsStoredWhole)
{
    for (const Flags& f : kAllFlags) {
        DocumentCabinet cab;
        std::mt19937 rng(22);
        const Bytes content = RandomBytes(rng, 300000);
        WriteBytes(cab.Outside("calm.txt"), content);
        ASSERT_EQ(AddDocumentWithRow(3, 1, cab.Outside("calm.txt"), f.encrypt, f.compress, false, false,
                                     InsertStatement(1, f))
                      .Step,
                  NewDocumentStep::Done)
            << Describe(f);
        ExpectStoredForm(ReadBytes(cab.InFolder(3, "1")), content, f, Describe(f));
    }
}

namespace {

// A source whose size says other than it holds, or a plain empty file.
struct SizedSource {
    const char* name;
    std::function<std::string(DocumentCabinet& cab)> make;  // answers the path
};

const SizedSource kSizedSources[] = {
    // Reports a size of 0; its text does not change while the system runs.
    {"/proc/version", [](DocumentCabinet&) { return std::string("/proc/version"); }},
    // Reports a size of a page and holds a few bytes.
    {"/sys/devices/system/cpu/possible",
     [](DocumentCabinet&) { return std::string("/sys/devices/system/cpu/possible"); }},
    {"an empty file",
     [](DocumentCabinet& cab) {
         WriteBytes(cab.Outside("empty.txt"), {});
         return cab.Outside("empty.txt");
     }},
};

// Stores `path` as document 1 with the flags: by the add, or by a check-in
// over a first body that `AddFirst` stored; answers the storing's error.
void AddFirst(DocumentCabinet& cab, const Flags& f)
{
    WriteBytes(cab.Outside("first.txt"), ToBytes("the first content"));
    ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("first.txt"), 0, f.encrypt, f.compress, true, false), 1);
}

std::string StoreBy(bool checkIn, const std::string& path, const Flags& f)
{
    if (!checkIn)
        return AddDocumentWithRow(3, 1, path, f.encrypt, f.compress, false, false, InsertStatement(1, f)).Error;
    return UpdateDocument(3, 1, path) ? "" : "the check-in answered false";
}

}  // namespace

// Files whose size reads 0 but which hold bytes (/proc), or whose size says
// more than they hold (/sys), are stored whole in every form, by the add and
// by the check-in: each body decodes, by the independent readers and by a
// working copy, to what reading the file to its end gives. An empty file
// stays empty; one that gets content while it is stored is refused.
TEST(StoringSources, AFileWhoseSizeSaysOtherThanItHoldsIsStoredWholeInEveryForm)
{
    for (const bool checkIn : {false, true}) {
        for (const SizedSource& s : kSizedSources) {
            for (const Flags& f : kAllFlags) {
                const std::string what = std::string(s.name) + ", " + Describe(f) + (checkIn ? ", check-in" : ", add");
                DocumentCabinet cab;
                const std::string path = s.make(cab);
                if (!FileExists(path)) {
                    ADD_FAILURE() << what << ": not on this system";
                    continue;
                }
                const Bytes content = ReadBytes(path);
                if (checkIn)
                    AddFirst(cab, f);
                EXPECT_EQ(StoreBy(checkIn, path, f), "") << what;
                ExpectStoredForm(ReadBytes(cab.InFolder(3, "1")), content, f, what);
                EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), content) << what;
                EXPECT_TRUE(cab.TempFiles().empty()) << what;
            }
        }
    }
    // The size that was read stays the one the check that nothing changed holds to.
    for (const bool checkIn : {false, true}) {
        for (const Flags& f : kAllFlags) {
            const std::string what =
                std::string("an empty file filled while stored, ") + Describe(f) + (checkIn ? ", check-in" : ", add");
            DocumentCabinet cab;
            const std::string path = cab.Outside("filled.txt");
            WriteBytes(path, {});
            if (checkIn)
                AddFirst(cab, f);
            const Bytes body = checkIn ? ReadBytes(cab.InFolder(3, "1")) : Bytes {};
            const Bytes later = ToBytes("written while the empty file was stored");
            bool written = false;
            auto fill = [&] {
                if (!written)
                    WriteBytes(path, later);
                written = true;
            };
            SetStepHookForTesting([&](const std::string& step) {
                if (step == "storing: new body ready")
                    fill();
            });
            cab.Ui().ObserveCalls([&](const std::string& line) {
                if (line.rfind("ShowProgress(", 0) == 0)
                    fill();
            });
            const std::string error = StoreBy(checkIn, path, f);
            SetStepHookForTesting({});
            cab.Ui().ObserveCalls({});
            EXPECT_EQ(error, checkIn ? "the check-in answered false" : "File \"" + path + kChanged) << what;
            if (checkIn) {
                EXPECT_EQ(ReadBytes(cab.InFolder(3, "1")), body) << what;
            } else {
                EXPECT_FALSE(PathExists(cab.InFolder(3, "1"))) << what;
            }
            EXPECT_EQ(ReadBytes(path), later) << what;
        }
    }
}
