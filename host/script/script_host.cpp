#include "host/script/script_host.h"

#include <duktape.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "document/object_model/html_object_model.h"
#include "platform/com/activation.h"
#include "platform/com/com_bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_variant.h"
#include "platform/com/dispatch.h"
#include "platform/text.h"

// How this file meets the engine. Duktape reports a script error by unwinding with longjmp,
// which skips C++ destructors. So every native function the scripts call is split in two: a
// body that does the work with C++ objects and, on failure, leaves an error object on the
// value stack and returns kThrow; and the entry the engine calls, which holds no C++ object
// and throws that error after the body has returned. The bodies call only engine operations
// that do not throw (reads of the stack, plain objects, pushes).

namespace scrivla::host {
namespace {

using com::CComPtr;
using com::CComVariant;
using com::HRESULT;
using document::IHostObject;

constexpr duk_ret_t kThrow = -1;
constexpr char kAlertCaption[] = "Scrivla";

// --- Text ---------------------------------------------------------------------------------

// The engine keeps text as UTF-8 in which each UTF-16 unit, surrogates too, is one sequence.
void PushUtf16(duk_context* ctx, std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) {
    if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else if (unit < 0x800) {
      bytes += static_cast<char>(0xC0 | (unit >> 6));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (unit >> 12));
      bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

std::u16string FromEngineBytes(const char* data, std::size_t size) {
  std::u16string text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  auto continuation = [&](std::size_t at) { return at < size && (bytes[at] & 0xC0) == 0x80; };
  while (i < size) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      text += static_cast<char16_t>(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && continuation(i + 1)) {
      text += static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      text += static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                    (bytes[i + 2] & 0x3F));
      i += 3;
    } else if ((b & 0xF8) == 0xF0 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      const char32_t point = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) |
                             ((bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F);
      if (point >= 0x10000 && point <= 0x10FFFF) {
        text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
      } else {
        text += u'\uFFFD';
      }
      i += 4;
    } else {
      text += u'\uFFFD';
      i += 1;
    }
  }
  return text;
}

// The value at `index` as text, converted the way scripts convert (never throws); the value
// itself stays as it is.
std::u16string ToUtf16(duk_context* ctx, duk_idx_t index) {
  duk_size_t size = 0;
  if (duk_is_string(ctx, index)) {
    const char* data = duk_get_lstring(ctx, index, &size);
    return FromEngineBytes(data, size);
  }
  duk_dup(ctx, index);
  const char* data = duk_safe_to_lstring(ctx, -1, &size);
  std::u16string text = FromEngineBytes(data, size);
  duk_pop(ctx);
  return text;
}

std::string ToUtf8(duk_context* ctx, duk_idx_t index) {
  return platform::Utf16ToUtf8(ToUtf16(ctx, index));
}

void PushUtf8(duk_context* ctx, std::string_view text) { PushUtf16(ctx, platform::Utf8ToUtf16(text)); }

// An Error with `message` and, when given, the result code as `number`.
void PushError(duk_context* ctx, const std::string& message, std::optional<HRESULT> code = std::nullopt) {
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", message.c_str());
  if (code) {
    duk_push_int(ctx, *code);
    duk_put_prop_string(ctx, -2, "number");
  }
}

// --- The engine of one run ------------------------------------------------------------------

enum class Model { kPlain, kWindow, kBrowser, kDocument, kElement, kSelection, kTextRange };

struct CHostRef {
  std::shared_ptr<IHostObject> object;
  Model model = Model::kPlain;
  CComPtr<com::IDispatch> dispatch;  // made when the object first goes to a component
};

struct CComRef {
  CComPtr<com::IDispatch> dispatch;
  std::map<std::u16string, void*> members;  // the method functions made so far, by name
};

struct CMethodRef {
  CComRef* object;
  com::DISPID dispid;
};

class CEngine {
 public:
  CEngine(const ScriptPageOptions& options, ScriptPageResult& result)
      : options_(options), result_(result) {}
  ~CEngine() {
    if (ctx_ != nullptr) duk_destroy_heap(ctx_);
    // The objects go after the engine, which holds no references of its own to them.
  }

