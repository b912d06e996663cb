#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/secret_text.h"

namespace {

using common::SecretText;

// A password grows piece by piece (the fixed texts, then the callback's answer, written in place): every
// piece arrives in order across the block's growth, and the text stays terminated for minizip's C interface.
TEST(SecretText, GrowsPieceByPieceAndStaysTerminated) {
  SecretText secret;
  EXPECT_EQ(secret.view(), "");
  EXPECT_STREQ(secret.c_str(), "");
  std::string expected;
  const std::string pieces[] = {"pre", "", std::string(100, 'c'), std::string("a\0b", 3), std::string(5000, 'z')};
  for (const std::string& piece : pieces) {
    secret.append(piece);
    expected += piece;
    EXPECT_EQ(secret.view(), expected);
    EXPECT_EQ(secret.c_str()[expected.size()], '\0');
  }
  char* room = secret.extend(3);
  room[0] = 'x', room[1] = 'y', room[2] = 'z';
  EXPECT_EQ(secret.view(), expected + "xyz");
}

TEST(SecretText, MovesLeaveTheSourceEmpty) {
  SecretText first("password");
  SecretText second(std::move(first));
  EXPECT_EQ(second.view(), "password");
  EXPECT_EQ(first.view(), "");
  first = std::move(second);
  EXPECT_EQ(first.view(), "password");
  EXPECT_STREQ(second.c_str(), "");
}

}  // namespace
