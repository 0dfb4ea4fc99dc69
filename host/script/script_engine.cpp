/*
 * Builds the Duktape heap for one run, runs programs in it and copies `external` back out. Start
 * must succeed before Run or ReadExternal, as it creates the heap and fills the global stash with
 * the engine pointer, the array of kept objects and the prototypes. PushHost carries page objects
 * into scripts and records each pair in two maps, so that the same pointer gives the same script
 * object and HostAt can find the way back.
 */
#include "host/script/script_engine.h"

#include <string>
#include <utility>
#include <vector>

#include "host/script/script_text.h"
#include "platform/modal.h"
#include "platform/text.h"

namespace scrivla::host::script {

namespace {

constexpr char kAlertCaption[] = "Scrivla";

duk_ret_t Alert(duk_context* ctx, CScriptEngine& engine) {
  // The count is checked first because index 0 does not exist for a bare alert(), which shows an
  // empty text, while alert(undefined) shows "undefined".
  const std::u16string text = duk_get_top(ctx) > 0 ? TextAt(ctx, 0) : std::u16string();
  engine.result().alerts.push_back(platform::Utf16ToUtf8(text));
  platform::MessageBox(engine.options().window, platform::Utf16ToAnsi(text), kAlertCaption,
                       platform::MB_OK | platform::MB_ICONWARNING);
  return 0;
}

// Reads `external` back; runs protected, as a script may have left getters there.
duk_ret_t ReadExternalProtected(duk_context* ctx, void* udata) {
  auto& engine = *static_cast<CScriptEngine*>(udata);
  duk_get_global_string(ctx, "external");
  // The page may have replaced `external` with a plain value; then there is nothing to read.
  if (!duk_is_object(ctx, -1)) return 0;
  duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
  while (duk_next(ctx, -1, 1)) {
    // `name` and `value` live inside the loop so that they are destroyed before the next duk_next,
    // which may run a getter whose error unwinds past C++ destructors.
    std::string name = Utf8At(ctx, -2);
    // Starts as nothing, so undefined, null and objects without a host object still report their
    // name, with an empty value.
    ScriptValue value;
    switch (duk_get_type(ctx, -1)) {
      case DUK_TYPE_BOOLEAN: value = duk_get_boolean(ctx, -1) != 0; break;
      case DUK_TYPE_NUMBER: value = static_cast<double>(duk_get_number(ctx, -1)); break;
      case DUK_TYPE_STRING: value = Utf8At(ctx, -1); break;
      case DUK_TYPE_OBJECT:
        if (HostRef* host = engine.HostAt(-1)) value = host->object;
        break;
      default: break;
    }
    if (name != "menuArguments") engine.result().external[std::move(name)] = std::move(value);
    duk_pop_2(ctx);
  }
  return 0;
}

}  // namespace

// The error stays on top of the stack and is not thrown here, so the calling body can return and
// destroy its locals first.
duk_ret_t NotThisKind(duk_context* ctx) {
  duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "%s", "not an object of this kind");
  return kThrow;
}

// Leaves just the prototype on the stack; the stash beneath it is removed.
void CScriptEngine::PushPrototype(Model model) {
  duk_push_global_stash(ctx_);
  duk_get_prop_index(ctx_, -1, static_cast<duk_uarridx_t>(model));
  duk_remove(ctx_, -2);
}

void CScriptEngine::PushHost(std::shared_ptr<IHostObject> object, Model model) {
  if (!object) {
    duk_push_null(ctx_);
    return;
  }
  // Reusing the known script object keeps `===` true between two reads of the same page object.
  // The `model` argument has no effect then, as the first push settled it.
  auto known = host_objects_.find(object.get());
  if (known != host_objects_.end()) {
    duk_push_heapptr(ctx_, known->second);
    return;
  }
  // kPlain asks for the kind to be worked out. The first query that answers wins, so the order
  // decides for an object that answers several.
  if (model == Model::kPlain) {
    if (object->QueryWindow()) {
      model = Model::kWindow;
    } else if (object->QueryDocument()) {
      model = Model::kDocument;
    } else if (object->QueryElement()) {
      model = Model::kElement;
    } else if (object->QueryTextRange()) {
      model = Model::kTextRange;
    } else if (object->QueryBrowser()) {
      model = Model::kBrowser;
    }
  }
  duk_push_object(ctx_);
  PushPrototype(model);
  duk_set_prototype(ctx_, -2);
  void* script_object = duk_get_heapptr(ctx_, -1);
  // The maps hold raw heap pointers, which do not keep an object from being collected. Keep stores
  // a real reference in the stash and expects the object on top of the stack.
  Keep();
  auto ref = std::make_unique<HostRef>();
  ref->model = model;
  // The address is taken before `object` is moved from. The HostRef then owns the page object, so
  // its address cannot be reused by another one while the entry exists.
  host_objects_[object.get()] = script_object;
  ref->object = std::move(object);
  hosts_[script_object] = std::move(ref);
}