  bool Start();
  bool Run(const std::string& program, std::string& error);
  void ReadExternal();

  static CEngine& Of(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("engine"));
    auto* engine = static_cast<CEngine*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return *engine;
  }

  // Pushes the script object of a page object (the same one each time), or null.
  void PushHost(std::shared_ptr<IHostObject> object, Model model = Model::kPlain);
  // Pushes a script object over a component's object, or null.
  void PushCom(CComPtr<com::IDispatch> object);
  // Pushes a value a component returned.
  void PushVariant(const com::VARIANT& value);
  // The value at `index` for a component; false for a script object no component can take.
  bool ToVariant(duk_idx_t index, CComVariant& out);

  CHostRef* HostAt(duk_idx_t index) {
    auto found = hosts_.find(duk_get_heapptr(ctx_, index));
    return found == hosts_.end() ? nullptr : found->second.get();
  }
  CHostRef* This() {
    duk_push_this(ctx_);
    CHostRef* ref = HostAt(-1);
    duk_pop(ctx_);
    return ref;
  }
  CComRef* ComTarget(duk_idx_t index) {
    auto found = com_targets_.find(duk_get_heapptr(ctx_, index));
    return found == com_targets_.end() ? nullptr : found->second;
  }
  const CMethodRef* CurrentMethod() {
    duk_push_current_function(ctx_);
    auto found = methods_.find(duk_get_heapptr(ctx_, -1));
    duk_pop(ctx_);
    return found == methods_.end() ? nullptr : &found->second;
  }
  // Makes the method function of member `dispid` of `object` (kept alive by the engine).
  void PushMethod(CComRef& object, const std::u16string& name, com::DISPID dispid);

  const ScriptPageOptions& options() const { return options_; }
  ScriptPageResult& result() { return result_; }
  duk_context* ctx() const { return ctx_; }

 private:
  // Keeps the object on top of the stack alive for the whole run.
  void Keep() {
    duk_push_global_stash(ctx_);
    duk_get_prop_string(ctx_, -1, DUK_HIDDEN_SYMBOL("kept"));
    duk_dup(ctx_, -3);
    duk_put_prop_index(ctx_, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx_, -2)));
    duk_pop_2(ctx_);
  }
  void PushPrototype(Model model);
  void PushValue(const ScriptValue& value);

  const ScriptPageOptions& options_;
  ScriptPageResult& result_;
  duk_context* ctx_ = nullptr;
  std::unordered_map<void*, std::unique_ptr<CHostRef>> hosts_;        // by script object
  std::unordered_map<IHostObject*, void*> host_objects_;              // script object by page object
  std::unordered_map<void*, std::unique_ptr<CComRef>> coms_;          // by proxy
  std::unordered_map<void*, CComRef*> com_targets_;                   // by proxy and by target
  std::unordered_map<void*, CMethodRef> methods_;                     // by function
};

// Runs a native body and throws its error, holding no C++ object itself.
template <duk_ret_t (*Body)(duk_context*, CEngine&)>
duk_ret_t Native(duk_context* ctx) {
  duk_ret_t returned = kThrow;
  try {
    returned = Body(ctx, CEngine::Of(ctx));
  } catch (...) {
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", "out of memory in the script host");
  }
  if (returned == kThrow) return duk_throw(ctx);
  return returned;
}

// --- The page object model ------------------------------------------------------------------

duk_ret_t NotThisKind(duk_context* ctx) {
  duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "%s", "not an object of this kind");
  return kThrow;
}

duk_ret_t WindowDocument(duk_context* ctx, CEngine& engine) {
  CHostRef* self = engine.This();
  auto window = self != nullptr ? self->object->QueryWindow() : nullptr;
  if (!window) return NotThisKind(ctx);
  engine.PushHost(window->get_document());
  return 1;
}

duk_ret_t BrowserDocument(duk_context* ctx, CEngine& engine) {
  CHostRef* self = engine.This();
  auto browser = self != nullptr ? self->object->QueryBrowser() : nullptr;
  if (!browser) return NotThisKind(ctx);
  engine.PushHost(browser->get_Document());
  return 1;
}

