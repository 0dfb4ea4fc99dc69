/*
 * Serves late-bound calls from a table of members: names are resolved to DISPIDs, and a DISPID
 * selects the callable to run. The constructor splits each member into its description and its
 * call, stored at the same index of two vectors, and Invoke relies on that pairing. A caller
 * typically passes a DISPID from GetIDsOfNames to Invoke, which converts the arguments, runs the
 * call and translates its outcome. The nested type information object reads the same description
 * and forwards both operations to the table.
 */
#include "platform/com/dispatch_interface.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>

#include "platform/com/com_bstr.h"

namespace scrivla::com {
namespace {

OLECHAR FoldCase(OLECHAR c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<OLECHAR>(c - 'A' + 'a') : c;
}

// Names are matched case-insensitively; names of members and parameters are ASCII, so folding
// ASCII letters is the whole rule.
bool SameName(LPCOLESTR wide, const std::string& name) {
  std::size_t i = 0;
  // The size check comes before `name[i]` is read, and the final comparison rejects a mere prefix:
  // "Ad" against "Add" stops at 2, not 3.
  for (; wide[i] != 0; ++i) {
    if (i == name.size()) return false;
    if (FoldCase(wide[i]) != FoldCase(static_cast<unsigned char>(name[i]))) return false;
  }
  return i == name.size();
}

// Widens each byte to one unit; the unsigned cast keeps a byte such as 0xE9 from being
// sign-extended to 0xFFE9. Empty text still gives a non-null BSTR, so null means only that memory
// ran out.
BSTR AllocText(const std::string& text) {
  BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (bstr == nullptr) return nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) bstr[i] = static_cast<unsigned char>(text[i]);
  return bstr;
}

std::string LowerAscii(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Does not return, so a constructor that finds a duplicate never produces a table.
[[noreturn]] void BrokenDescription(const std::string& interface_name, const std::string& what) {
  std::fprintf(stderr, "dispatch interface %s: %s\n", interface_name.c_str(), what.c_str());
  std::abort();
}

// Conversion failures of an argument that callers tell apart; the rest is a type mismatch.
HRESULT ArgumentFailure(HRESULT hr) {
  if (hr == DISP_E_OVERFLOW || hr == DISP_E_BADVARTYPE || hr == E_OUTOFMEMORY) return hr;
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

// The table's type information. It lives as long as the table (for the life of the library
// that holds it), so its count is only nominal.
class CDispatchInterface::CTypeInfo final : public ITypeInfo {
 public:
  explicit CTypeInfo(const CDispatchInterface& table) : table_(table) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
      *object = static_cast<ITypeInfo*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed values, because `type_info_` owns this object: Release must neither delete it nor report
  // 0.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT GetGuid(IID* iid) override {
    if (iid == nullptr) return E_POINTER;
    *iid = table_.description_.iid;
    return S_OK;
  }

  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc_string, DWORD* help_context,
                           BSTR* help_file) override {
    const InterfaceDescription& itf = table_.description_;
    const std::string* member_name = &itf.name;
    const std::string* help = &itf.help;
    if (memid != MEMBERID_NIL) {
      const MethodDescription* method = itf.FindMethod(memid);
      if (method == nullptr) return TYPE_E_ELEMENTNOTFOUND;
      member_name = &method->name;
      help = &method->help;
    }
    // Both strings stay in local owners until every allocation has succeeded. If the second fails,
    // the first is freed on return and no out-argument has been touched.
    CComBSTR out_name;
    CComBSTR out_help;
    if (name != nullptr) {
      out_name.Attach(AllocText(*member_name));
      if (!out_name) return E_OUTOFMEMORY;
    }
    if (doc_string != nullptr) {
      out_help.Attach(AllocText(*help));
      if (!out_help) return E_OUTOFMEMORY;
    }
    if (name != nullptr) *name = out_name.Detach();
    if (doc_string != nullptr) *doc_string = out_help.Detach();
    if (help_context != nullptr) *help_context = 0;
    if (help_file != nullptr) *help_file = nullptr;
    return S_OK;
  }

  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) override {
    if (names == nullptr || count == nullptr) return E_POINTER;
    *count = 0;
    const MethodDescription* method = table_.description_.FindMethod(memid);
    if (method == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    // Entry 0 is the member's name and its parameters follow. For two parameters and a `max` of 2,
    // the caller gets the member and the first parameter, with a count of 2.
    std::vector<const std::string*> all{&method->name};
    for (const ParamDescription& param : method->params) all.push_back(&param.name);
    UINT written = 0;
    for (; written < max && written < all.size(); ++written) {
      names[written] = AllocText(*all[written]);
      if (names[written] == nullptr) {
        // Undoes the strings made so far; `*count` is still 0, so the caller has nothing to free.
        for (UINT i = 0; i < written; ++i) SysFreeString(names[i]);
        return E_OUTOFMEMORY;
      }
    }
    *count = written;
    return S_OK;
  }

  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    // The table refuses any interface identifier but IID_NULL, so that is what gets passed on.
    return table_.GetIDsOfNames(IID_NULL, names, count, ids);
  }

  HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep_info, UINT* arg_err) override {
    return table_.Invoke(instance, memid, IID_NULL, flags, params, result, excep_info, arg_err);
  }

 private:
  const CDispatchInterface& table_;
};

