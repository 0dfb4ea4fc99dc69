/*
 * Describes the component's scriptable interface to late-bound callers and to its type library.
 * The type library takes its interface part from the dispatch table, so names, ids and parameters
 * are listed in one place. Both objects are function-local statics: they are built on first use,
 * also when threads race for it, and callers get references to the same instance.
 */
#include "extension/scrivla_checker.h"

namespace scrivla::extension {

const com::CDispatchInterface& ScrivlaCheckerDispatch() {
  using com::DispMethod;
  // An entry ties a member function to its DISPID, name, help string and parameter names. The
  // names follow the member's own argument order, an output such as bResult included, so changing
  // a signature in IScrivlaChecker means changing its entry here.
  static const com::CDispatchInterface table = com::CDispatchInterface::For<IScrivlaChecker>(
      "IScrivlaChecker", IID_IScrivlaChecker, "ScrivlaChecker Interface",
      DispMethod<&IScrivlaChecker::ShowOptions>(DISPID_ShowOptions, "ShowOptions",
                                                "Show Scrivla's options.", "pWindow"),
      DispMethod<&IScrivlaChecker::CheckAllLinkedDocuments>(
          DISPID_CheckAllLinkedDocuments, "CheckAllLinkedDocuments",
          "Check spelling of the all linked documents (Text input fields only).", "pDisp"),
      DispMethod<&IScrivlaChecker::CheckDocumentNode>(
          DISPID_CheckDocumentNode, "CheckDocumentNode",
          "Check spelling of the a single document node (Text input fields only).", "pDisp"),
      DispMethod<&IScrivlaChecker::CheckAllLinkedDocuments2>(
          DISPID_CheckAllLinkedDocuments2, "CheckAllLinkedDocuments2",
          "Check spelling of the all linked documents (Text input fields only).", "pDisp",
          "bSilent", "bResult"),
      DispMethod<&IScrivlaChecker::CheckDocumentNode2>(
          DISPID_CheckDocumentNode2, "CheckDocumentNode2",
          "Check spelling of the a single document node (Text input fields only).", "pDisp",
          "bSilent", "bResult"),
      DispMethod<&IScrivlaChecker::LookupMeaning>(DISPID_LookupMeaning, "LookupMeaning",
                                                  "Look up meaning of the selected word.", "pDisp",
                                                  "bStrText"),
      DispMethod<&IScrivlaChecker::Lookup>(
          DISPID_Lookup, "Lookup", "Look up the selected word using the selected online service.",
          "pDisp", "bStrSelectedService", "bStrText"));
  return table;
}

const com::TypeLibraryDescription& ScrivlaTypeLibrary() {
  // A lambda run on the spot lets the description be filled step by step and still end up const.
  static const com::TypeLibraryDescription library = [] {
    com::TypeLibraryDescription description;
    description.name = "SCRIVLALib";
    description.libid = LIBID_SCRIVLALib;
    description.major_version = 1;
    description.minor_version = 0;
    description.lcid = 0x409;
    description.help = "Scrivla 1.0 Type Library";
    description.classes.push_back(com::ClassDescription{"ScrivlaExtension", CLSID_ScrivlaExtension,
                                                        "ScrivlaExtension Class",
                                                        IID_IScrivlaChecker, true});
    // This call builds the dispatch table if nobody has asked for it yet.
    description.interfaces.push_back(ScrivlaCheckerDispatch().description());
    return description;
  }();
  return library;
}

}  // namespace scrivla::extension
