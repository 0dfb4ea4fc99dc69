#include "app/command_pages.h"

namespace scrivla::app {

std::string_view CheckPage() {
  static constexpr char kPage[] = R"(<html>
<head><title>Scrivla check</title></head>
<body>
<script type="text/javascript">
(function () {
  var win = external.menuArguments;
  var node = external.node;
  try {
    if (!node && win.document && win.document.getElementsByName) {
      var named = win.document.getElementsByName("btnSpell");
      if (named && named.length > 0) {
        named[0].fireEvent("onclick");
        external.handledByPage = true;
        return;
      }
    }
    var checker = new ActiveXObject("Scrivla.ScrivlaExtension");
    external.result = node ? checker.CheckDocumentNode2(node, external.silent)
                           : checker.CheckAllLinkedDocuments2(win, external.silent);
  } catch (e) {
    external.error = e.message;
    external.code = e.number;
  }
})();
</script>
</body>
</html>
)";
  return kPage;
}

}  // namespace scrivla::app
