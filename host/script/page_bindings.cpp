/*
 * Holds the native bodies behind the page objects' script members and the tables that turn them
 * into prototypes. A body finds its host object from the script's `this` through engine.This(),
 * asks for the interface the member needs, and pushes its result. When `this` does not fit, it
 * returns NotThisKind, whose error Native throws after the body's C++ objects are gone.
 * DefinePageObjectPrototypes runs from CScriptEngine::Start, before the first PushHost, because
 * PushHost links new script objects to these prototypes.
 */
#include <duktape.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/script/script_engine.h"
#include "host/script/script_text.h"
#include "platform/text.h"

// The page object model: the members of window, document, element, selection and text range
// objects, over the host interface.

namespace scrivla::host::script {

namespace {

// A window that has no document reads as null, since PushHost turns an empty pointer into null.
// The TypeError is kept for a `this` that is no window, such as a plain object the getter was
// borrowed for.
duk_ret_t WindowDocument(duk_context* ctx, CScriptEngine& engine) {
  HostRef* self = engine.This();
  auto window = self != nullptr ? self->object->QueryWindow() : nullptr;
  if (!window) return NotThisKind(ctx);
  engine.PushHost(window->get_document());
  return 1;
}

duk_ret_t BrowserDocument(duk_context* ctx, CScriptEngine& engine) {
  HostRef* self = engine.This();
  auto browser = self != nullptr ? self->object->QueryBrowser() : nullptr;
  if (!browser) return NotThisKind(ctx);
  engine.PushHost(browser->get_Document());
  return 1;
}

// Null covers both a `this` without a host object and a host object that is no document, so
// callers need a single test. The shared_ptr holds the document while the body works on it.
std::shared_ptr<document::IHostDocument> ThisDocument(CScriptEngine& engine) {
  HostRef* self = engine.This();
  return self != nullptr ? self->object->QueryDocument() : nullptr;
}

duk_ret_t DocumentGetElementsByName(duk_context* ctx, CScriptEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  // The function is created with one argument, so Duktape fills a missing one with undefined, and
  // TextAt reads that as the text "undefined".
  const std::u16string name = TextAt(ctx, 0);
  auto elements = document->getElementsByName(name);
  // The script gets an ordinary array filled once, so later changes to the page do not show in it.
  // When the host returns no collection, the array is empty rather than null.
  duk_idx_t array = duk_push_array(ctx);
  if (elements) {
    duk_uarridx_t index = 0;
    for (const auto& element : *elements) {
      engine.PushHost(element);
      // `array` is an index from the bottom of the frame, so it stays right while an element lies
      // above the array. The put pops that element and leaves the array on top as the return
      // value.
      duk_put_prop_index(ctx, array, index++);
    }
  }
  return 1;
}

// The first element of the body, in document order, whose id is exactly the argument; null
// when there is none.
duk_ret_t DocumentGetElementById(duk_context* ctx, CScriptEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  const std::u16string id = TextAt(ctx, 0);
  // An explicit stack replaces recursion, so deeply nested pages do not use up the native call
  // stack. The body itself is tested first.
  std::vector<std::shared_ptr<document::IHostElement>> stack;
  if (auto body = document->get_body()) stack.push_back(body);
  while (!stack.empty()) {
    std::shared_ptr<document::IHostElement> element = stack.back();
    stack.pop_back();
    const std::optional<document::CHostVariant> value = element->getAttribute(u"id", 0);
    // Text is compared exactly, including case; an id that is missing or holds no text never
    // matches.
    if (value && value->AsString() != nullptr && *value->AsString() == id) {
      engine.PushHost(element);
      return 1;
    }
    auto children = element->get_children();
    const long count = children ? children->get_length().value_or(0) : 0;
    // Children are pushed last to first, because the stack gives back the latest one first. With
    // children A and B, B is pushed, then A, so A and everything below it are searched before B,
    // which is document order.
    for (long i = count - 1; i >= 0; --i) {
      if (auto child = children->item(i)) stack.push_back(child);
    }
  }
  duk_push_null(ctx);
  return 1;
}

duk_ret_t DocumentSelection(duk_context* ctx, CScriptEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  // The kind is passed by hand because PushHost has no query that recognizes a selection. Without
  // it the object would get the empty kPlain prototype, and ThisSelection would refuse it.
  engine.PushHost(document->get_selection(), Model::kSelection);
  return 1;
}

duk_ret_t DocumentBody(duk_context* ctx, CScriptEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  engine.PushHost(document->get_body());
  return 1;
}

duk_ret_t DocumentParentWindow(duk_context* ctx, CScriptEngine& engine) {
  auto document = ThisDocument(engine);
  if (!document) return NotThisKind(ctx);
  engine.PushHost(document->get_parentWindow());
  return 1;
}

std::shared_ptr<document::IHostElement> ThisElement(CScriptEngine& engine) {
  HostRef* self = engine.This();
  return self != nullptr ? self->object->QueryElement() : nullptr;
}

duk_ret_t ElementTagName(duk_context* ctx, CScriptEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  // A missing tag name reads as undefined, so scripts can tell it from an empty one.
  if (auto tag = element->get_tagName()) {
    PushText(ctx, *tag);
  } else {
    duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t ElementGetAttribute(duk_context* ctx, CScriptEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  const std::optional<document::CHostVariant> value = element->getAttribute(TextAt(ctx, 0), 0);
  // A missing attribute and a null value both read as null; the value types not handled below read
  // as undefined.
  if (!value || value->IsNull()) {
    duk_push_null(ctx);
    return 1;
  }
  switch (value->type()) {
    case document::CHostVariant::Type::Bool:
      // Comparing with kHostFalse makes every other stored value true, whatever number stands for
      // it.
      duk_push_boolean(ctx, value->Bool16() != document::kHostFalse);
      break;
    case document::CHostVariant::Type::Int: {
      const std::optional<std::u16string> text = value->ToString();
      // The integer travels through its decimal text: 12 becomes "12" and then 12.0. If stod
      // cannot read the text it throws, and Native turns that into a script Error.
      duk_push_number(ctx, text ? std::stod(platform::Utf16ToUtf8(*text)) : 0.0);
      break;
    }
    case document::CHostVariant::Type::String: PushText(ctx, *value->AsString()); break;
    default: duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t ElementFireEvent(duk_context* ctx, CScriptEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  // The event name passes unchanged, so fireEvent("onclick") makes the same host call as click(),
  // but here the script also gets the host's answer as a boolean.
  duk_push_boolean(ctx, element->fireEvent(TextAt(ctx, 0)));
  return 1;
}

duk_ret_t ElementClick(duk_context* ctx, CScriptEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  element->fireEvent(u"onclick");
  // Returning 0 means no result, so the call reads as undefined in the script.
  return 0;
}

duk_ret_t ElementDocument(duk_context* ctx, CScriptEngine& engine) {
  auto element = ThisElement(engine);
  if (!element) return NotThisKind(ctx);
  engine.PushHost(element->get_document());
  return 1;
}

// The cast is unchecked, so the model tag carries the whole proof of type: kSelection may be
// passed to PushHost only with an object that really is an IHostSelection.
std::shared_ptr<document::IHostSelection> ThisSelection(CScriptEngine& engine) {
  HostRef* self = engine.This();
  if (self == nullptr || self->model != Model::kSelection) return nullptr;
  return std::static_pointer_cast<document::IHostSelection>(self->object);
}

duk_ret_t SelectionType(duk_context* ctx, CScriptEngine& engine) {
  auto selection = ThisSelection(engine);
  if (!selection) return NotThisKind(ctx);
  if (auto type = selection->get_type()) {
    PushText(ctx, *type);
  } else {
    duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t SelectionCreateRange(duk_context* ctx, CScriptEngine& engine) {
  auto selection = ThisSelection(engine);
  if (!selection) return NotThisKind(ctx);
  // No kind is given here, since PushHost recognizes a text range by its QueryTextRange.
  engine.PushHost(selection->createRange());
  return 1;
}

duk_ret_t SelectionEmpty(duk_context* ctx, CScriptEngine& engine) {
  auto selection = ThisSelection(engine);
  if (!selection) return NotThisKind(ctx);
  selection->empty();
  return 0;
}

std::shared_ptr<document::IHostTextRange> ThisRange(CScriptEngine& engine) {
  HostRef* self = engine.This();
  return self != nullptr ? self->object->QueryTextRange() : nullptr;
}

duk_ret_t RangeText(duk_context* ctx, CScriptEngine& engine) {
  auto range = ThisRange(engine);
  if (!range) return NotThisKind(ctx);
  if (auto text = range->get_text()) {
    PushText(ctx, *text);
  } else {
    duk_push_undefined(ctx);
  }
  return 1;
}

duk_ret_t RangeSelect(duk_context* ctx, CScriptEngine& engine) {
  auto range = ThisRange(engine);
  if (!range) return NotThisKind(ctx);
  range->select();
  return 0;
}

// One row of a prototype table. `arguments` matters for methods only, as getters are created with
// none.
struct Member {
  const char* name;
  duk_c_function function;
  bool getter;
  duk_idx_t arguments;
};

// Expects the target object on top of the stack and leaves it there, since duk_def_prop pops the
// key and the function.
void DefineMembers(duk_context* ctx, const std::vector<Member>& members) {
  for (const Member& member : members) {
    duk_push_string(ctx, member.name);
    duk_push_c_function(ctx, member.function, member.getter ? 0 : member.arguments);
    if (member.getter) {
      // With key and function pushed, the target lies at -3. Properties get no setter, so scripts
      // cannot assign to them, and they show up in for-in loops. Methods stay hidden from those
      // loops but can be replaced.
      duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
    } else {
      duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE);
    }
  }
}

}  // namespace

void DefinePageObjectPrototypes(duk_context* ctx) {
  // A table's position must equal the value of its Model, because PushPrototype uses that value as
  // the index. A new Model needs its row at the same place, even if empty.
  const std::vector<std::vector<Member>> models = {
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
    duk_push_object(ctx);
    DefineMembers(ctx, members);
    // The container is at -2 under the new prototype, and the put pops the prototype, so the
    // container is on top again for the next round.
    duk_put_prop_index(ctx, -2, index++);
  }
}

}  // namespace scrivla::host::script
