#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/export.h"
#include "platform/com/type_description.h"

namespace scrivla::com {

// The late-bound face of an interface: its description (names, DISPIDs, parameters in order
// with their types, help strings) and, per member, the function that calls it. It answers
// GetIDsOfNames (names in any case) and Invoke the way script engines call:
// - the member by DISPID (DISP_E_MEMBERNOTFOUND, also for a property get or put of a method);
// - exactly the member's arguments (DISP_E_BADPARAMCOUNT), positional only (DISP_E_NONAMEDARGS);
// - each argument, in rgvarg's reverse order, dereferenced and converted to its declared type
//   by VariantChangeType (a number as text, text as a number, ...): DISP_E_TYPEMISMATCH or
//   DISP_E_OVERFLOW with the argument's index in rgvarg in `*arg_err`;
// - the [out, retval] parameter becomes `*result`;
// - a failing HRESULT of the member becomes DISP_E_EXCEPTION with the code in EXCEPINFO's
//   `scode`, the interface's name as source and the code's text as description.
// Nothing thrown by a member leaves Invoke (bad_alloc is E_OUTOFMEMORY, anything else
// E_UNEXPECTED, both as DISP_E_EXCEPTION).
//
// Build one per interface, once, and keep it for the life of the library (a function-local
// static); it cannot be copied or moved, because the type information it hands out points
// back to it:
//   const CDispatchInterface& GreeterDispatch() {
//     static const CDispatchInterface table = CDispatchInterface::For<IGreeter>(
//         "IGreeter", IID_IGreeter, "Greeter Interface",
//         DispMethod<&IGreeter::Greet>(1, "Greet", "Say hello.", "bstrName", "pbstrGreeting"));
//     return table;
//   }
// Member signatures: HRESULT f(args...) with [in] arguments of type SHORT (VT_I2), LONG
// (VT_I4), DOUBLE (VT_R8), BSTR (VT_BSTR, borrowed for the call), IDispatch* (VT_DISPATCH,
// borrowed), IUnknown* (VT_UNKNOWN, borrowed) or VARIANT (VT_VARIANT, borrowed, never
// VT_BYREF), and optionally as the last one a pointer to one of those types, which is the
// [out, retval] parameter (the member hands over what it writes there).
class SCRIVLA_COM_API CDispatchInterface {
 public:
  using Call = std::function<HRESULT(void* instance, VARIANT* args, VARIANT* retval)>;
  struct Member {
    MethodDescription description;
    // `instance` is the interface pointer; `args` the [in] arguments in declaration order,
    // each of its declared type; `*retval` is empty and receives the [out, retval] value.
    Call call;
  };

  // Aborts with a message on a broken description (two members with one DISPID or one name):
  // that is a fault of the program, found by the first test that builds the table.
  CDispatchInterface(std::string name, IID iid, std::string help, std::vector<Member> members);
  CDispatchInterface(const CDispatchInterface&) = delete;
  CDispatchInterface& operator=(const CDispatchInterface&) = delete;
  ~CDispatchInterface();

  // The table of interface Itf from members made by DispMethod on Itf or one of its bases.
  template <typename Itf, typename... Members>
  static CDispatchInterface For(std::string name, IID iid, std::string help, Members&&... members);

  const InterfaceDescription& description() const { return description_; }

  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) const;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const;
  // `instance` is a pointer to the interface this table describes.
  HRESULT Invoke(void* instance, DISPID member, REFIID riid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excep_info, UINT* arg_err) const noexcept;

 private:
  class CTypeInfo;

  InterfaceDescription description_;
  std::vector<Call> calls_;  // parallel to description_.methods
  std::unique_ptr<CTypeInfo> type_info_;
};

