/*
 * Reads a set number of bytes from a stream into a pool of blocks on a helper thread, digests each
 * block as it is read, and hands the blocks to the caller in order through Next. A block moves
 * from free_ to the helper, then to ready_, then to held_ with the caller, and returns to free_ on
 * the caller's next call to Next; mutex_ guards these lists and changed_ signals each move.
 * Without a helper thread, Next reads into block 0 itself on each call. Final reads whatever is
 * left so the digest covers every byte.
 */
#include "archive/ZarReadAhead.h"

#include <algorithm>
#include <system_error>

namespace borvik::zar_detail {

ReadAhead::ReadAhead(Stream& input, std::uint64_t size, std::size_t blockSize, std::size_t blockCount)
    : input_(input), left_(size), blocks_(std::max<std::size_t>(blockCount, 2)), lengths_(blocks_.size(), 0)
{
    // Blocks get their full memory up front and are at least one byte, so each Fill makes
    // progress.
    for (auto& block : blocks_)
        block.ResizeUninitialized(std::max<std::size_t>(blockSize, 1));
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        free_.push_back(i);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: Next reads on the caller's thread.
    }
}

ReadAhead::~ReadAhead()
{
    // Without a helper there is nothing to stop.
    if (!worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The helper returns at its next wait, even with bytes unread; a Fill already under way
    // completes first.
    worker_.join();
}

bool ReadAhead::Fill(std::size_t index)
{
    if (left_ == 0)
        return false;
    ByteBuffer& block = blocks_[index];
    // Reads a full block or what is left: with 100 bytes left and 64-byte blocks, 64 and then 36.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), left_));
    const std::size_t got = input_.ReadUpTo(block.data(), wanted);
    if (got < wanted)
        throw StreamError("Stream read error");  // the input shrank while being read
    // Only one thread ever calls Fill, the helper or else the caller, so blocks are digested in
    // stream order.
    md5_.Update(block.data(), got);
    lengths_[index] = got;
    left_ -= got;
    return true;
}

void ReadAhead::Run()
{
    for (;;) {
        std::size_t index = kNone;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
            // Stopping wins over free blocks, so no new read starts once the destructor asks.
            if (stopping_)
                return;
            index = free_.back();
            free_.pop_back();
        }
        std::exception_ptr failed;
        bool filled = false;
        try {
            filled = Fill(index);
        } catch (...) {
            failed = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (failed)
                failure_ = failed;
            else if (filled)
                ready_.push_back(index);
            else
                finished_ = true;
        }
        changed_.notify_all();
        // After a failure or the end the helper stops; Next then finds failure_ or finished_.
        if (failed || !filled)
            return;
    }
}

const std::uint8_t* ReadAhead::Next(std::size_t& length)
{
    length = 0;
    if (!worker_.joinable()) {
        // Always block 0, so the caller's previous block is overwritten by this call.
        held_ = 0;
        if (!Fill(held_))
            return nullptr;
        length = lengths_[held_];
        return blocks_[held_].data();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The block handed out last time goes back to the helper only now, which is why it stays valid
    // until this call.
    if (held_ != kNone) {
        free_.push_back(held_);
        held_ = kNone;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return failure_ || finished_ || !ready_.empty(); });
    // A failure is raised even while ready blocks are still waiting.
    if (failure_)
        std::rethrow_exception(failure_);
    if (ready_.empty())
        return nullptr;
    held_ = ready_.front();
    ready_.pop_front();
    length = lengths_[held_];
    return blocks_[held_].data();
}

Md5Digest ReadAhead::Final()
{
    std::size_t length = 0;
    while (Next(length) != nullptr) {
        // What the caller did not ask for is read and digested all the same.
    }
    // Joined before md5_ is read, because the helper is the one that updated it.
    if (worker_.joinable())
        worker_.join();
    return md5_.Final();
}

}  // namespace borvik::zar_detail