std::shared_ptr<document::IHostDocument> ThisDocument(CEngine& engine) {
  CHostRef* self = engine.This();
  return self != nullptr ? self->object->QueryDocument() : nullptr;
}

duk_ret_t DocumentGetElementsByName(duk_context* ctx, CEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  const std::u16string name = ToUtf16(ctx, 0);
  auto elements = document->getElementsByName(name);
  duk_idx_t array = duk_push_array(ctx);
  if (elements) {
    duk_uarridx_t index = 0;
    for (const auto& element : *elements) {
      engine.PushHost(element);
      duk_put_prop_index(ctx, array, index++);
    }
  }
  return 1;
}

// The first element of the body, in document order, whose id is exactly the argument; null
// when there is none.
duk_ret_t DocumentGetElementById(duk_context* ctx, CEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  const std::u16string id = ToUtf16(ctx, 0);
  std::vector<std::shared_ptr<document::IHostElement>> stack;
  if (auto body = document->get_body()) stack.push_back(body);
  while (!stack.empty()) {
    std::shared_ptr<document::IHostElement> element = stack.back();
    stack.pop_back();
    const std::optional<document::CHostVariant> value = element->getAttribute(u"id", 0);
    if (value && value->AsString() != nullptr && *value->AsString() == id) {
      engine.PushHost(element);
      return 1;
    }
    auto children = element->get_children();
    const long count = children ? children->get_length().value_or(0) : 0;
    for (long i = count - 1; i >= 0; --i) {
      if (auto child = children->item(i)) stack.push_back(child);
    }
  }
  duk_push_null(ctx);
  return 1;
}

duk_ret_t DocumentSelection(duk_context* ctx, CEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  engine.PushHost(document->get_selection(), Model::kSelection);
  return 1;
}

duk_ret_t DocumentBody(duk_context* ctx, CEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  engine.PushHost(document->get_body());
  return 1;
}

duk_ret_t DocumentParentWindow(duk_context* ctx, CEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  engine.PushHost(document->get_parentWindow());
  return 1;
}

std::shared_ptr<document::IHostElement> ThisElement(CEngine& engine) {
  CHostRef* self = engine.This();
  return self != nullptr ? self->object->QueryElement() : nullptr;
}

