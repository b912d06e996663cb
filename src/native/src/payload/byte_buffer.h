// A byte string that grows in place, for output written by a library straight into its spare room.
#pragma once

#include <cstddef>
#include <string_view>

namespace payload {

// Grown with realloc, which moves a large buffer by remapping its pages rather than copying them; the
// spare room is never filled before it is written, so only the bytes written are ever touched.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Room for at least count more bytes after the last one, at the returned address, valid until the next
  // call; throws std::bad_alloc when there is no memory for it.
  unsigned char* spare_room(std::size_t count);

  // Makes room for count bytes in all when there is memory for it; false, and nothing changed, otherwise.
  bool try_reserve(std::size_t count) noexcept;

  // Takes count bytes written into the spare room as part of the string.
  void extend(std::size_t count) { size_ += count; }

  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace payload
