#pragma once
// Key/value rows that hold credentials ("auth", "web_session"): written protected by the platform's
// DataProtector, read back from the protected form or, for values left by older versions, from
// the plain JSON text (which the caller then saves protected at once).
//
// Threads: any thread; each call is one store operation.

#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "model/JsonFwd.h"

namespace kelvarin::auth {

struct SecretRowValue {
  std::string text;     // the JSON text
  bool legacy = false;  // it was stored in the clear
};

// The JSON text of the row: none for no row, the empty text, or a value that cannot be unprotected
// or is neither protected nor plain JSON (a plain value starts with "{").
std::optional<SecretRowValue> read_secret_row(std::string_view key);

// Writes the protected form of `json`, or "" for none. When the text cannot be protected, "" is
// written (a credential is never stored in the clear) and the protection's error returned. A failed
// write is logged by the store.
Status write_secret_row(std::string_view key, const std::optional<std::string>& json);

// The object's member names are all different.
bool members_unique(JsonView object);

}  // namespace kelvarin::auth
