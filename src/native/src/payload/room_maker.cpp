#include "payload/room_maker.h"

#include <new>

namespace payload {

std::unique_ptr<char[]> block_or_null(std::size_t size, const RoomMaker& make_room) {
  std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block && make_room) {
    make_room();
    block.reset(new (std::nothrow) char[size]);
  }
  return block;
}

}  // namespace payload