CDispatchInterface::CDispatchInterface(std::string name, IID iid, std::string help,
                                       std::vector<Member> members) {
  description_.name = std::move(name);
  description_.iid = iid;
  description_.help = std::move(help);
  description_.dual = true;
  std::set<DISPID> dispids;
  std::set<std::string> names;
  for (Member& member : members) {
    if (!dispids.insert(member.description.dispid).second) {
      BrokenDescription(description_.name,
                        "DISPID " + std::to_string(member.description.dispid) + " is given twice");
    }
    // Compared in lower case because lookup ignores case: with both "Open" and "open", the later
    // one could never be found by name.
    if (!names.insert(LowerAscii(member.description.name)).second) {
      BrokenDescription(description_.name,
                        "the name " + member.description.name + " is given twice");
    }
    // Moved only after the checks above have read the description. Both vectors must grow
    // together, or Invoke would run another member's call.
    description_.methods.push_back(std::move(member.description));
    calls_.push_back(std::move(member.call));
  }
  // The type information keeps a reference to this table, so it depends on the table staying at
  // this address.
  type_info_ = std::make_unique<CTypeInfo>(*this);
}

// Defined here because destroying `type_info_` needs the complete CTypeInfo.
CDispatchInterface::~CDispatchInterface() = default;

HRESULT CDispatchInterface::GetTypeInfo(UINT index, ITypeInfo** info) const {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  type_info_->AddRef();
  *info = type_info_.get();
  return S_OK;
}

HRESULT CDispatchInterface::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                          DISPID* ids) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  // Set before the lookup, so ids that are never resolved hold DISPID_UNKNOWN even when the member
  // itself is not found.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const MethodDescription* method = nullptr;
  if (names[0] != nullptr) {
    for (const MethodDescription& candidate : description_.methods) {
      if (SameName(names[0], candidate.name)) {
        method = &candidate;
        break;
      }
    }
  }
  if (method == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = method->dispid;
  HRESULT hr = S_OK;
  // A parameter's id is its position: for Add(left, right), the name "right" gets 1. An unknown or
  // null name does not end the loop; later names are still resolved and only the final result
  // reports the miss.
  for (UINT i = 1; i < count; ++i) {
    for (std::size_t p = 0; names[i] != nullptr && p < method->params.size(); ++p) {
      if (SameName(names[i], method->params[p].name)) {
        ids[i] = static_cast<DISPID>(p);
        break;
      }
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT CDispatchInterface::Invoke(void* instance, DISPID member, REFIID riid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep_info,
                                   UINT* arg_err) const noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  std::size_t index = 0;
  while (index < description_.methods.size() && description_.methods[index].dispid != member) {
    ++index;
  }
  if (index == description_.methods.size()) return DISP_E_MEMBERNOTFOUND;
  // Tests one bit, so METHOD combined with PROPERTYGET (0x3) is accepted while PROPERTYGET alone
  // (0x2) is refused.
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr || instance == nullptr) return E_INVALIDARG;
  const MethodDescription& method = description_.methods[index];
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  const UINT count = method.ArgumentCount();
  // The count must match exactly; no omitted argument is filled in.
  if (params->cArgs != count) return DISP_E_BADPARAMCOUNT;
  if (count != 0 && params->rgvarg == nullptr) return E_INVALIDARG;

  // Declared outside the try block so that the clearing loop at the end also runs after a failed
  // conversion or an exception.
  std::vector<VARIANT> args;
  VARIANT retval;
  HRESULT hr = S_OK;
  try {
    args.resize(count);
    // Every element is made VT_EMPTY before the first conversion, since a failure can end the next
    // loop early and the final loop clears them all.
    for (VARIANT& arg : args) VariantInit(&arg);
    for (UINT i = 0; i < count && SUCCEEDED(hr); ++i) {
      // `rgvarg` is reversed: with three arguments, parameter 0 comes from `rgvarg[2]`. `*arg_err`
      // reports that same reversed index.
      const VARIANT* source = &params->rgvarg[count - 1 - i];
      const VARTYPE type = method.params[i].type;
      hr = type == VT_VARIANT ? VariantCopyInd(&args[i], source)
                              : VariantChangeType(&args[i], source, 0, type);
      if (FAILED(hr)) {
        hr = ArgumentFailure(hr);
        if (arg_err != nullptr) *arg_err = count - 1 - i;
      }
    }
    if (SUCCEEDED(hr)) {
      VariantInit(&retval);
      // An exception from the member becomes an HRESULT here and is then reported as
      // DISP_E_EXCEPTION like any other failure. The outer handler covers allocations outside the
      // call and returns E_OUTOFMEMORY directly.
      try {
        hr = calls_[index](instance, args.data(), &retval);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      } catch (...) {
        hr = E_UNEXPECTED;
      }
      if (FAILED(hr)) {
        // What a failing member left in its out-parameter is not handed on.
        VariantClear(&retval);
        // The structure is overwritten without freeing its strings, so it must own none on entry.
        // If a string cannot be allocated it stays null, and `scode` still carries the member's
        // code.
        if (excep_info != nullptr) {
          *excep_info = EXCEPINFO{};
          excep_info->scode = hr;
          excep_info->bstrSource = AllocText(description_.name);
          excep_info->bstrDescription = AllocText(HResultMessage(hr));
        }
        hr = DISP_E_EXCEPTION;
      } else {
        // Other success codes, such as S_FALSE, are reported as S_OK.
        hr = S_OK;
        // Plain assignment hands over whatever `retval` owns, so it must not be cleared as well;
        // without a `result` it has to be cleared here.
        if (result != nullptr) {
          *result = retval;
        } else {
          VariantClear(&retval);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  for (VARIANT& arg : args) VariantClear(&arg);
  return hr;
}

}  // namespace scrivla::com
