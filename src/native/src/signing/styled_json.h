// The serialised request text: a flat JSON object in the styled layout, written byte for byte by the
// project rather than by jsoncpp's StyledWriter, which escapes non-ASCII bytes as \uXXXX.
#pragma once

#include <cstddef>
#include <string>

#include <json/value.h>

namespace signing {

// "{" line, one line per member in ascending byte order of the keys (three spaces, key, " : ", value,
// "," on all but the last), "}" line; every line ends in a line feed. Members may be strings, integers
// or booleans; anything else throws std::invalid_argument.
std::string write_styled_json(const Json::Value& object);

// The same text in two passes, for a caller that places it: its exact size (which also checks the object as
// above), then the text itself, exactly that many bytes, to `out`.
std::size_t styled_json_size(const Json::Value& object);
void write_styled_json_to(const Json::Value& object, char* out);

}  // namespace signing
