/*
 * Keeps the bytes in one realloc block with a single owner, so a move hands over the pointer and
 * leaves the source empty. A writer takes an address from spare_room, writes there, then calls
 * extend to count the bytes. Growing may move the block, which ends earlier addresses and views.
 */
#include "payload/byte_buffer.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace payload {
namespace {

// No object is larger: sizes beyond it are refused before the allocator is asked.
constexpr std::size_t largest_object = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

}  // namespace

ByteBuffer::~ByteBuffer() { std::free(data_); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

bool ByteBuffer::try_reserve(std::size_t count) noexcept {
  if (count <= capacity_) return true;
  if (count > largest_object) return false;
  void* grown = std::realloc(data_, count);
  if (grown == nullptr) return false;
  data_ = static_cast<char*>(grown);
  capacity_ = count;
  return true;
}

unsigned char* ByteBuffer::spare_room(std::size_t count) {
  // Subtracting avoids the overflow that size_ + count could have, provided extend never counted
  // more than the room given.
  if (capacity_ - size_ < count) {
    const std::size_t largest = largest_object;
    if (count > largest - size_) throw std::bad_alloc();
    const std::size_t needed = size_ + count;
    // Doubling keeps the number of moves logarithmic in the final size.
    const std::size_t doubled = capacity_ > largest / 2 ? largest : capacity_ * 2;
    // With 100 of 100 bytes used, 10 more give 200 by doubling, while 150 more give the 250
    // needed.
    const std::size_t capacity = doubled > needed ? doubled : needed;
    void* grown = std::realloc(data_, capacity);
    // A failed realloc keeps the old block, so the buffer is still intact when this throws.
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  return reinterpret_cast<unsigned char*>(data_ + size_);
}

}  // namespace payload
