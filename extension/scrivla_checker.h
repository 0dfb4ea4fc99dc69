#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_interface.h"
#include "platform/com/guid.h"
#include "platform/com/type_description.h"

namespace scrivla::extension {

using com::BSTR;
using com::HRESULT;
using com::IDispatch;
using com::LONG;

// The identifiers of the component, as its type library and its registration name them.
inline constexpr com::GUID LIBID_SCRIVLALib =
    com::MakeGuid("{8A965700-DE2D-4478-8F59-E0CA6EE15CCC}");
inline constexpr com::CLSID CLSID_ScrivlaExtension =
    com::MakeGuid("{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}");
inline constexpr com::IID IID_IScrivlaChecker =
    com::MakeGuid("{F86A261C-4D3A-44D0-99D6-30462C657080}");
inline constexpr char kProgID[] = "Scrivla.ScrivlaExtension.1";
inline constexpr char kVersionIndependentProgID[] = "Scrivla.ScrivlaExtension";

// The browser's extension entries that the registration writes (toolbar button and Tools
// entry; Tools entry of the options) and the browser's script-extension handler they name.
inline constexpr char kCheckButtonExtension[] = "{0E17D5B7-9F5D-4fee-9DF6-CA6EE38B68A8}";
inline constexpr char kOptionsMenuExtension[] = "{1606D6F9-9D3B-4aea-A025-ED5B2FD488E7}";
inline constexpr char kScriptExtensionHandler[] = "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}";

// The member ids of IScrivlaChecker.
inline constexpr com::DISPID DISPID_ShowOptions = 1;
inline constexpr com::DISPID DISPID_CheckAllLinkedDocuments = 2;
inline constexpr com::DISPID DISPID_CheckDocumentNode = 3;
inline constexpr com::DISPID DISPID_CheckAllLinkedDocuments2 = 4;
inline constexpr com::DISPID DISPID_CheckDocumentNode2 = 5;
inline constexpr com::DISPID DISPID_LookupMeaning = 6;
inline constexpr com::DISPID DISPID_Lookup = 7;

// The scriptable interface of CScrivlaExtension: dual, automation-compatible, derived from
// IDispatch, its members in this order after IDispatch's. The first argument of every member
// is an object of the page the user works in: a window, a document or an element, as the
// host hands them out (document/object_model/html_object_model.h). Every member returns S_OK also
// when the user cancelled (the cancel shows in *bResult); E_FAIL when the session cannot start;
// E_POINTER for a missing bResult.
class IScrivlaChecker : public IDispatch {
 public:
  static constexpr const com::IID& kIid = IID_IScrivlaChecker;
  using Base = IDispatch;

  // 1: opens the options sheet. The window is not used.
  virtual HRESULT ShowOptions(IDispatch* pWindow) = 0;
  // 2: CheckAllLinkedDocuments2 with bSilent 0, its result dropped.
  virtual HRESULT CheckAllLinkedDocuments(IDispatch* pDisp) = 0;
  // 3: CheckDocumentNode2 with bSilent 0, its result dropped.
  virtual HRESULT CheckDocumentNode(IDispatch* pDisp) = 0;
  // 4: checks the whole page and its frames, the selection in a field first. *bResult is 1
  // when the check ran to its end, 0 when the user cancelled or declined to go on.
  virtual HRESULT CheckAllLinkedDocuments2(IDispatch* pDisp, LONG bSilent, LONG* bResult) = 0;
  // 5: checks one element, the selection within it first; *bResult as above.
  virtual HRESULT CheckDocumentNode2(IDispatch* pDisp, LONG bSilent, LONG* bResult) = 0;
  // 6: opens the lookup page of the dictionary chosen for Look up Meaning, for the text.
  virtual HRESULT LookupMeaning(IDispatch* pDisp, BSTR bStrText) = 0;
  // 7: the same for the named online dictionary ("%20" in the name stands for a space).
  virtual HRESULT Lookup(IDispatch* pDisp, BSTR bStrSelectedService, BSTR bStrText) = 0;

 protected:
  ~IScrivlaChecker() = default;
};

// The late-bound face of IScrivlaChecker (names, DISPIDs, parameters, help strings), built
// once for the life of the library.
const com::CDispatchInterface& ScrivlaCheckerDispatch();

// The type library SCRIVLALib 1.0 (locale 0x409): the class ScrivlaExtension and the
// interface IScrivlaChecker. What RegisterTypeLib writes and GetTypeInfo answers from.
const com::TypeLibraryDescription& ScrivlaTypeLibrary();

}  // namespace scrivla::extension
