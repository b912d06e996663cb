/*
 * Checks that the password digest is the configured salt followed by the base64 of the password's
 * bytes. The first test builds the expected text from the base64 encoder; the second takes a
 * digest written to a separate buffer as its reference and compares it with one written over its
 * own input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "signing/base64.h"
#include "signing/password_digest.h"

namespace {

using signing::password_digest_size;
using signing::write_password_digest;

std::string base64_of(const std::string& bytes) {
  std::string text(signing::base64_encoded_size(bytes.size()), '\0');
  signing::base64_encode_to(bytes.data(), bytes.size(), text.data());
  return text;
}

std::string password_of(std::size_t length) {
  std::string password(length, '\0');
  // 37 is odd, so the first 256 bytes all differ and a byte read from the wrong place changes the
  // digest; byte 7 is (259 + 11) & 255 = 14.
  for (std::size_t i = 0; i < length; ++i) password[i] = static_cast<char>((i * 37 + 11) & 255);
  return password;
}

TEST(SigningPasswordDigest, IsTheSaltAndBase64OfTheBytes) {
  for (std::size_t length = 0; length < 40; ++length) {
    const std::string password = password_of(length);
    std::string digest(password_digest_size(length), '\0');
    write_password_digest(password, digest.data());
    EXPECT_EQ(digest, std::string(config::password_salt) + base64_of(password))
        << length << " bytes";
  }
}

// The long passwords of pwd lie at the end of their digest's room; every length of the six- and three-byte
// steps and both tails is covered.
TEST(SigningPasswordDigest, InPlaceAtTheEndOfTheRoomGivesTheSameDigest) {
  for (std::size_t length = 0; length < 400; ++length) {
    const std::string password = password_of(length);
    std::string apart(password_digest_size(length), '\0');
    write_password_digest(password, apart.data());

    std::vector<char> room(password_digest_size(length));
    // The password ends where the room ends, so the output grows towards input not yet read. With
    // a salt of s bytes and a 3-byte password, the room is s + 4 bytes and the password starts at
    // s + 1.
    char* tail = room.data() + room.size() - length;
    password.copy(tail, length);
    write_password_digest({tail, length}, room.data());
    EXPECT_EQ(std::string(room.begin(), room.end()), apart) << length << " bytes";
  }
}

}  // namespace
