#include "archive/ZarDigest.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace borvik::zar_detail {

namespace {

constexpr std::size_t kStageSize = 64 * 1024;

}  // namespace

StreamingMd5::StreamingMd5(bool background, std::size_t chunkSize, std::size_t chunkCount) : background_(background)
{
    if (!background_)
        return;
    chunkCount = std::max<std::size_t>(chunkCount, 2);
    chunks_.resize(chunkCount);
    for (auto& chunk : chunks_)
        chunk.size = std::max<std::size_t>(chunkSize, 1);  // its memory comes when it is first filled
    for (std::size_t i = 1; i < chunkCount; ++i)
        free_.push_back(i);
    filling_ = 0;
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        background_ = false;  // no thread to be had: digest on this one
        chunks_.clear();
        free_.clear();
    }
}

StreamingMd5::~StreamingMd5()
{
    Stop();
}

void StreamingMd5::Stop()
{
    if (!worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void StreamingMd5::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
            if (queued_.empty())
                return;  // stopping, and nothing left to digest
            job = queued_.front();
        }
        std::exception_ptr failed;
        try {
            if (!failure_) {
                md5_.Update(job.data, job.size);
                if (forward_ && job.chunk != kNoChunk)
                    forward_->WriteBuffer(job.data, job.size);
            }
        } catch (...) {
            failed = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (failed)
                failure_ = failed;
            queued_.pop_front();
            if (job.chunk != kNoChunk) {
                chunks_[job.chunk].used = 0;
                free_.push_back(job.chunk);
            }
        }
        changed_.notify_all();
    }
}

// Hands the filling chunk to the helper and waits for a free one.
void StreamingMd5::Queue()
{
    std::unique_lock<std::mutex> lock(mutex_);
    Chunk& chunk = chunks_[filling_];
    queued_.push_back(Job {chunk.bytes.data(), chunk.used, filling_});
    changed_.notify_all();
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
        queued_.push_back(Job {data, count, kNoChunk});
    }
    changed_.notify_all();
}

void StreamingMd5::Drain()
{
    if (!background_)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_.empty(); });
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
        std::size_t step = std::min(count, chunk.size - chunk.used);
        std::memcpy(chunk.bytes.data() + chunk.used, data, step);
        chunk.used += step;
        data += step;
        count -= step;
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
        if (chunks_[filling_].used > 0)
            Queue();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queued_.empty(); });
        }
        Stop();
        background_ = false;
        if (failure_)
            std::rethrow_exception(failure_);
    }
    return md5_.Final();
}

}  // namespace borvik::zar_detail
