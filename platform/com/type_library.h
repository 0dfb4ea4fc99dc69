#pragma once

#include <string>
#include <string_view>

#include "platform/com/export.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/type_description.h"

namespace scrivla::com {

// Registration of a type library in the classes root, with the keys the original platform's
// registration writes (versions and locale in hexadecimal, "win64" for this 64-bit build):
//   TypeLib\{libid}\<major>.<minor>               default: the help string (else the name)
//   TypeLib\{libid}\<major>.<minor>\FLAGS         "0"
//   TypeLib\{libid}\<major>.<minor>\HELPDIR       the folder of the library file
//   TypeLib\{libid}\<major>.<minor>\<lcid>\win64  the library file's path
//   Interface\{iid}                               default: the interface's name, for each
//     \ProxyStubClsid, \ProxyStubClsid32          dual interface: the automation marshaler
//     \TypeLib                                    "{libid}", and "Version" = "<major>.<minor>"
// TYPE_E_REGISTRYACCESS when a key cannot be written.
SCRIVLA_COM_API HRESULT RegisterTypeLib(const TypeLibraryDescription& library,
                                        std::string_view path);
// Removes the version's key (and the library's key when no version is left) and the keys of
// the library's interfaces that name this library. TYPE_E_LIBNOTREGISTERED when the version
// was not registered (the interface keys are removed all the same); TYPE_E_REGISTRYACCESS when
// a key cannot be deleted.
SCRIVLA_COM_API HRESULT UnRegisterTypeLib(const TypeLibraryDescription& library);
// The registered file of a library version; TYPE_E_LIBNOTREGISTERED when there is none.
SCRIVLA_COM_API HRESULT QueryPathOfRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid,
                                              std::string* path);

// The automation marshaler's class, named by dual interfaces.
inline constexpr CLSID CLSID_PSOAInterface = MakeGuid("{00020424-0000-0000-C000-000000000046}");

}  // namespace scrivla::com
