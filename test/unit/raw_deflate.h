// Raw deflate data made by zlib's own compressor, the producer's side of the format, and the scrambling that a
// payload's body gets; for the tests of the inflate stage.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

#include "config/configuration.h"

// `sync_then_empty` ends the data with a flush and an empty final block, so that the stream goes on after its
// output is complete.
inline std::string raw_deflate(const std::string& text, int level, bool sync_then_empty = false) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("init");
  std::string out(deflateBound(&stream, text.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&stream, sync_then_empty ? Z_SYNC_FLUSH : Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (code != (sync_then_empty ? Z_OK : Z_STREAM_END)) throw std::runtime_error("deflate");
  return sync_then_empty ? out + std::string("\x03\x00", 2) : out;
}

// A payload's body as the producer scrambles it.
inline std::string scrambled(std::string data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>(data[i] ^ config::payload_scramble_table[i % config::payload_scramble_table_size]);
  }
  return data;
}