void CScriptEngine::PushValue(const ScriptValue& value) {
  if (std::holds_alternative<bool>(value)) {
    duk_push_boolean(ctx_, std::get<bool>(value));
  } else if (std::holds_alternative<double>(value)) {
    duk_push_number(ctx_, std::get<double>(value));
  } else if (std::holds_alternative<std::string>(value)) {
    PushUtf8(ctx_, std::get<std::string>(value));
  } else if (std::holds_alternative<std::shared_ptr<IHostObject>>(value)) {
    PushHost(std::get<std::shared_ptr<IHostObject>>(value));
  } else {
    duk_push_undefined(ctx_);
  }
}

bool CScriptEngine::Start() {
  ctx_ = duk_create_heap_default();
  if (ctx_ == nullptr) return false;
  duk_push_global_stash(ctx_);
  duk_push_pointer(ctx_, this);
  // CScriptEngine::Of reads this pointer back, so it must be in place before a native function
  // runs.
  duk_put_prop_string(ctx_, -2, DUK_HIDDEN_SYMBOL("engine"));
  duk_push_array(ctx_);
  duk_put_prop_string(ctx_, -2, DUK_HIDDEN_SYMBOL("kept"));
  DefinePageObjectPrototypes(ctx_);
  duk_pop(ctx_);

  duk_push_global_object(ctx_);
  // The global object becomes its own `window` property, so alert and window.alert are the same
  // function.
  duk_dup(ctx_, -1);
  duk_put_prop_string(ctx_, -2, "window");
  duk_push_c_function(ctx_, &Native<ActiveXObject>, 1);
  duk_put_prop_string(ctx_, -2, "ActiveXObject");
  duk_push_c_function(ctx_, &Native<Alert>, DUK_VARARGS);
  duk_put_prop_string(ctx_, -2, "alert");

  duk_push_object(ctx_);  // external
  for (const auto& [name, value] : options_.external) {
    PushValue(value);
    duk_put_prop_lstring(ctx_, -2, name.data(), name.size());
  }
  // Set after the host's own properties, so it wins over one of the same name; without a given
  // object it is null.
  PushHost(options_.menu_arguments);
  duk_put_prop_string(ctx_, -2, "menuArguments");
  duk_put_prop_string(ctx_, -2, "external");

  // The page's own document: where it was loaded from.
  std::string pathname = options_.location;
  const std::size_t scheme = pathname.find("://");
  if (scheme != std::string::npos) {
    const std::size_t path = pathname.find('/', scheme + 3);
    pathname = path == std::string::npos ? std::string() : pathname.substr(path);
  }
  // The lower object becomes `document`, the upper one its `location`. This document is a plain
  // object without the page object members.
  duk_push_object(ctx_);
  duk_push_object(ctx_);
  PushUtf8(ctx_, options_.location);
  duk_put_prop_string(ctx_, -2, "href");
  PushUtf8(ctx_, pathname);
  duk_put_prop_string(ctx_, -2, "pathname");
  duk_put_prop_string(ctx_, -2, "location");
  duk_put_prop_string(ctx_, -2, "document");
  duk_pop(ctx_);
  return true;
}

bool CScriptEngine::Run(const std::string& program, std::string& error) {
  const std::u16string source = platform::AnsiToUtf16(program);
  PushText(ctx_, source);
  PushUtf8(ctx_, options_.location.empty() ? "page" : options_.location);
  // Either a compile error, a runtime error or the program's result is left, exactly one value in
  // each case, so the single pop at the end balances the stack.
  bool ok = duk_pcompile(ctx_, 0) == 0 && duk_pcall(ctx_, 0) == 0;
  if (!ok) {
    error = Utf8At(ctx_, -1);
    // A script may throw any value, such as a string; only real errors are asked for a line
    // number.
    if (duk_is_error(ctx_, -1)) {
      duk_get_prop_string(ctx_, -1, "lineNumber");
      if (duk_is_number(ctx_, -1)) error += " (line " + std::to_string(duk_get_int(ctx_, -1)) + ")";
      duk_pop(ctx_);
    }
  }
  duk_pop(ctx_);
  return ok;
}

void CScriptEngine::ReadExternal() {
  // One value comes back, undefined or an error, and it is dropped. If a getter throws, reading
  // stops there and the properties already copied remain.
  duk_safe_call(ctx_, &ReadExternalProtected, this, 0, 1);
  duk_pop(ctx_);
}

}  // namespace scrivla::host::script
