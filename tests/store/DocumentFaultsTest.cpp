// The faults a cabinet meets, as one table over every flag combination: each
// ends in a clear answer, keeps the stored document whole and leaves no
// storing temporary behind.

#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/DocumentOperations.h"
#include "store/PlainContent.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace borvik;
using namespace borvik::test;

namespace {

struct Fault {
    const char* name;
    // Runs the operation under the fault and checks its own answer.
    std::function<void(DocumentCabinet&, const std::string& what)> run;
    std::vector<std::string> staleTemporaries;  // made before the run, must survive it
};

const std::string kPrevious = "previous content of the document";

std::string Edited(DocumentCabinet&)
{
    const std::string path = GetBorvikTempDir() + "BORVIK-1-edit.txt";
    std::mt19937 rng(50);
    WriteBytes(path, RandomBytes(rng, 200000));
    return path;
}

const Fault kFaults[] = {
    {"missing source",
     [](DocumentCabinet& cab, const std::string& what) {
         EXPECT_EQ(AddDocument(3, "New", cab.Outside("missing.txt"), 0, true, true, false, false), -1) << what;
         EXPECT_EQ(GetIntegerField(cab.Cabinet().Conn(), "select count(*) from document"), 1) << what;
         EXPECT_FALSE(UpdateDocument(3, 1, cab.Outside("missing.txt"))) << what;
     },
     {}},
    {"folder directory cannot be written",
     [](DocumentCabinet& cab, const std::string& what) {
         // Running as root, permissions would not stop a write: a file stands where the directory should be.
         WriteBytes(Shared().FilesDir + "6", ToBytes("in the way"));
         WriteBytes(cab.Outside("new.txt"), ToBytes("new"));
         EXPECT_EQ(AddDocument(6, "New", cab.Outside("new.txt"), 0, true, true, false, false), -1) << what;
         EXPECT_EQ(GetIntegerField(cab.Cabinet().Conn(), "select count(*) from document"), 1) << what;
         EXPECT_EQ(ReadBytes(Shared().FilesDir + "6"), ToBytes("in the way")) << what;
     },
     {}},
    {"full disk",
     [](DocumentCabinet& cab, const std::string& what) {
         const std::string edited = Edited(cab);
         bool answer = true;
         {
             FileSizeLimit limit(100000);
             answer = UpdateDocument(3, 1, edited);
         }
         EXPECT_FALSE(answer) << what;
         EXPECT_TRUE(FileExists(edited)) << what;
     },
     {}},
    {"failing history step",
     [](DocumentCabinet& cab, const std::string& what) {
         cab.Exec("create trigger refuse before insert on document_history begin select raise(abort, 'no'); end");
         EXPECT_FALSE(UpdateDocument(3, 1, Edited(cab))) << what;
         EXPECT_EQ(cab.Ui().Calls("ShowError"), std::vector<std::string> {"ShowError(Error adding history|Cannot add history for Doc)"}) << what;
     },
     {}},
    {"damaged container",
     [](DocumentCabinet& cab, const std::string& what) {
         const std::string body = cab.InFolder(3, "1");
         Bytes damaged = ReadBytes(body);
         damaged[damaged.size() - 12] ^= 0x20;  // inside the entry's deflate data
         WriteBytes(body, damaged);
         const bool compressed = GetIntegerField(cab.Cabinet().Conn(), "select compressed from document where id=1");
         if (compressed) {
             // No copy at all, and an error that names the document.
             try {
                 (void)GetTempFile(1, 0);
                 ADD_FAILURE() << what;
             } catch (const DamagedContainerError& e) {
                 EXPECT_NE(std::string(e.what()).find("\"Doc\""), std::string::npos) << what;
             }
             EXPECT_TRUE(ListFilesByMask(GetBorvikTempDir(), "*").empty()) << what;
         } else {
             // Plain or encrypted bytes carry no check: the copy is what they give.
             EXPECT_EQ(ReadBytes(GetTempFile(1, 0)).size(), damaged.size()) << what;
         }
         EXPECT_TRUE(cab.Ui().Calls("ShowError").empty()) << what;
         WriteBytes(body, damaged);  // the check below compares with the damaged body
     },
     {}},
    {"stale temporaries present",
     [](DocumentCabinet& cab, const std::string& what) {
         EXPECT_TRUE(UpdateDocument(3, 1, Edited(cab))) << what;
         EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), ReadBytes(GetBorvikTempDir() + "BORVIK-1-edit.txt")) << what;
     },
     {"borvik_enctmp_1.tmp", "borvik_ziptmp_1.tmp"}},
};

}  // namespace

TEST(DocumentFaults, EachFaultEndsCleanlyUnderEveryFlagCombination)
{
    for (const Fault& fault : kFaults) {
        for (int flags = 0; flags < 4; ++flags) {
            const bool encrypted = flags & 1;
            const bool compressed = flags & 2;
            const std::string what = std::string(fault.name) + (encrypted ? " encrypted" : "") +
                                     (compressed ? " compressed" : "");
            DocumentCabinet cab;
            WriteBytes(cab.Outside("doc.txt"), ToBytes(kPrevious));
            ASSERT_EQ(AddDocument(3, "Doc", cab.Outside("doc.txt"), 0, encrypted, compressed, true, false), 1);
            const std::string dateBefore =
                GetStringField(cab.Cabinet().Conn(), "select date_changed from document where id=1");
            for (const std::string& stale : fault.staleTemporaries)
                WriteBytes(cab.TempDir() + stale, ToBytes("stale"));
            const bool succeeds = fault.staleTemporaries.size() > 0;
            cab.Ui().ClearLog();

            fault.run(cab, what);

            EXPECT_EQ(cab.TempFiles(), fault.staleTemporaries) << what;
            for (const std::string& stale : fault.staleTemporaries)
                EXPECT_EQ(ReadBytes(cab.TempDir() + stale), ToBytes("stale")) << what;
            if (succeeds)
                continue;
            // The stored document is as it was: the body, no version, the same date.
            if (std::string(fault.name) != "damaged container") {
                EXPECT_EQ(ReadBytes(GetTempFile(1, 0)), ToBytes(kPrevious)) << what;
            }
            EXPECT_EQ(ListFilesByMask(cab.InFolder(3, ""), "*"), std::vector<std::string> {"1"}) << what;
            EXPECT_EQ(GetIntegerField(cab.Cabinet().Conn(), "select count(*) from document_history"), 0) << what;
            EXPECT_EQ(GetStringField(cab.Cabinet().Conn(), "select date_changed from document where id=1"), dateBefore)
                << what;
        }
    }
}
