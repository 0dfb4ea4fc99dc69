#pragma once

// A browser window that records what it is asked to open: the lookups' contract with the host
// is one call of `open` with the URL, the target, the features and no history replacement.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/host/host_document.h"

namespace scrivla::testing {

class FakeHostWindow final : public document::IHostWindow {
 public:
  struct OpenCall {
    std::u16string url;
    std::u16string name;
    std::u16string features;
    bool replace;
  };

  std::vector<OpenCall> opened;
  // When set, `open` fails (answers null) after recording the call.
  bool open_fails = false;

  std::shared_ptr<document::IHostWindow> QueryWindow() override {
    return Self<document::IHostWindow>();
  }
  std::shared_ptr<document::IHostDocument> get_document() override { return nullptr; }
  std::shared_ptr<document::IHostWindow> open(std::u16string_view url, std::u16string_view name,
                                              std::u16string_view features, bool replace) override {
    opened.push_back(
        {std::u16string(url), std::u16string(name), std::u16string(features), replace});
    if (open_fails) return nullptr;
    return std::make_shared<FakeHostWindow>();
  }
};

}  // namespace scrivla::testing
