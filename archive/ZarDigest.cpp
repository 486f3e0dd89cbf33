/*
 * Computes an MD5 of bytes as they are produced, either directly on the caller's thread or, when
 * background, on a helper thread fed from a ring of fixed-size chunks. The caller fills the chunk
 * at filling_ through Update or Stage and Commit. Queue pushes a full chunk onto queued_, and also
 * onto writes_ when a writer thread runs, then takes a free chunk and waits if none is free. Each
 * helper runs RunJobs, which pops a job only after its work and calls Release, so a chunk returns
 * to free_ once every queue is done with it. The queues, free_, users_ and failure_ are shared
 * under mutex_ and signalled through changed_, and the first failure is rethrown on the caller's
 * thread.
 */
#include "archive/ZarDigest.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace borvik::zar_detail {

namespace {

// Size of the buffer Stage hands out when digesting directly; each Commit digests it at once.
constexpr std::size_t kStageSize = 64 * 1024;

}  // namespace

StreamingMd5::StreamingMd5(bool background, std::size_t chunkSize, std::size_t chunkCount) : background_(background)
{
    if (!background_)
        return;
    // At least two chunks, so the caller can fill one while a helper works through another.
    chunkCount = std::max<std::size_t>(chunkCount, 2);
    chunks_.resize(chunkCount);
    users_.assign(chunkCount, 0);
    for (auto& chunk : chunks_)
        chunk.size = std::max<std::size_t>(chunkSize, 1);  // its memory comes when it is first filled
    // Chunk 0 starts as the filling one, so only the rest are free: with four chunks free_ holds
    // 1, 2 and 3.
    for (std::size_t i = 1; i < chunkCount; ++i)
        free_.push_back(i);
    filling_ = 0;
    try {
        // Started only after the chunks and free_ it shares are set up.
        worker_ = std::thread([this] { RunDigest(); });
    } catch (const std::system_error&) {
        background_ = false;  // no thread to be had: digest on this one
        chunks_.clear();
        free_.clear();
    }
}

StreamingMd5::~StreamingMd5()
{
    // Stop returns only once both helpers have finished every queued job, because RunJobs returns
    // only when stopping finds its queue empty.
    Stop();
}

void StreamingMd5::ForwardTo(Stream& target)
{
    forward_ = &target;
    if (!background_)
        return;
    try {
        // Only background digesting gets a writer; directly, Update and Commit write to forward_
        // themselves.
        writer_ = std::thread([this] { RunWrites(); });
    } catch (const std::system_error&) {
        // No second helper: the digest's helper writes after digesting.
    }
}

void StreamingMd5::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that a helper testing its wait predicate cannot miss it.
        stopping_ = true;
    }
    changed_.notify_all();
    // Either thread may never have started, so each is joined only if joinable.
    if (worker_.joinable())
        worker_.join();
    if (writer_.joinable())
        writer_.join();
}

void StreamingMd5::Release(std::size_t chunk)
{
    // A referred job owns no chunk. A chunk queued for both the digest and the writer starts with
    // two users and is freed only by the second Release.
    if (chunk == kNoChunk || --users_[chunk] > 0)
        return;
    // Emptied so the next filler starts at its beginning; its memory is kept for reuse.
    chunks_[chunk].used = 0;
    free_.push_back(chunk);
}

void StreamingMd5::RunDigest()
{
    RunJobs(queued_, [this](const Job& job) {
        md5_.Update(job.data, job.size);
        // With no writer thread, the digest helper writes after digesting. Only chunk jobs are
        // written, so bytes given to Refer are digested here but not forwarded.
        if (forward_ && !writer_.joinable() && job.chunk != kNoChunk)
            forward_->WriteBuffer(job.data, job.size);
    });
}

void StreamingMd5::RunWrites()
{
    RunJobs(writes_, [this](const Job& job) { forward_->WriteBuffer(job.data, job.size); });
}

// One helper's loop: takes the jobs of its queue in order until stopping finds it
// empty. After the first failure anywhere the jobs are only released, so the
// caller waiting for a free chunk is never left hanging.
template <typename Work>
void StreamingMd5::RunJobs(std::deque<Job>& jobs, const Work& work)
{
    for (;;) {
        Job job;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Wakes for new work or for stopping; when stopping, jobs still queued are processed
            // before the loop returns.
            changed_.wait(lock, [&] { return stopping_ || !jobs.empty(); });
            if (jobs.empty())
                return;  // stopping, and nothing left
            // The job is copied but left at the front until its work is done, so Drain and Final,
            // which wait for empty queues, wait for the work itself.
            job = jobs.front();
            failed = failure_ != nullptr;
        }
        std::exception_ptr caught;
        try {
            if (!failed)
                work(job);
        } catch (...) {
            caught = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the first failure is kept; later ones are dropped.
            if (caught && !failure_)
                failure_ = caught;
            jobs.pop_front();
            Release(job.chunk);
        }
        // Wakes the caller waiting in Queue for a free chunk or in Drain or Final for empty
        // queues.
        changed_.notify_all();
    }
}

