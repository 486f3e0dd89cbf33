/*
 * Holds a byte buffer in one of two kinds of storage: realloc'd heap memory below kMapFrom, and
 * anonymous private mappings from there on, grown with mremap. mapped_ records which kind data_
 * points to, so Release frees it the matching way. Every growth goes through Reserve, which only
 * grows; ReserveToGrow doubles for runs of appends, and the two Resize methods set the size after
 * it. Moves hand the storage over and leave the source empty.
 */
#include "ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace borvik {

namespace {

// From this size on a buffer gets pages of its own.
constexpr std::size_t kMapFrom = 256 * 1024;

std::size_t PageSize()
{
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundToPages(std::size_t count)
{
    const std::size_t page = PageSize();
    // Rounding up would wrap past SIZE_MAX, so it is treated as an allocation failure.
    if (count > SIZE_MAX - page)
        throw std::bad_alloc();
    // With 4096-byte pages, 300000 rounds to 303104, that is 74 pages.
    return (count + page - 1) / page * page;
}

}  // namespace

ByteBuffer::~ByteBuffer()
{
    Release();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), mapped_(std::exchange(other.mapped_, false))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        // The old storage is freed first; the source is then left empty, so its destructor frees
        // nothing.
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void ByteBuffer::Release()
{
    if (data_ != nullptr) {
        if (mapped_)
            ::munmap(data_, capacity_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    mapped_ = false;
}

void ByteBuffer::Reserve(std::size_t count)
{
    if (count <= capacity_)
        return;
    // Mapped storage always has a capacity of at least kMapFrom, so this branch only ever sees
    // heap storage.
    if (count < kMapFrom) {
        void* grown = std::realloc(data_, count);
        if (grown == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(grown);
        capacity_ = count;
        return;
    }
    const std::size_t pages = RoundToPages(count);
    void* grown = MAP_FAILED;
    if (mapped_) {
        grown = ::mremap(data_, capacity_, pages, MREMAP_MAYMOVE);
    } else {
        grown = ::mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown != MAP_FAILED && data_ != nullptr) {
            // Only the held bytes are copied; the heap block is freed once the mapping exists, so
            // a failed mmap leaves the old data intact.
            std::memcpy(grown, data_, size_);
            std::free(data_);
        }
    }
    // On failure data_ and capacity_ are untouched and the buffer stays usable.
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(grown);
    capacity_ = pages;
    mapped_ = true;
}

void ByteBuffer::ReserveToGrow(std::size_t count)
{
    if (count <= capacity_)
        return;
    // Doubling costs nothing for pages never touched.
    const std::size_t doubled = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2;
    Reserve(std::max(count, doubled));
}

void ByteBuffer::ResizeUninitialized(std::size_t count)
{
    Reserve(count);
    size_ = count;
}

void ByteBuffer::Resize(std::size_t count)
{
    Reserve(count);
    // Shrinking only lowers size_; the capacity stays.
    if (count > size_)
        std::memset(data_ + size_, 0, count - size_);
    size_ = count;
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const ByteBuffer& a, const std::vector<std::uint8_t>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const std::vector<std::uint8_t>& a, const ByteBuffer& b)
{
    // Reuses the other overload with the operands swapped.
    return b == a;
}

}  // namespace borvik
