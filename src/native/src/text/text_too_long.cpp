/*
 * Composes the entire message in the base-class initialiser, because std::length_error takes its
 * text only at construction; "at least " is added just for work that stopped short.
 */
#include "text/text_too_long.h"

#include <string>

namespace text {

TextTooLong::TextTooLong(std::size_t bytes, std::size_t characters, std::size_t longest, Made made)
    : std::length_error(std::string("The result of ") + (made == Made::stopped_short ? "at least " : "") +
                        std::to_string(bytes) + " bytes would be a string of " +
                        std::to_string(characters) + " characters, more than the host's longest string of " +
                        std::to_string(longest) + " characters") {}

}  // namespace text
