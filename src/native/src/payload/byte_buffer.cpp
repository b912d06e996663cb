#include "payload/byte_buffer.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace payload {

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

unsigned char* ByteBuffer::spare_room(std::size_t count) {
  if (capacity_ - size_ < count) {
    const std::size_t largest = std::numeric_limits<std::size_t>::max();
    if (count > largest - size_) throw std::bad_alloc();
    const std::size_t needed = size_ + count;
    // Doubling keeps the number of moves logarithmic in the final size.
    const std::size_t doubled = capacity_ > largest / 2 ? largest : capacity_ * 2;
    const std::size_t capacity = doubled > needed ? doubled : needed;
    void* grown = std::realloc(data_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  return reinterpret_cast<unsigned char*>(data_ + size_);
}

}  // namespace payload
