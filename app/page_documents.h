#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/host/host_document.h"

namespace scrivla::app {

// Every document of a page, in the order a check meets them in the page tree: the top
// document, then depth first each frame's document ("frame 1", "frame 1.2") and each editing
// control's document ("editor 1"), each named after the page for messages.
class CPageDocuments {
 public:
  struct Entry {
    std::string label;
    std::shared_ptr<document::IHostDocument> document;
  };

  static std::vector<Entry> Of(const std::shared_ptr<document::IHostDocument>& top,
                               const std::string& page_label);
};

}  // namespace scrivla::app
