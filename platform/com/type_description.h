#pragma once

#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

namespace scrivla::com {

// What a type library declares, as plain data: the library, its classes and its interfaces
// with their members. Names and help strings are ASCII.

// Parameter flags (the PARAMFLAG_ values).
inline constexpr USHORT PARAMFLAG_NONE = 0x0;
inline constexpr USHORT PARAMFLAG_FIN = 0x1;
inline constexpr USHORT PARAMFLAG_FOUT = 0x2;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x8;

struct ParamDescription {
  std::string name;
  // The value's type: VT_I4 for both a LONG [in] and a LONG* [out, retval].
  VARTYPE type = VT_EMPTY;
  USHORT flags = PARAMFLAG_FIN;

  bool IsRetval() const { return (flags & PARAMFLAG_FRETVAL) != 0; }
};

struct MethodDescription {
  std::string name;
  DISPID dispid = DISPID_UNKNOWN;
  // In declaration order; an [out, retval] parameter can only be the last one.
  std::vector<ParamDescription> params;
  VARTYPE return_type = VT_HRESULT;
  std::string help;

  // The arguments a late-bound caller passes: every parameter but the [out, retval] one.
  UINT ArgumentCount() const {
    return static_cast<UINT>(params.size()) -
           ((!params.empty() && params.back().IsRetval()) ? 1 : 0);
  }
  const ParamDescription* Retval() const {
    return (!params.empty() && params.back().IsRetval()) ? &params.back() : nullptr;
  }
};

struct InterfaceDescription {
  std::string name;
  IID iid{};
  std::string help;
  // Dual and automation-compatible, derived from IDispatch.
  bool dual = true;
  std::vector<MethodDescription> methods;

  const MethodDescription* FindMethod(DISPID dispid) const {
    for (const MethodDescription& method : methods) {
      if (method.dispid == dispid) return &method;
    }
    return nullptr;
  }
};

struct ClassDescription {
  std::string name;
  CLSID clsid{};
  std::string help;
  IID default_interface{};
  bool creatable = true;
};

struct TypeLibraryDescription {
  std::string name;
  GUID libid{};
  WORD major_version = 1;
  WORD minor_version = 0;
  LCID lcid = LOCALE_NEUTRAL;
  std::string help;
  std::vector<ClassDescription> classes;
  std::vector<InterfaceDescription> interfaces;
};

}  // namespace scrivla::com