// Hands the filling chunk to the helpers and waits for a free one.
void StreamingMd5::Queue()
{
    std::unique_lock<std::mutex> lock(mutex_);
    Chunk& chunk = chunks_[filling_];
    // The job points into the chunk's own memory, which nobody refills until Release hands the
    // chunk back.
    const Job job {chunk.bytes.data(), chunk.used, filling_};
    queued_.push_back(job);
    users_[filling_] = 1;
    if (writer_.joinable()) {
        writes_.push_back(job);
        // The writer reads the same chunk, so two Releases are needed before it is free.
        users_[filling_] = 2;
    }
    changed_.notify_all();
    // Waits with the lock released until a helper frees a chunk.
    changed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
    if (failure_)
        std::rethrow_exception(failure_);  // no use producing more
}

void StreamingMd5::Refer(const std::uint8_t* data, std::size_t count)
{
    if (!background_) {
        md5_.Update(data, count);
        return;
    }
    if (chunks_[filling_].used > 0)
        Queue();  // what was copied in comes first
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_)
            std::rethrow_exception(failure_);
        // Queued behind any copied bytes, so the digest sees the bytes in the order they were
        // given.
        queued_.push_back(Job {data, count, kNoChunk});
    }
    changed_.notify_all();
}

void StreamingMd5::Drain()
{
    if (!background_)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Empty queues mean every job's work is finished, because helpers pop a job only after working
    // on it.
    changed_.wait(lock, [this] { return queued_.empty() && writes_.empty(); });
    if (failure_)
        std::rethrow_exception(failure_);
}

void StreamingMd5::Update(const std::uint8_t* data, std::size_t count)
{
    if (!background_) {
        md5_.Update(data, count);
        if (forward_)
            forward_->WriteBuffer(data, count);
        return;
    }
    while (count > 0) {
        Chunk& chunk = Filling();
        // Copies at most what fits: with 256 KiB chunks, 300 KiB into an empty chunk fills it,
        // queues it, and puts the remaining 44 KiB into the next chunk.
        std::size_t step = std::min(count, chunk.size - chunk.used);
        std::memcpy(chunk.bytes.data() + chunk.used, data, step);
        chunk.used += step;
        data += step;
        count -= step;
        // A chunk is queued as soon as it is full, so the chunk in hand always has room.
        if (chunk.used == chunk.size)
            Queue();
    }
}

std::uint8_t* StreamingMd5::Stage(std::size_t& capacity)
{
    if (!background_) {
        if (stage_.empty())
            stage_.resize(kStageSize);
        capacity = stage_.size();
        return stage_.data();
    }
    Chunk& chunk = Filling();
    // Never zero, because Update and Commit queue a chunk the moment it fills.
    capacity = chunk.size - chunk.used;
    return chunk.bytes.data() + chunk.used;
}

void StreamingMd5::Commit(std::size_t count)
{
    if (!background_) {
        md5_.Update(stage_.data(), count);
        if (forward_)
            forward_->WriteBuffer(stage_.data(), count);
        return;
    }
    Chunk& chunk = chunks_[filling_];
    // `count` must not exceed the capacity that Stage answered.
    chunk.used += count;
    if (chunk.used == chunk.size)
        Queue();
}

StreamingMd5::Chunk& StreamingMd5::Filling()
{
    Chunk& chunk = chunks_[filling_];
    if (chunk.bytes.empty())
        chunk.bytes.ResizeUninitialized(chunk.size);  // filled before it is read: no need to clear it
    return chunk;
}

Md5Digest StreamingMd5::Final()
{
    if (background_) {
        // The partly filled last chunk is handed over so the digest covers every byte.
        if (chunks_[filling_].used > 0)
            Queue();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queued_.empty() && writes_.empty(); });
        }
        Stop();
        // Later calls take the direct path, since the helpers are gone.
        background_ = false;
        if (failure_)
            std::rethrow_exception(failure_);
    }
    return md5_.Final();
}

}  // namespace borvik::zar_detail