namespace dispatch_detail {

template <typename T>
struct ArgType {
  static constexpr bool kIn = false;
  static constexpr bool kOut = false;
};
template <VARTYPE Vt, typename T>
struct InArg {
  static constexpr bool kIn = true;
  static constexpr bool kOut = false;
  static constexpr VARTYPE kType = Vt;
};
template <VARTYPE Vt>
struct OutArg {
  static constexpr bool kIn = false;
  static constexpr bool kOut = true;
  static constexpr VARTYPE kType = Vt;
};
template <>
struct ArgType<SHORT> : InArg<VT_I2, SHORT> {};
template <>
struct ArgType<LONG> : InArg<VT_I4, LONG> {};
template <>
struct ArgType<DOUBLE> : InArg<VT_R8, DOUBLE> {};
template <>
struct ArgType<BSTR> : InArg<VT_BSTR, BSTR> {};
template <>
struct ArgType<IDispatch*> : InArg<VT_DISPATCH, IDispatch*> {};
template <>
struct ArgType<IUnknown*> : InArg<VT_UNKNOWN, IUnknown*> {};
template <>
struct ArgType<VARIANT> : InArg<VT_VARIANT, VARIANT> {};
template <>
struct ArgType<SHORT*> : OutArg<VT_I2> {};
template <>
struct ArgType<LONG*> : OutArg<VT_I4> {};
template <>
struct ArgType<DOUBLE*> : OutArg<VT_R8> {};
template <>
struct ArgType<BSTR*> : OutArg<VT_BSTR> {};
template <>
struct ArgType<IDispatch**> : OutArg<VT_DISPATCH> {};
template <>
struct ArgType<IUnknown**> : OutArg<VT_UNKNOWN> {};
template <>
struct ArgType<VARIANT*> : OutArg<VT_VARIANT> {};

template <typename T>
T InValue(VARIANT& v) {
  if constexpr (std::is_same_v<T, SHORT>)
    return v.iVal;
  else if constexpr (std::is_same_v<T, LONG>)
    return v.lVal;
  else if constexpr (std::is_same_v<T, DOUBLE>)
    return v.dblVal;
  else if constexpr (std::is_same_v<T, BSTR>)
    return v.bstrVal;
  else if constexpr (std::is_same_v<T, IDispatch*>)
    return v.pdispVal;
  else if constexpr (std::is_same_v<T, IUnknown*>)
    return v.punkVal;
  else
    return v;
}

// The slot of the [out, retval] value inside `retval`, typed and zeroed.
template <typename P>
P OutSlot(VARIANT& retval) {
  VariantInit(&retval);
  if constexpr (std::is_same_v<P, VARIANT*>) {
    return &retval;
  } else {
    retval.vt = ArgType<P>::kType;
    if constexpr (std::is_same_v<P, SHORT*>)
      return &retval.iVal;
    else if constexpr (std::is_same_v<P, LONG*>)
      return &retval.lVal;
    else if constexpr (std::is_same_v<P, DOUBLE*>)
      return &retval.dblVal;
    else if constexpr (std::is_same_v<P, BSTR*>)
      return &retval.bstrVal;
    else if constexpr (std::is_same_v<P, IDispatch**>)
      return &retval.pdispVal;
    else
      return &retval.punkVal;
  }
}

template <typename T>
struct MethodTraits;
template <typename C, typename... A>
struct MethodTraits<HRESULT (C::*)(A...)> {
  using Class = C;
  static constexpr std::size_t kArity = sizeof...(A);
  using Args = std::tuple<A...>;
};

template <typename Tuple, std::size_t... I>
constexpr bool ArgumentsAreValid(std::index_sequence<I...>) {
  constexpr std::size_t n = sizeof...(I);
  return ((ArgType<std::tuple_element_t<I, Tuple>>::kIn ||
           (ArgType<std::tuple_element_t<I, Tuple>>::kOut && I + 1 == n)) &&
          ...);
}

template <auto Method, typename C, typename Tuple, std::size_t... I>
HRESULT CallMember(C* self, VARIANT* args, VARIANT* retval, std::index_sequence<I...>) {
  [[maybe_unused]] auto argument =
      [&]<std::size_t K>(std::integral_constant<std::size_t, K>) -> decltype(auto) {
    using A = std::tuple_element_t<K, Tuple>;
    if constexpr (ArgType<A>::kOut) {
      return OutSlot<A>(*retval);
    } else {
      return InValue<A>(args[K]);
    }
  };
  return (self->*Method)(argument(std::integral_constant<std::size_t, I>{})...);
}

}  // namespace dispatch_detail

