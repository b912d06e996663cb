// Objects and arrays made for script with their properties defined, never assigned: nothing a script put on
// Object.prototype or Array.prototype (a setter of the same name, one that throws) is consulted while they
// are built, so the script sees each one whole.
#pragma once

#include <napi.h>

#include <initializer_list>
#include <vector>

namespace binding {

struct NamedValue {
  const char* name;
  napi_value value;
};

// A property as an assignment would have made it (writable, enumerable, configurable), named by utf8name or,
// when that is null, by the script value name.
napi_property_descriptor data_property(const char* utf8name, napi_value name, napi_value value) noexcept;

// Throws HostCallFailed, the host's error pending, when the host refuses.
Napi::Object make_plain_object(Napi::Env env, std::initializer_list<NamedValue> properties);
Napi::Array make_plain_array(Napi::Env env, const std::vector<napi_value>& items);

}  // namespace binding
