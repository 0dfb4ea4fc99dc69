/*
 * Flattens a page's tree of documents into one labelled list. Of starts Add at the top document;
 * Add appends the document it is given, then recurses into each frame, while an editing control's
 * document is appended without a search inside it.
 */
#include "app/page_documents.h"

#include "document/host/host_element.h"

namespace scrivla::app {
namespace {

void Add(const std::shared_ptr<document::IHostDocument>& document, const std::string& label,
         const std::string& number, int depth, std::vector<CPageDocuments::Entry>& entries) {
  // Bounds the recursion at 65 levels; a frame without a document still uses up its number.
  if (!document || depth > 64) return;
  entries.push_back({label, document});
  const auto objects = document->EnumObjects(document::kEnumEmbeddings);
  if (!objects) return;
  int frames = 0;
  int editors = 0;
  // Labels build on the page's own, not the parent's: "p frame 1.2". A copy, since the recursion
  // grows entries.
  const std::string base = entries.front().label;
  for (const auto& object : *objects) {
    if (auto browser = object->QueryBrowser()) {
      const std::string mine = (number.empty() ? "" : number + ".") + std::to_string(++frames);
      Add(browser->get_Document(), std::string(base).append(" frame ").append(mine), mine,
          depth + 1, entries);
    } else if (auto element = object->QueryObjectElement()) {
      auto scripting = element->get_object();
      auto control = scripting ? scripting->QueryEditControl() : nullptr;
      if (auto edited = control ? control->get_DOM() : nullptr) {
        const std::string mine = (number.empty() ? "" : number + ".") + std::to_string(++editors);
        entries.push_back({std::string(base).append(" editor ").append(mine), edited});
      }
    }
  }
}

}  // namespace

std::vector<CPageDocuments::Entry> CPageDocuments::Of(
    const std::shared_ptr<document::IHostDocument>& top, const std::string& page_label) {
  std::vector<Entry> entries;
  Add(top, page_label, "", 0, entries);
  return entries;
}

}  // namespace scrivla::app
