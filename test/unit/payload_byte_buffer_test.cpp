#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "payload/byte_buffer.h"

namespace {

using payload::ByteBuffer;

void append(ByteBuffer& buffer, const std::string& bytes) {
  unsigned char* room = buffer.spare_room(bytes.size());
  if (!bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
  buffer.extend(bytes.size());
}

TEST(PayloadByteBuffer, KeepsWhatWasWrittenAcrossEveryGrowth) {
  ByteBuffer buffer;
  EXPECT_EQ(buffer.view(), "");
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const std::string piece(static_cast<std::size_t>(i * 37 % 5000), static_cast<char>(i));
    append(buffer, piece);
    expected += piece;
  }
  EXPECT_EQ(buffer.view(), expected);
  EXPECT_EQ(buffer.size(), expected.size());
}

// Room asked for and left unused is not part of the string: a step that writes less than a chunk.
TEST(PayloadByteBuffer, OnlyTheBytesTakenAreInTheString) {
  ByteBuffer buffer;
  unsigned char* room = buffer.spare_room(32768);
  room[0] = 'a';
  room[1] = '\0';
  buffer.extend(2);
  buffer.spare_room(32768);
  buffer.extend(0);
  EXPECT_EQ(buffer.view(), std::string("a\0", 2));
}

TEST(PayloadByteBuffer, MovesItsBytes) {
  ByteBuffer first;
  append(first, "payload");
  ByteBuffer second(std::move(first));
  EXPECT_EQ(second.view(), "payload");
  EXPECT_EQ(first.view(), "");  // NOLINT: a moved-from buffer is empty
  ByteBuffer third;
  append(third, "old");
  third = std::move(second);
  EXPECT_EQ(third.view(), "payload");
}

TEST(PayloadByteBuffer, RoomBeyondTheAddressRangeIsOutOfMemory) {
  ByteBuffer buffer;
  append(buffer, "x");
  EXPECT_THROW(buffer.spare_room(static_cast<std::size_t>(-1)), std::bad_alloc);
  EXPECT_EQ(buffer.view(), "x");
}

// The reserve is a hint: refused without memory for it, it changes nothing, and the bytes stay.
TEST(PayloadByteBuffer, AReserveBeyondMemoryIsRefusedAndChangesNothing) {
  ByteBuffer buffer;
  append(buffer, "kept");
  EXPECT_FALSE(buffer.try_reserve(static_cast<std::size_t>(-1)));
  EXPECT_EQ(buffer.view(), "kept");
  EXPECT_TRUE(buffer.try_reserve(1 << 20));
  const unsigned char* room = buffer.spare_room(1 << 19);
  append(buffer, "more");
  EXPECT_EQ(room, reinterpret_cast<const unsigned char*>(buffer.view().data()) + 4);  // not moved
  EXPECT_EQ(buffer.view(), "keptmore");
}

}  // namespace
