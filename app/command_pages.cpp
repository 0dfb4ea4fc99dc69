#include "app/command_pages.h"

#include "resources/resource_loader.h"

namespace scrivla::app {

std::string_view CheckPage() {
  // The toolbar's own page, so that the command keeps a page's own "btnSpell" by exactly the
  // toolbar's rule.
  return resources::LoadHtml("SPELLCHECK.HTM").value_or(std::string_view());
}

}  // namespace scrivla::app
