#pragma once

#include <memory>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "host/embedded/page_model.h"

namespace scrivla::host {

// The host objects of an embedded page. Each holds the page model, so the page lives while
// any of them is held; asking twice for the same document, window or element gives the same
// object while it is held.
std::shared_ptr<document::IHostDocument> DocumentObject(const std::shared_ptr<CPageModel>& page,
                                                        DocumentData* document);
std::shared_ptr<document::IHostWindow> WindowObject(const std::shared_ptr<CPageModel>& page,
                                                    DocumentData* document);
std::shared_ptr<document::IHostElement> ElementObject(const std::shared_ptr<CPageModel>& page,
                                                      ElementData* element);
std::shared_ptr<document::IHostBrowser> TopBrowserObject(const std::shared_ptr<CPageModel>& page);

// The element data behind a host element of an embedded page, or null for any other object.
ElementData* ElementDataOf(document::IHostElement& element);
// The document data behind a host document of an embedded page, or null.
DocumentData* DocumentDataOf(document::IHostDocument& document);
// The story and the start of a text range of an embedded page; false for any other range.
bool RangeStartOf(document::IHostTextRange& range, CTextStory*& story, std::size_t& start);

}  // namespace scrivla::host
