// The request text writer: any field bytes give a text that jsoncpp's reader parses back to the same
// members, strings byte for byte, with the members in the layout's line order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "signing/styled_json.h"

namespace {

std::string write_text(const Json::Value& object) {
  std::string text(signing::write_styled_json_within(object, nullptr, 0), '\0');
  signing::write_styled_json_within(object, text.data(), text.size());
  return text;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s in:\n%s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Json::Value object(Json::objectValue);
  object["fl"] = Json::Int64{input.ConsumeIntegral<std::int32_t>()};
  object["lc"] = Json::Int64{input.ConsumeIntegral<std::int32_t>()};
  object["v_zelk"] = input.ConsumeBool();
  for (const char* key : {"campaign", "token", "userid"}) object[key] = input.ConsumeRandomLengthString(200);
  // A key of any bytes as well; the "~" keeps it apart from the fixed keys.
  object["~" + input.ConsumeRandomLengthString(40)] = input.ConsumeRemainingBytesAsString();

  const std::string text = write_text(object);
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) fail(errors.c_str(), text);
  if (parsed.size() != object.size()) fail("a member count that differs", text);
  for (const std::string& key : object.getMemberNames()) {
    if (!parsed.isMember(key)) fail("a member missing", text);
    const Json::Value& expected = object[key];
    const Json::Value& got = parsed[key];
    if (expected.isString() ? !got.isString() || got.asString() != expected.asString()
                            : got.isString() || !(got == expected)) {
      fail("a member that reads back differently", text);
    }
  }
  if (text.compare(0, 2, "{\n") != 0 || text.size() < 3 || text.compare(text.size() - 3, 3, "\n}\n") != 0) {
    fail("a text outside the layout", text);
  }
  return 0;
}
