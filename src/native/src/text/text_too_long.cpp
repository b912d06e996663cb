/*
 * Builds the whole message while initialising the base class, so what() carries all three numbers
 * and the class stores none itself.
 */
#include "text/text_too_long.h"

#include <string>

namespace text {

TextTooLong::TextTooLong(std::size_t bytes, std::size_t characters, std::size_t longest)
    : std::length_error("The result of " + std::to_string(bytes) + " bytes would be a string of " +
                        std::to_string(characters) + " characters, more than the host's longest string of " +
                        std::to_string(longest) + " characters") {}

}  // namespace text
