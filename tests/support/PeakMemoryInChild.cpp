/*
 * Measures how far a piece of work raises the resident high-water mark, by running it in a forked
 * child. The child trims its heap, resets the kernel's peak, and runs the work, catching anything
 * it raises. It then writes "rise\nanswer" into a pipe and exits. The parent reads to end of file,
 * reaps the child, and fills in the MeasuredRun only when the child exited with status 0 and the
 * newline is present.
 */
#include "tests/support/PeakMemoryInChild.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

namespace borvik::test {

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
std::int64_t StatusBytes(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    const std::string wanted = field + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(wanted, 0) == 0)
            return std::stoll(line.substr(wanted.size())) * 1024;
    return -1;
}

void WriteAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted writes are retried; any other error or a zero-byte write gives up and leaves
        // the report short.
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

MeasuredRun RunMeasuringPeakMemory(const std::function<std::string()>& work)
{
    MeasuredRun run;
    int pipe[2];
    // If the pipe or the fork fails, the default run is returned, with reported still false.
    if (::pipe(pipe) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return run;
    }
    if (child == 0) {
        ::close(pipe[0]);
        // A new high-water mark from what the process holds now.
        ::malloc_trim(0);
        // Writing 5 resets VmHWM to the current resident size, so the later reading covers only
        // the work.
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::int64_t before = StatusBytes("VmHWM");
        std::string answer;
        try {
            answer = work();
        } catch (const std::exception& e) {
            answer = std::string("raised: ") + e.what();
        } catch (...) {
            answer = "raised something else";
        }
        WriteAll(pipe[1], std::to_string(StatusBytes("VmHWM") - before) + "\n" + answer);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[4096];
    // Reads until end of file, which comes once the child has exited and closed its end.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::size_t newline = said.find('\n');
    // A signal, a non-zero exit or a missing newline leaves the run unreported.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos)
        return run;
    run.reported = true;
    // Splits at the first newline only, so an answer may contain newlines of its own.
    run.peakRise = std::stoll(said.substr(0, newline));
    run.answer = said.substr(newline + 1);
    return run;
}

}  // namespace borvik::test
