#include "binding/plain_objects.h"

#include <string>

#include "binding/failures.h"

namespace binding {

napi_property_descriptor data_property(const char* utf8name, napi_value name, napi_value value) noexcept {
  constexpr auto assigned = static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
  return {utf8name, name, nullptr, nullptr, nullptr, value, assigned, nullptr};
}

Napi::Object make_plain_object(Napi::Env env, std::initializer_list<NamedValue> properties) {
  napi_value object = nullptr;
  if (napi_create_object(env, &object) != napi_ok) throw_host_failure(env);
  std::vector<napi_property_descriptor> descriptors;
  descriptors.reserve(properties.size());
  for (const NamedValue& property : properties) {
    descriptors.push_back(data_property(property.name, nullptr, property.value));
  }
  if (napi_define_properties(env, object, descriptors.size(), descriptors.data()) != napi_ok) {
    throw_host_failure(env);
  }
  return Napi::Object(env, object);
}

Napi::Array make_plain_array(Napi::Env env, const std::vector<napi_value>& items) {
  napi_value array = nullptr;
  if (napi_create_array_with_length(env, items.size(), &array) != napi_ok) throw_host_failure(env);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const std::string digits = std::to_string(index);
    napi_value name = nullptr;
    if (napi_create_string_latin1(env, digits.data(), digits.size(), &name) != napi_ok) throw_host_failure(env);
    const napi_property_descriptor element = data_property(nullptr, name, items[index]);
    if (napi_define_properties(env, array, 1, &element) != napi_ok) throw_host_failure(env);
  }
  return Napi::Array(env, array);
}

}  // namespace binding
