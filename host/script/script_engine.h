#pragma once

// The script engine of one run of a page, internal to host/script: its state, and the rules
// every native function of the scripts keeps.
//
// Duktape reports a script error by unwinding with longjmp, which skips C++ destructors. So every
// native function the scripts call is split in two: a body that does the work with C++ objects
// and, on failure, leaves an error object on the value stack and returns kThrow; and the entry
// the engine calls (Native<Body>), which holds no C++ object and throws that error after the body
// has returned. The bodies call only engine operations that do not throw (reads of the stack,
// plain objects, pushes).

#include <duktape.h>

#include <exception>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "document/host/host_object.h"
#include "host/script/script_host.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_variant.h"
#include "platform/com/dispatch.h"

namespace scrivla::host::script {

using com::CComPtr;
using com::CComVariant;
using document::IHostObject;

// What a body returns when it left an error on the stack for its entry to throw.
constexpr duk_ret_t kThrow = -1;

// The kind of a page object's script object, which says its prototype (page_bindings.cpp).
enum class Model { kPlain, kWindow, kBrowser, kDocument, kElement, kSelection, kTextRange };

struct HostRef {
  std::shared_ptr<IHostObject> object;
  Model model = Model::kPlain;
  CComPtr<com::IDispatch> dispatch;  // made when the object first goes to a component
};

struct ComRef {
  CComPtr<com::IDispatch> dispatch;
  std::map<std::u16string, void*> members;  // the method functions made so far, by name
};

struct MethodRef {
  ComRef* object;
  com::DISPID dispid;
};

// The engine of one run: the heap, the script objects made over page objects and components,
// and what the run reports. It outlives every script object it made; the page objects and
// components they stand for are released after the heap, when it is destroyed.
class CScriptEngine {
 public:
  CScriptEngine(const ScriptPageOptions& options, ScriptPageResult& result)
      : options_(options), result_(result) {}
  ~CScriptEngine() {
    if (ctx_ != nullptr) duk_destroy_heap(ctx_);
    // The objects go after the engine, which holds no references of its own to them.
  }

  bool Start();
  bool Run(const std::string& program, std::string& error);
  void ReadExternal();

  static CScriptEngine& Of(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("engine"));
    auto* engine = static_cast<CScriptEngine*>(duk_get_pointer(ctx, -1));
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

  HostRef* HostAt(duk_idx_t index) {
    auto found = hosts_.find(duk_get_heapptr(ctx_, index));
    return found == hosts_.end() ? nullptr : found->second.get();
  }
  HostRef* This() {
    duk_push_this(ctx_);
    HostRef* ref = HostAt(-1);
    duk_pop(ctx_);
    return ref;
  }
  ComRef* ComTarget(duk_idx_t index) {
    auto found = com_targets_.find(duk_get_heapptr(ctx_, index));
    return found == com_targets_.end() ? nullptr : found->second;
  }
  const MethodRef* CurrentMethod() {
    duk_push_current_function(ctx_);
    auto found = methods_.find(duk_get_heapptr(ctx_, -1));
    duk_pop(ctx_);
    return found == methods_.end() ? nullptr : &found->second;
  }
  // Makes the method function of member `dispid` of `object` (kept alive by the engine).
  void PushMethod(ComRef& object, const std::u16string& name, com::DISPID dispid);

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
  std::unordered_map<void*, std::unique_ptr<HostRef>> hosts_;  // by script object
  std::unordered_map<IHostObject*, void*> host_objects_;       // script object by page object
  std::unordered_map<void*, std::unique_ptr<ComRef>> coms_;    // by proxy
  std::unordered_map<void*, ComRef*> com_targets_;             // by proxy and by target
  std::unordered_map<void*, MethodRef> methods_;               // by function
};

// The entry of a native function: runs its body and throws the error the body left. An
// exception out of a body becomes a script Error that says what it was, so that the page (and
// the run's `error`) learns what happened.
template <duk_ret_t (*Body)(duk_context*, CScriptEngine&)>
duk_ret_t Native(duk_context* ctx) {
  duk_ret_t returned = kThrow;
  try {
    returned = Body(ctx, CScriptEngine::Of(ctx));
  } catch (const std::bad_alloc&) {
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", "out of memory in the script host");
  } catch (const std::exception& failure) {
    duk_push_error_object(ctx, DUK_ERR_ERROR, "the script host failed: %s", failure.what());
  } catch (...) {
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", "the script host failed: unknown exception");
  }
  if (returned == kThrow) return duk_throw(ctx);
  return returned;
}

// A TypeError for a member called on an object of another kind; returns kThrow.
duk_ret_t NotThisKind(duk_context* ctx);

// Puts one prototype per Model, at the kind's index, into the object on top of the stack
// (page_bindings.cpp).
void DefinePageObjectPrototypes(duk_context* ctx);

// `new ActiveXObject(progid)` (com_bridge.cpp).
duk_ret_t ActiveXObject(duk_context* ctx, CScriptEngine& engine);

}  // namespace scrivla::host::script
