/*
 * Lets page scripts create components and call them, converting values both ways. ActiveXObject
 * creates the object and PushCom wraps it in a proxy; reading a member runs ComGet, which finds or
 * makes a function through PushMethod, and calling that function runs ComCall. ComCall converts
 * the arguments with ToVariant and the result with PushVariant, which may wrap another component
 * in turn. The engine's maps tie script heap pointers to the native records, so an object must be
 * registered there before a script can use it.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "document/object_model/html_object_model.h"
#include "host/script/script_engine.h"
#include "host/script/script_text.h"
#include "platform/com/activation.h"
#include "platform/com/com_bstr.h"
#include "platform/text.h"

// Components in the scripts: ActiveXObject by program identifier, a component's object as a
// proxy whose members are its methods called late-bound (GetIDsOfNames, Invoke), and the values
// that cross between the two, page objects as dispatch objects (html_object_model.h).

namespace scrivla::host::script {

using com::HRESULT;

namespace {

// Runs for each component method; which one is meant comes from the MethodRef that PushMethod
// stored for the function being called.
duk_ret_t ComCall(duk_context* ctx, CScriptEngine& engine) {
  const MethodRef* method = engine.CurrentMethod();
  if (method == nullptr) return NotThisKind(ctx);
  const duk_idx_t count = duk_get_top(ctx);
  std::vector<CComVariant> arguments(static_cast<std::size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) {
    if (!engine.ToVariant(i, arguments[static_cast<std::size_t>(i)])) {
      duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "argument %d cannot be passed to a component",
                            static_cast<int>(i) + 1);
      // The error is left on top of the stack and kThrow returned, so the locals here are
      // destroyed in the normal way.
      return kThrow;
    }
  }
  // The arguments go in reverse order; the copies lend what `arguments` owns.
  std::vector<com::VARIANT> reversed(arguments.size());
  // Invoke expects the last argument first: f(a, b, c) is passed as {c, b, a}. The entries are
  // plain copies, so `arguments` must outlive the call and remains the one to free them.
  for (std::size_t i = 0; i < arguments.size(); ++i)
    reversed[arguments.size() - 1 - i] = arguments[i].get();
  com::DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = static_cast<com::UINT>(reversed.size());
  CComVariant result;
  com::EXCEPINFO info;
  com::UINT argument_error = 0;
  const HRESULT hr = method->object->dispatch->Invoke(
      method->dispid, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params,
      result.put(), &info, &argument_error);
  if (com::FAILED(hr)) {
    // DISP_E_EXCEPTION means the component filled `info` itself, so its description and code say
    // more than the HRESULT. Both are read before ClearExcepInfo runs.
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
duk_ret_t ComGet(duk_context* ctx, CScriptEngine& engine) {
  ComRef* object = engine.ComTarget(0);
  // Duktape reports symbols as strings too, so they are excluded and go to the ordinary lookup.
  if (object != nullptr && duk_is_string(ctx, 1) && !duk_is_symbol(ctx, 1)) {
    std::u16string name = TextAt(ctx, 1);
    // A name that was resolved before returns the same function object, without asking the
    // component again.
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
  // Names the component does not know are looked up on the target, a plain object, so inherited
  // members such as toString still work and others give undefined.
  duk_dup(ctx, 1);
  duk_get_prop(ctx, 0);
  return 1;
}

}  // namespace

duk_ret_t ActiveXObject(duk_context* ctx, CScriptEngine& engine) {
  const std::string progid = Utf8At(ctx, 0);
  // Recorded before the attempt, so identifiers that fail to create are listed as well.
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

void CScriptEngine::PushCom(CComPtr<com::IDispatch> object) {
  if (!object) {
    duk_push_null(ctx_);
    return;
  }
  duk_push_object(ctx_);  // the target
  // duk_get_heapptr does not keep the object alive; the pointer is usable as a map key only while
  // the object stays reachable.
  void* target = duk_get_heapptr(ctx_, -1);
  duk_push_object(ctx_);  // the handler
  // Three parameters, because a `get` trap is called with the target, the key and the receiver.
  duk_push_c_function(ctx_, &Native<ComGet>, 3);
  duk_put_prop_string(ctx_, -2, "get");
  duk_push_proxy(ctx_, 0);
  void* proxy = duk_get_heapptr(ctx_, -1);
  Keep();
  auto ref = std::make_unique<ComRef>();
  ref->dispatch = std::move(object);
  // The trap is handed the target while scripts hold the proxy, so both pointers lead to the same
  // ComRef.
  com_targets_[target] = ref.get();
  com_targets_[proxy] = ref.get();
  // Ownership sits here alone; the other map and each MethodRef hold raw pointers, which stay good
  // because the ComRef is allocated separately and does not move with the map.
  coms_[proxy] = std::move(ref);
}

void CScriptEngine::PushMethod(ComRef& object, const std::u16string& name, com::DISPID dispid) {
  duk_push_c_function(ctx_, &Native<ComCall>, DUK_VARARGS);
  void* function = duk_get_heapptr(ctx_, -1);
  Keep();
  // The MethodRef points at the ComRef, not at a copy, so the component's record must outlive the
  // function.
  methods_[function] = MethodRef{&object, dispid};
  object.members[name] = function;
}

void CScriptEngine::PushVariant(const com::VARIANT& value) {
  // VariantCopyInd follows a by-reference value to what it refers to, so the switch sees just
  // plain types. The copy is released on return.
  CComVariant plain;
  if (com::FAILED(com::VariantCopyInd(plain.put(), &value))) {
    duk_push_undefined(ctx_);
    return;
  }
  const com::VARIANT& v = plain.get();
  switch (v.vt) {
    case com::VT_NULL: duk_push_null(ctx_); break;
    case com::VT_I2: duk_push_int(ctx_, v.iVal); break;
    case com::VT_I4: duk_push_int(ctx_, v.lVal); break;
    case com::VT_R8: duk_push_number(ctx_, v.dblVal); break;
    case com::VT_BOOL: duk_push_boolean(ctx_, v.boolVal != com::VARIANT_FALSE); break;
    case com::VT_BSTR: PushText(ctx_, com::BstrView(v.bstrVal)); break;
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: {
      com::IUnknown* unknown = v.vt == com::VT_DISPATCH ? v.pdispVal : v.punkVal;
      if (unknown == nullptr) {
        // Page objects are recognised before the dispatch query, so one that a component hands
        // back is pushed as a page object again and not wrapped as a component.
        duk_push_null(ctx_);
      } else if (std::shared_ptr<IHostObject> page_object = HostObjectOf(unknown)) {
        PushHost(std::move(page_object));
      } else {
        CComPtr<com::IDispatch> dispatch;
        // If the object has no IDispatch the pointer stays null and PushCom pushes null.
        unknown->QueryInterface(com::IID_IDispatch, dispatch.put_void());
        PushCom(std::move(dispatch));
      }
      break;
    }
    // Types without a case, VT_EMPTY among them, reach the script as undefined.
    default: duk_push_undefined(ctx_);
  }
}

// Returns false for a value with no component form; ComCall turns that into a TypeError naming the
// argument.
bool CScriptEngine::ToVariant(duk_idx_t index, CComVariant& out) {
  switch (duk_get_type(ctx_, index)) {
    case DUK_TYPE_UNDEFINED:
    case DUK_TYPE_NONE: out = CComVariant(); return true;
    case DUK_TYPE_NULL: {
      out = CComVariant();
      out.put()->vt = com::VT_NULL;
      return true;
    }
    case DUK_TYPE_BOOLEAN: out = CComVariant(duk_get_boolean(ctx_, index) != 0); return true;
    case DUK_TYPE_NUMBER: {
      const double number = duk_get_number(ctx_, index);
      // Whole numbers in the range of LONG go as integers, others as doubles: 3 is sent as a LONG,
      // 2.5 and 3000000000 as doubles. NaN fails the first test and infinity the range test, so
      // the cast is not reached with either.
      if (std::trunc(number) == number && number >= std::numeric_limits<com::LONG>::min() &&
          number <= std::numeric_limits<com::LONG>::max()) {
        out = CComVariant(static_cast<com::LONG>(number));
      } else {
        out = CComVariant(number);
      }
      return true;
    }
    case DUK_TYPE_STRING: out = CComVariant(std::u16string_view(TextAt(ctx_, index))); return true;
    case DUK_TYPE_OBJECT: {
      if (HostRef* host = HostAt(index)) {
        // The wrapper is made on first use and kept in the HostRef, so passing the same page
        // object again reuses it.
        if (!host->dispatch) host->dispatch = WrapHostObject(host->object);
        out = CComVariant(host->dispatch.get());
        return static_cast<bool>(host->dispatch);
      }
      if (ComRef* object = ComTarget(index)) {
        out = CComVariant(object->dispatch.get());
        return true;
      }
      // Plain script objects, arrays and functions end here.
      return false;
    }
    default: return false;
  }
}

}  // namespace scrivla::host::script
