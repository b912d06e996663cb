// The serialised request text: a flat JSON object in the styled layout, written byte for byte by the
// project rather than by jsoncpp's StyledWriter, which escapes non-ASCII bytes as \uXXXX. The service's
// tests compare whole tokens, so the layout is fixed (docs/behaviour.md).
#pragma once

#include <cstddef>

#include <json/value.h>

namespace signing {

// "{" line, one line per member in ascending byte order of the keys (three spaces, key, " : ", value,
// "," on all but the last), "}" line; every line ends in a line feed. Members may be strings, integers
// or booleans; anything else throws std::invalid_argument. The text is written to `out` when it fits in
// `capacity` bytes (otherwise what `out` holds is undefined); its size is returned either way.
std::size_t write_styled_json_within(const Json::Value& object, char* out, std::size_t capacity);

}  // namespace signing
