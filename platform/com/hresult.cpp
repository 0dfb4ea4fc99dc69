#include "platform/com/hresult.h"

#include <cstdio>

namespace scrivla::com {

std::string HResultMessage(HRESULT hr) {
  switch (hr) {
    case S_OK: return "Success";
    case S_FALSE: return "Incorrect function.";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_ABORT: return "Operation aborted";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case CLASS_E_NOAGGREGATION:
      return "Class does not support aggregation (or class object is remote)";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    case REGDB_E_READREGDB: return "Could not read key from registry";
    case REGDB_E_WRITEREGDB: return "Could not write key to registry";
    case REGDB_E_KEYMISSING: return "Could not find the key in the registry";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case SELFREG_E_TYPELIB: return "Failed to register/unregister type library";
    case SELFREG_E_CLASS: return "Failed to register/unregister class";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case CO_E_DLLNOTFOUND: return "DLL for class not found";
    case CO_E_ERRORINDLL: return "Error in the DLL";
    case DISP_E_UNKNOWNINTERFACE: return "Unknown interface.";
    case DISP_E_MEMBERNOTFOUND: return "Member not found.";
    case DISP_E_PARAMNOTFOUND: return "Parameter not found.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_NONAMEDARGS: return "No named arguments.";
    case DISP_E_BADVARTYPE: return "Bad variable type.";
    case DISP_E_EXCEPTION: return "Exception occurred.";
    case DISP_E_OVERFLOW: return "Out of present range.";
    case DISP_E_BADINDEX: return "Invalid index.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional.";
    case TYPE_E_REGISTRYACCESS: return "Error accessing the OLE registry.";
    case TYPE_E_LIBNOTREGISTERED: return "Library not registered.";
    case TYPE_E_ELEMENTNOTFOUND: return "Element not found.";
    case TYPE_E_CANTLOADLIBRARY: return "Error loading type library/DLL.";
    default: break;
  }
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32 && FAILED(hr)) {
    switch (HRESULT_CODE(hr)) {
      case ERROR_OUTOFMEMORY:
        return "Not enough memory resources are available to complete this operation.";
      case ERROR_DLL_INIT_FAILED:
        return "A dynamic link library (DLL) initialization routine failed.";
      default: break;
    }
    const platform::Status status = HRESULT_CODE(hr);
    std::string text = platform::FormatSystemMessage(status);
    // The platform layer's generic text for numbers it does not know names the status, not
    // the result code; name the result code instead.
    if (text.rfind("Unknown error", 0) != 0) return text;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%08X", static_cast<unsigned>(hr));
  return std::string("Unknown error (0x") + number + ").";
}

}  // namespace scrivla::com