duk_ret_t ElementTagName(duk_context* ctx, CEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  if (auto tag = element->get_tagName()) {
    PushUtf16(ctx, *tag);
  } else {
    duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t ElementGetAttribute(duk_context* ctx, CEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  const std::optional<document::CHostVariant> value = element->getAttribute(ToUtf16(ctx, 0), 0);
  if (!value || value->IsNull()) {
    duk_push_null(ctx);
    return 1;
  }
  switch (value->type()) {
    case document::CHostVariant::Type::Bool:
      duk_push_boolean(ctx, value->Bool16() != document::kHostFalse);
      break;
    case document::CHostVariant::Type::Int: {
      const std::optional<std::u16string> text = value->ToString();
      duk_push_number(ctx, text ? std::stod(platform::Utf16ToUtf8(*text)) : 0.0);
      break;
    }
    case document::CHostVariant::Type::String:
      PushUtf16(ctx, *value->AsString());
      break;
    default:
      duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t ElementFireEvent(duk_context* ctx, CEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  duk_push_boolean(ctx, element->fireEvent(ToUtf16(ctx, 0)));
  return 1;
}

duk_ret_t ElementClick(duk_context* ctx, CEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  element->fireEvent(u"onclick");
  return 0;
}

duk_ret_t ElementDocument(duk_context* ctx, CEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  engine.PushHost(element->get_document());
  return 1;
}

std::shared_ptr<document::IHostSelection> ThisSelection(CEngine& engine) {
  CHostRef* self = engine.This();
  if (self == nullptr || self->model != Model::kSelection) return nullptr;
  return std::static_pointer_cast<document::IHostSelection>(self->object);
}

duk_ret_t SelectionType(duk_context* ctx, CEngine& engine) {
  auto selection = ThisSelection(engine);
  if (!selection) return NotThisKind(ctx);
  if (auto type = selection->get_type()) {
    PushUtf16(ctx, *type);
  } else {
    duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t SelectionCreateRange(duk_context* ctx, CEngine& engine) {
  auto selection = ThisSelection(engine);
  if (!selection) return NotThisKind(ctx);
  engine.PushHost(selection->createRange());
  return 1;
}

duk_ret_t SelectionEmpty(duk_context* ctx, CEngine& engine) {
  auto selection = ThisSelection(engine);
  if (!selection) return NotThisKind(ctx);
  selection->empty();
  return 0;
}

std::shared_ptr<document::IHostTextRange> ThisRange(CEngine& engine) {
  CHostRef* self = engine.This();
  return self != nullptr ? self->object->QueryTextRange() : nullptr;
}

duk_ret_t RangeText(duk_context* ctx, CEngine& engine) {
  auto range = ThisRange(engine);
  if (!range) return NotThisKind(ctx);
  if (auto text = range->get_text()) {
    PushUtf16(ctx, *text);
  } else {
    duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t RangeSelect(duk_context* ctx, CEngine& engine) {
  auto range = ThisRange(engine);
  if (!range) return NotThisKind(ctx);
  range->select();
  return 0;
}

struct CMember {
  const char* name;
  duk_c_function function;
  bool getter;
  duk_idx_t arguments;
};

void DefineMembers(duk_context* ctx, const std::vector<CMember>& members) {
  for (const CMember& member : members) {
    duk_push_string(ctx, member.name);
    duk_push_c_function(ctx, member.function, member.getter ? 0 : member.arguments);
    if (member.getter) {
      duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
    } else {
      duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE);
    }
  }
}

// --- Components ---------------------------------------------------------------------------

duk_ret_t ComCall(duk_context* ctx, CEngine& engine) {
  const CMethodRef* method = engine.CurrentMethod();
  if (method == nullptr) return NotThisKind(ctx);
  const duk_idx_t count = duk_get_top(ctx);
  std::vector<CComVariant> arguments(static_cast<std::size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) {
    if (!engine.ToVariant(i, arguments[static_cast<std::size_t>(i)])) {
      duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "argument %d cannot be passed to a component",
                            static_cast<int>(i) + 1);
      return kThrow;
    }
  }
  // The arguments go in reverse order; the copies lend what `arguments` owns.
  std::vector<com::VARIANT> reversed(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) reversed[arguments.size() - 1 - i] = arguments[i].get();
  com::DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = static_cast<com::UINT>(reversed.size());
  CComVariant result;
  com::EXCEPINFO info;
  com::UINT argument_error = 0;
  const HRESULT hr = method->object->dispatch->Invoke(method->dispid, com::IID_NULL,
                                                      com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD,
                                                      &params, result.put(), &info, &argument_error);
  if (com::FAILED(hr)) {
    const bool raised = hr == com::DISP_E_EXCEPTION;
    const std::string message = raised && info.bstrDescription != nullptr
                                    ? platform::Utf16ToUtf8(com::BstrView(info.bstrDescription))
                                    : com::HResultMessage(hr);
    const HRESULT code = raised ? info.scode : hr;
    com::ClearExcepInfo(&info);
    PushError(ctx, message, code);
    return kThrow;
  }
  com::ClearExcepInfo(&info);
  engine.PushVariant(result.get());
  return 1;
}

// The `get` trap of a component's script object: a member's name gives its method.
duk_ret_t ComGet(duk_context* ctx, CEngine& engine) {
  CComRef* object = engine.ComTarget(0);
  if (object != nullptr && duk_is_string(ctx, 1) && !duk_is_symbol(ctx, 1)) {
    std::u16string name = ToUtf16(ctx, 1);
    auto known = object->members.find(name);
    if (known != object->members.end()) {
      duk_push_heapptr(ctx, known->second);
      return 1;
    }
    com::LPOLESTR names[] = {name.data()};
    com::DISPID dispid = com::DISPID_UNKNOWN;
    if (com::SUCCEEDED(object->dispatch->GetIDsOfNames(com::IID_NULL, names, 1,
                                                       com::LOCALE_USER_DEFAULT, &dispid))) {
      engine.PushMethod(*object, name, dispid);
      return 1;
    }
  }
  duk_dup(ctx, 1);
  duk_get_prop(ctx, 0);
  return 1;
}

duk_ret_t ActiveXObject(duk_context* ctx, CEngine& engine) {
  const std::string progid = ToUtf8(ctx, 0);
  engine.result().created.push_back(progid);
  com::CLSID clsid{};
  HRESULT hr = com::CLSIDFromProgID(std::string_view(progid), &clsid);
  CComPtr<com::IDispatch> object;
  if (com::SUCCEEDED(hr)) {
    hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IDispatch,
                               object.put_void());
  }
  if (com::FAILED(hr) || !object) {
    PushError(ctx, "Cannot create the object \"" + progid + "\": " + com::HResultMessage(hr), hr);
    return kThrow;
  }
  engine.PushCom(std::move(object));
  return 1;
}

duk_ret_t Alert(duk_context* ctx, CEngine& engine) {
  const std::u16string text = duk_get_top(ctx) > 0 ? ToUtf16(ctx, 0) : std::u16string();
  engine.result().alerts.push_back(platform::Utf16ToUtf8(text));
  platform::MessageBox(engine.options().window, platform::Utf16ToAnsi(text), kAlertCaption,
                       platform::MB_OK | platform::MB_ICONWARNING);
  return 0;
}

// --- The engine -----------------------------------------------------------------------------

void CEngine::PushPrototype(Model model) {
  duk_push_global_stash(ctx_);
  duk_get_prop_index(ctx_, -1, static_cast<duk_uarridx_t>(model));
  duk_remove(ctx_, -2);
}

void CEngine::PushHost(std::shared_ptr<IHostObject> object, Model model) {
  if (!object) {
    duk_push_null(ctx_);
    return;
  }
  auto known = host_objects_.find(object.get());
  if (known != host_objects_.end()) {
    duk_push_heapptr(ctx_, known->second);
    return;
  }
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
  Keep();
  auto ref = std::make_unique<CHostRef>();
  ref->model = model;
  host_objects_[object.get()] = script_object;
  ref->object = std::move(object);
  hosts_[script_object] = std::move(ref);
}

void CEngine::PushCom(CComPtr<com::IDispatch> object) {
  if (!object) {
    duk_push_null(ctx_);
    return;
  }
  duk_push_object(ctx_);  // the target
  void* target = duk_get_heapptr(ctx_, -1);
  duk_push_object(ctx_);  // the handler
  duk_push_c_function(ctx_, &Native<ComGet>, 3);
  duk_put_prop_string(ctx_, -2, "get");
  duk_push_proxy(ctx_, 0);
  void* proxy = duk_get_heapptr(ctx_, -1);
  Keep();
  auto ref = std::make_unique<CComRef>();
  ref->dispatch = std::move(object);
  com_targets_[target] = ref.get();
  com_targets_[proxy] = ref.get();
  coms_[proxy] = std::move(ref);
}

void CEngine::PushMethod(CComRef& object, const std::u16string& name, com::DISPID dispid) {
  duk_push_c_function(ctx_, &Native<ComCall>, DUK_VARARGS);
  void* function = duk_get_heapptr(ctx_, -1);
  Keep();
  methods_[function] = CMethodRef{&object, dispid};
  object.members[name] = function;
}

void CEngine::PushVariant(const com::VARIANT& value) {
  CComVariant plain;
  if (com::FAILED(com::VariantCopyInd(plain.put(), &value))) {
    duk_push_undefined(ctx_);
    return;
  }
  const com::VARIANT& v = plain.get();
  switch (v.vt) {
    case com::VT_NULL:
      duk_push_null(ctx_);
      break;
    case com::VT_I2:
      duk_push_int(ctx_, v.iVal);
      break;
    case com::VT_I4:
      duk_push_int(ctx_, v.lVal);
      break;
    case com::VT_R8:
      duk_push_number(ctx_, v.dblVal);
      break;
    case com::VT_BOOL:
      duk_push_boolean(ctx_, v.boolVal != com::VARIANT_FALSE);
      break;
    case com::VT_BSTR:
      PushUtf16(ctx_, com::BstrView(v.bstrVal));
      break;
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: {
      com::IUnknown* unknown = v.vt == com::VT_DISPATCH ? v.pdispVal : v.punkVal;
      if (unknown == nullptr) {
        duk_push_null(ctx_);
      } else if (std::shared_ptr<IHostObject> page_object = HostObjectOf(unknown)) {
        PushHost(std::move(page_object));
      } else {
        CComPtr<com::IDispatch> dispatch;
        unknown->QueryInterface(com::IID_IDispatch, dispatch.put_void());
        PushCom(std::move(dispatch));
      }
      break;
    }
    default:
      duk_push_undefined(ctx_);
  }
}

bool CEngine::ToVariant(duk_idx_t index, CComVariant& out) {
  switch (duk_get_type(ctx_, index)) {
    case DUK_TYPE_UNDEFINED:
    case DUK_TYPE_NONE:
      out = CComVariant();
      return true;
    case DUK_TYPE_NULL: {
      out = CComVariant();
      out.put()->vt = com::VT_NULL;
      return true;
    }
    case DUK_TYPE_BOOLEAN:
      out = CComVariant(duk_get_boolean(ctx_, index) != 0);
      return true;
    case DUK_TYPE_NUMBER: {
      const double number = duk_get_number(ctx_, index);
      if (std::trunc(number) == number && number >= std::numeric_limits<com::LONG>::min() &&
          number <= std::numeric_limits<com::LONG>::max()) {
        out = CComVariant(static_cast<com::LONG>(number));
      } else {
        out = CComVariant(number);
      }
      return true;
    }
    case DUK_TYPE_STRING:
      out = CComVariant(std::u16string_view(ToUtf16(ctx_, index)));
      return true;
    case DUK_TYPE_OBJECT: {
      if (CHostRef* host = HostAt(index)) {
        if (!host->dispatch) host->dispatch = WrapHostObject(host->object);
        out = CComVariant(host->dispatch.get());
        return static_cast<bool>(host->dispatch);
      }
      if (CComRef* object = ComTarget(index)) {
        out = CComVariant(object->dispatch.get());
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void CEngine::PushValue(const ScriptValue& value) {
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

bool CEngine::Start() {
  ctx_ = duk_create_heap_default();
  if (ctx_ == nullptr) return false;
  duk_push_global_stash(ctx_);
  duk_push_pointer(ctx_, this);
  duk_put_prop_string(ctx_, -2, DUK_HIDDEN_SYMBOL("engine"));
  duk_push_array(ctx_);
  duk_put_prop_string(ctx_, -2, DUK_HIDDEN_SYMBOL("kept"));
  // One prototype per kind of page object, at the kind's index in the stash.
  const std::vector<std::vector<CMember>> models = {
      /* kPlain */ {},
      /* kWindow */ {{"document", &Native<WindowDocument>, true, 0}},
      /* kBrowser */ {{"document", &Native<BrowserDocument>, true, 0}},
      /* kDocument */
      {{"getElementsByName", &Native<DocumentGetElementsByName>, false, 1},
       {"getElementById", &Native<DocumentGetElementById>, false, 1},
       {"selection", &Native<DocumentSelection>, true, 0},
       {"body", &Native<DocumentBody>, true, 0},
       {"parentWindow", &Native<DocumentParentWindow>, true, 0}},
      /* kElement */
      {{"tagName", &Native<ElementTagName>, true, 0},
       {"getAttribute", &Native<ElementGetAttribute>, false, 1},
       {"fireEvent", &Native<ElementFireEvent>, false, 1},
       {"click", &Native<ElementClick>, false, 0},
       {"document", &Native<ElementDocument>, true, 0}},
      /* kSelection */
      {{"type", &Native<SelectionType>, true, 0},
       {"createRange", &Native<SelectionCreateRange>, false, 0},
       {"empty", &Native<SelectionEmpty>, false, 0}},
      /* kTextRange */
      {{"text", &Native<RangeText>, true, 0}, {"select", &Native<RangeSelect>, false, 0}},
  };
  duk_uarridx_t index = 0;
  for (const auto& members : models) {
    duk_push_object(ctx_);
    DefineMembers(ctx_, members);
    duk_put_prop_index(ctx_, -2, index++);
  }
  duk_pop(ctx_);

  duk_push_global_object(ctx_);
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

bool CEngine::Run(const std::string& program, std::string& error) {
  const std::u16string source = platform::AnsiToUtf16(program);
  PushUtf16(ctx_, source);
  PushUtf8(ctx_, options_.location.empty() ? "page" : options_.location);
  bool ok = duk_pcompile(ctx_, 0) == 0 && duk_pcall(ctx_, 0) == 0;
  if (!ok) {
    error = ToUtf8(ctx_, -1);
    if (duk_is_error(ctx_, -1)) {
      duk_get_prop_string(ctx_, -1, "lineNumber");
      if (duk_is_number(ctx_, -1)) error += " (line " + std::to_string(duk_get_int(ctx_, -1)) + ")";
      duk_pop(ctx_);
    }
  }
  duk_pop(ctx_);
  return ok;
}

// Reads `external` back; runs protected, as a script may have left getters there.
duk_ret_t ReadExternalProtected(duk_context* ctx, void* udata) {
  auto& engine = *static_cast<CEngine*>(udata);
  duk_get_global_string(ctx, "external");
  if (!duk_is_object(ctx, -1)) return 0;
  duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
  while (duk_next(ctx, -1, 1)) {
    std::string name = ToUtf8(ctx, -2);
    ScriptValue value;
    switch (duk_get_type(ctx, -1)) {
      case DUK_TYPE_BOOLEAN:
        value = duk_get_boolean(ctx, -1) != 0;
        break;
      case DUK_TYPE_NUMBER:
        value = static_cast<double>(duk_get_number(ctx, -1));
        break;
      case DUK_TYPE_STRING:
        value = ToUtf8(ctx, -1);
        break;
      case DUK_TYPE_OBJECT:
        if (CHostRef* host = engine.HostAt(-1)) value = host->object;
        break;
      default:
        break;
    }
    if (name != "menuArguments") engine.result().external[std::move(name)] = std::move(value);
    duk_pop_2(ctx);
  }
  return 0;
}

void CEngine::ReadExternal() {
  duk_safe_call(ctx_, &ReadExternalProtected, this, 0, 1);
  duk_pop(ctx_);
}

// The value of attribute `name` in the start tag `tag` (lower-cased), or nullopt.
std::optional<std::string> AttributeOf(const std::string& tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' ||
                                   tag[at - 1] == '\r');
    std::size_t after = at + name.size();
    while (after < tag.size() && tag[after] == ' ') ++after;
    if (!starts || after >= tag.size() || tag[after] != '=') {
      at += name.size();
      continue;
    }
    ++after;
    while (after < tag.size() && tag[after] == ' ') ++after;
    if (after < tag.size() && (tag[after] == '"' || tag[after] == '\'')) {
      const char quote = tag[after];
      const std::size_t end = tag.find(quote, after + 1);
      return tag.substr(after + 1, end == std::string::npos ? std::string::npos : end - after - 1);
    }
    std::size_t end = after;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\n' && tag[end] != '>') ++end;
    return tag.substr(after, end - after);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> CScriptHost::ScriptsOf(std::string_view page) {
  std::string lower(page);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t body = tag_end + 1;
    const std::size_t close = lower.find("</script", body);
    const std::size_t end = close == std::string::npos ? lower.size() : close;
    const std::optional<std::string> type = AttributeOf(lower.substr(at, tag_end - at), "type");
    if (!type || type->empty() || *type == "text/javascript" || *type == "text/jscript" ||
        *type == "application/javascript") {
      scripts.emplace_back(page.substr(body, end - body));
    }
    at = end;
  }
  return scripts;
}

ScriptPageResult CScriptHost::RunPage(std::string_view page, const ScriptPageOptions& options) {
  ScriptPageResult result;
  try {
    CEngine engine(options, result);
    if (!engine.Start()) {
      result.error = "the script engine cannot start";
      return result;
    }
    result.ran = true;
    for (const std::string& program : ScriptsOf(page)) {
      if (!engine.Run(program, result.error)) {
        result.ran = false;
        break;
      }
    }
    engine.ReadExternal();
  } catch (const std::exception& failure) {
    result.ran = false;
    result.error = failure.what();
  }
  return result;
}

}  // namespace scrivla::host
