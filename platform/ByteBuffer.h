#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace borvik {

// The bytes of a stream held in memory. Unlike a std::vector it grows
// without writing zeros into room that is about to be overwritten, and large
// buffers live in pages of their own that grow in place (the kernel moves
// pages rather than bytes), so growing never holds the old and the new copy
// at once and never copies what is held so far.
class ByteBuffer {
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }

    // Room for at least `count` bytes; what is held stays. Raises std::bad_alloc.
    void Reserve(std::size_t count);
    // Room for `count` bytes, with space to spare so that a run of appends
    // grows the buffer only now and then.
    void ReserveToGrow(std::size_t count);
    // The size becomes `count`; bytes added are left as they happen to be.
    void ResizeUninitialized(std::size_t count);
    // The size becomes `count`; bytes added are zero.
    void Resize(std::size_t count);
    // Empty, with all memory handed back.
    void Release();

    std::vector<std::uint8_t> ToVector() const { return std::vector<std::uint8_t>(begin(), end()); }
    operator std::vector<std::uint8_t>() const { return ToVector(); }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // pages of its own rather than the allocator's
};

bool operator==(const ByteBuffer& a, const ByteBuffer& b);
bool operator==(const ByteBuffer& a, const std::vector<std::uint8_t>& b);
bool operator==(const std::vector<std::uint8_t>& a, const ByteBuffer& b);
inline bool operator!=(const ByteBuffer& a, const ByteBuffer& b) { return !(a == b); }
inline bool operator!=(const ByteBuffer& a, const std::vector<std::uint8_t>& b) { return !(a == b); }
inline bool operator!=(const std::vector<std::uint8_t>& a, const ByteBuffer& b) { return !(a == b); }

}  // namespace borvik