// One member of a dispatch interface, typed by the class that declares it.
template <typename C>
struct DispatchMethod {
  MethodDescription description;
  HRESULT (*call)(C* self, VARIANT* args, VARIANT* retval);
};

// A member from its method: the parameter types come from the signature (see
// CDispatchInterface), the names from `param_names`, one per parameter.
// (clang-tidy 14 misses the moves below inside this template.)
template <auto Method, typename... Names>
// NOLINTNEXTLINE(performance-unnecessary-value-param)
auto DispMethod(DISPID dispid, std::string name, std::string help, Names... param_names) {
  using Traits = dispatch_detail::MethodTraits<decltype(Method)>;
  using C = typename Traits::Class;
  using Args = typename Traits::Args;
  using Indices = std::make_index_sequence<Traits::kArity>;
  static_assert(sizeof...(Names) == Traits::kArity, "give one name per parameter");
  static_assert(dispatch_detail::ArgumentsAreValid<Args>(Indices{}),
                "parameters are SHORT, LONG, DOUBLE, BSTR, IDispatch*, IUnknown* or VARIANT, "
                "and only the last may be a pointer to one of them ([out, retval])");
  DispatchMethod<C> method;
  method.description.name = std::move(name);
  method.description.dispid = dispid;
  method.description.help = std::move(help);
  const char* names[] = {static_cast<const char*>(param_names)..., nullptr};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (method.description.params.push_back(
         ParamDescription{names[I], dispatch_detail::ArgType<std::tuple_element_t<I, Args>>::kType,
                          dispatch_detail::ArgType<std::tuple_element_t<I, Args>>::kOut
                              ? static_cast<USHORT>(PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)
                              : PARAMFLAG_FIN}),
     ...);
  }
  (Indices{});
  method.call = [](C* self, VARIANT* args, VARIANT* retval) {
    return dispatch_detail::CallMember<Method, C, Args>(self, args, retval, Indices{});
  };
  return method;
}

template <typename Itf, typename... Members>
CDispatchInterface CDispatchInterface::For(std::string name, IID iid, std::string help,
                                           Members&&... members) {
  std::vector<Member> table;
  auto add = [&]<typename C>(DispatchMethod<C> method) {
    static_assert(std::is_base_of_v<C, Itf>, "a member must belong to the interface");
    auto call = method.call;
    table.push_back(Member{std::move(method.description),
                           [call](void* instance, VARIANT* args, VARIANT* retval) {
                             return call(static_cast<Itf*>(instance), args, retval);
                           }});
  };
  (add(std::forward<Members>(members)), ...);
  return CDispatchInterface(std::move(name), iid, std::move(help), std::move(table));
}

// IDispatch for interface Itf, answered by the table that `Table` returns. Combine it with
// CComObjectImpl: class CGreeter : public CComObjectImpl<CDispatchImpl<IGreeter, GreeterDispatch>>.
template <typename Itf, const CDispatchInterface& (*Table)()>
class CDispatchImpl : public Itf {
 public:
  using Interface = Itf;

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    return Table().GetTypeInfo(index, info);
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return Table().GetIDsOfNames(riid, names, count, ids);
  }
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep_info, UINT* arg_err) override {
    return Table().Invoke(static_cast<Itf*>(this), member, riid, flags, params, result, excep_info,
                          arg_err);
  }

 protected:
  ~CDispatchImpl() = default;
};

}  // namespace scrivla::com
