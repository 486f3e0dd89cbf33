/*
 * Tests WorkPulse listeners. Reads on the listening thread pulse the listener, which runs only
 * once its interval has passed and is not run again by a pulse from inside itself. ReadPieces
 * drives the pulses by rereading a small file until its predicate says to stop.
 */
#include "platform/WorkPulse.h"

#include "platform/Stream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace borvik {
namespace {

using namespace std::chrono_literals;

// Reads the file piece by piece until `enough` says to stop.
void ReadPieces(const std::string& path, const std::function<bool()>& enough)
{
    FileStream in(path, FileStream::Mode::OpenRead);
    std::vector<std::uint8_t> piece(16);
    while (!enough()) {
        // Seeking back makes every pass read the same bytes and never stop at the end of the file.
        in.Seek(0);
        (void)in.Read(piece.data(), piece.size());
    }
}

TEST(WorkPulse, TheListenerRunsOnlyOnceItsIntervalHasPassedAndNeverInsideItself)
{
    test::TempDir dir;
    const std::string path = dir.Path() + "/piece";
    test::WriteTextFile(path, "a piece of a document");
    int pieces = 0;
    int seldom = 0;
    {
        WorkPulseListener listening([&] { ++seldom; }, std::chrono::hours(1));
        // An hour never passes during these 50 reads, so the listener never runs.
        ReadPieces(path, [&] { return ++pieces > 50; });
    }
    EXPECT_EQ(seldom, 0);

    int always = 0;
    // With a 0 ms interval, every read's pulse runs the listener.
    WorkPulseListener listening(
        [&] {
            ++always;
            WorkPulse();  // the listener's own work does not call it again
        },
        0ms);
    pieces = 0;
    ReadPieces(path, [&] { return ++pieces > 50; });
    // 50 reads give exactly 50 runs, so the nested WorkPulse call added none.
    EXPECT_EQ(always, 50);
}

TEST(WorkPulse, PulsesOfAnotherThreadPassUnheard)
{
    test::TempDir dir;
    const std::string path = dir.Path() + "/piece";
    test::WriteTextFile(path, "a piece of a document");
    int runs = 0;
    WorkPulseListener listening([&] { ++runs; }, 0ms);
    std::thread helper([&] {
        int pieces = 0;
        ReadPieces(path, [&] { return ++pieces > 100; });
    });
    helper.join();
    // The helper thread's 100 reads ran nothing for this thread's listener.
    EXPECT_EQ(runs, 0);
    // Reads on this thread do reach the listener, which ends the loop.
    ReadPieces(path, [&] { return runs > 0; });
}

}  // namespace
}  // namespace borvik
