#pragma once

// Text between the script engine and the rest of the system. The engine keeps text as UTF-8 in
// which each UTF-16 unit, surrogates too, is one sequence (so a lone surrogate of a page's text
// survives the trip); the host interface speaks UTF-16, the host's own values UTF-8.

#include <duktape.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace scrivla::host::script {

// Pushes a UTF-16 text as a script string.
void PushText(duk_context* ctx, std::u16string_view text);
// Pushes a UTF-8 text as a script string.
void PushUtf8(duk_context* ctx, std::string_view text);

// The value at `index` as text, converted the way scripts convert (never throws); the value
// itself stays as it is.
std::u16string TextAt(duk_context* ctx, duk_idx_t index);
std::string Utf8At(duk_context* ctx, duk_idx_t index);

// Pushes an Error with `message` and, when given, the result code as `number`.
void PushError(duk_context* ctx, const std::string& message,
               std::optional<com::HRESULT> code = std::nullopt);

}  // namespace scrivla::host::script
