/*
 * Pins the exact text the styled JSON writer gives for a flat object: three-space indents, a space
 * on both sides of the colon, members sorted by name and a newline at the end. Most tests go
 * through a helper that asks for the size first and then writes into a string of that size. The
 * others check how the writer behaves in a room that is too small and which values it refuses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <json/value.h>

#include "signing/styled_json.h"

namespace {

// With no room the first call only measures; the second fills a string of exactly that size. An
// exception from the writer passes through to the test.
std::string write_styled_json(const Json::Value& object) {
  std::string text(signing::write_styled_json_within(object, nullptr, 0), '\0');
  signing::write_styled_json_within(object, text.data(), text.size());
  return text;
}

// The text of an object with one string member, as the layout writes it.
std::string one_member(const std::string& quoted_value) { return "{\n   \"campaign\" : " + quoted_value + "\n}\n"; }

std::string written_string(const std::string& value) {
  Json::Value object(Json::objectValue);
  object["campaign"] = value;
  return write_styled_json(object);
}

TEST(SigningStyledJson, EscapesTable) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x01\x1b\x1f", R"("\u0001\u001B\u001F")"},
      {" /~\x7f", "\" /~\x7f\""},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xff\x80", "\"\xff\x80\""},
  };
  for (const Case& c : cases) {
    // PrintToString shows control bytes as escapes, so a failure stays readable.
    EXPECT_EQ(written_string(c.value), one_member(c.written)) << "value " << testing::PrintToString(c.value);
  }
}

TEST(SigningStyledJson, IntegersAndBooleans) {
  struct Case {
    Json::Value value;
    const char* written;
  };
  // The two ends of the signed 32-bit range are included because the minimum has no positive
  // counterpart in 32 bits, which trips digit loops that negate first.
  const Case cases[] = {
      {Json::Int64{-1}, "-1"},
      {Json::Int64{0}, "0"},
      {Json::Int64{std::numeric_limits<std::int32_t>::min()}, "-2147483648"},
      {Json::Int64{std::numeric_limits<std::int32_t>::max()}, "2147483647"},
      {true, "true"},
      {false, "false"},
  };
  for (const Case& c : cases) {
    Json::Value object(Json::objectValue);
    object["fl"] = c.value;
    EXPECT_EQ(write_styled_json(object), std::string("{\n   \"fl\" : ") + c.written + "\n}\n");
  }
}

// Byte order: a name before every longer name it begins, bytes from 128 up after ASCII.
TEST(SigningStyledJson, MembersInAscendingByteOrderOfTheirNames) {
  Json::Value object(Json::objectValue);
  // Assigned out of order on purpose. "ab" comes before "a\x7f" because 0x62 is less than 0x7f,
  // and 0xc3 comes last, though as a signed char it would be -61 and come first.
  for (const char* name : {"b", "\xc3\xa9", "a\x7f", "ab", "a", "Z"}) object[name] = true;
  EXPECT_EQ(write_styled_json(object),
            "{\n"
            "   \"Z\" : true,\n"
            "   \"a\" : true,\n"
            "   \"ab\" : true,\n"
            "   \"a\x7f\" : true,\n"
            "   \"b\" : true,\n"
            "   \"\xc3\xa9\" : true\n"
            "}\n");
}

// Eight members and two brace lines make the ten. Close names settle the order: "t" precedes
// "token" as its prefix, and "urlsign" precedes "userid" because r is less than s.
TEST(SigningStyledJson, TheRequestObjectIsTenLinesInKeyOrder) {
  Json::Value request(Json::objectValue);
  // Set in the order the request token sets them; the text orders them by key.
  request["token"] = "tok";
  request["userid"] = "user 7";
  request["v_zelk"] = true;
  request["fl"] = Json::Int64{-1};
  request["lc"] = Json::Int64{2147483647};
  request["campaign"] = "";
  request["t"] = "TMQMTcwMDAwMDAwMA==";
  request["urlsign"] = "abcdefghijklmnopqrstuvwxyz0=";

  EXPECT_EQ(write_styled_json(request),
            "{\n"
            "   \"campaign\" : \"\",\n"
            "   \"fl\" : -1,\n"
            "   \"lc\" : 2147483647,\n"
            "   \"t\" : \"TMQMTcwMDAwMDAwMA==\",\n"
            "   \"token\" : \"tok\",\n"
            "   \"urlsign\" : \"abcdefghijklmnopqrstuvwxyz0=\",\n"
            "   \"userid\" : \"user 7\",\n"
            "   \"v_zelk\" : true\n"
            "}\n");
}

TEST(SigningStyledJson, KeysSortByUnsignedBytes) {
  Json::Value object(Json::objectValue);
  // The values number the members in their expected order, so a value that parted from its key
  // would show as well.
  object["\xc3\xa9"] = Json::Int64{3};
  object["Z"] = Json::Int64{1};
  object["a"] = Json::Int64{2};
  EXPECT_EQ(write_styled_json(object), "{\n   \"Z\" : 1,\n   \"a\" : 2,\n   \"\xc3\xa9\" : 3\n}\n");
}

// In a room of any size the full size comes back, and the text only when it fits, whatever the room's edge cuts:
// a key, an escape, a value, the last line.
TEST(SigningStyledJson, WritesWithinARoomOnlyWhatFits) {
  Json::Value object(Json::objectValue);
  // The literal is split after \x01 because the hex escape would otherwise take the c as another
  // digit. The length of 7 keeps the zero byte and the d behind it.
  object["campaign"] = std::string("a\"b\x01" "c\0d", 7);
  object["fl"] = Json::Int64{-12};
  object["v_zelk"] = false;
  const std::string text = write_styled_json(object);
  // Makes sure both kinds of escape are in the text before the capacities are tried; otherwise no
  // room's edge would cut one.
  ASSERT_NE(text.find("\"a\\\"b\\u0001c\\u0000d\""), std::string::npos) << text;
  // Runs from no room at all to two bytes more than needed, so both sides of the exact fit are
  // covered.
  for (std::size_t capacity = 0; capacity <= text.size() + 2; ++capacity) {
    // The extra byte lies just past the capacity the writer is told of and must keep its '#'.
    std::string room(capacity + 1, '#');
    EXPECT_EQ(signing::write_styled_json_within(object, room.data(), capacity), text.size()) << capacity;
    // In a smaller room the contents are left unchecked, so callers must compare the returned size
    // with their capacity before using the text.
    if (capacity >= text.size()) EXPECT_EQ(room.substr(0, text.size()), text) << capacity;
    EXPECT_EQ(room[capacity], '#') << "written past a room of " << capacity;
  }
}

// With no members the braces share one line, and the closing newline stays.
TEST(SigningStyledJson, EmptyObject) { EXPECT_EQ(write_styled_json(Json::Value(Json::objectValue)), "{}\n"); }

// A root that is not an object, a real number and a null each have to raise invalid_argument
// instead of giving some text.
TEST(SigningStyledJson, RejectsWhatTheLayoutCannotHold) {
  Json::Value with_real(Json::objectValue);
  with_real["x"] = 1.5;
  Json::Value with_null(Json::objectValue);
  with_null["x"] = Json::Value();
  for (const Json::Value& value : {Json::Value("not an object"), with_real, with_null}) {
    EXPECT_THROW(write_styled_json(value), std::invalid_argument);
  }
}

}  // namespace
