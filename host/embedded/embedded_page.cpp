/*
 * Wraps one shared page model as the page that callers see: it builds the model from a file or a
 * string, then hands out host objects that share it. Calls that receive a host object first turn
 * it back into the model's own data, and most of them refuse an object whose data belongs to
 * another page. Editing calls change that data directly, while listing changes and saving are left
 * to the model. Finding a source place also keeps a line index for each document, filled on first
 * use and advanced by each lookup.
 */
#include "host/embedded/embedded_page.h"

#include <algorithm>

#include "host/embedded/embedded_objects.h"
#include "host/embedded/page_model.h"

namespace scrivla::host {

std::shared_ptr<CEmbeddedPage> CEmbeddedPage::Load(std::string_view path,
                                                   const EmbeddedPageOptions& options,
                                                   std::string* error) {
  auto model = std::make_shared<CPageModel>(options);
  std::string message;
  // The message goes to a local string first, since the caller may pass a null error pointer.
  if (!model->LoadFile(path, message)) {
    if (error != nullptr) *error = message;
    return nullptr;
  }
  return std::make_shared<CEmbeddedPage>(std::move(model));
}

std::shared_ptr<CEmbeddedPage> CEmbeddedPage::LoadHtml(std::string html,
                                                       std::string_view base_folder,
                                                       const EmbeddedPageOptions& options) {
  // A NUL is binary data here as in a file: the parser would drop it from the text, and the
  // characters after it could not be mapped back to their bytes.
  if (html.find('\0') != std::string::npos) return nullptr;
  auto model = std::make_shared<CPageModel>(options);
  model->LoadMemory(std::move(html), base_folder);
  return std::make_shared<CEmbeddedPage>(std::move(model));
}

CEmbeddedPage::CEmbeddedPage(std::shared_ptr<CPageModel> model) : model_(std::move(model)) {}
CEmbeddedPage::~CEmbeddedPage() = default;

std::shared_ptr<document::IHostWindow> CEmbeddedPage::TopWindow() {
  return WindowObject(model_, model_->top());
}

std::shared_ptr<document::IHostDocument> CEmbeddedPage::TopDocument() {
  return DocumentObject(model_, model_->top());
}

std::shared_ptr<document::IHostBrowser> CEmbeddedPage::TopLevelBrowser() {
  return TopBrowserObject(model_);
}

platform::WindowHandle CEmbeddedPage::WindowHandle() const { return model_->window_handle(); }

const std::vector<EmbeddedNote>& CEmbeddedPage::Notes() const { return model_->notes(); }
const std::vector<OpenedWindow>& CEmbeddedPage::OpenedWindows() const {
  return model_->opened_windows();
}
const std::vector<FiredEvent>& CEmbeddedPage::FiredEvents() const { return model_->fired_events(); }
const std::vector<std::u16string>& CEmbeddedPage::ScrolledIntoView() const {
  return model_->scrolled_into_view();
}

namespace {
// Gives the document's data only when this very model owns it. Null covers both a foreign kind of
// host document and a document of another embedded page, so callers need a single test.
DocumentData* Own(const std::shared_ptr<CPageModel>& model, document::IHostDocument& document) {
  DocumentData* d = DocumentDataOf(document);
  return d != nullptr && d->page == model.get() ? d : nullptr;
}
}  // namespace

bool CEmbeddedPage::SetDesignMode(document::IHostDocument& document, bool on) {
  DocumentData* d = Own(model_, document);
  if (d == nullptr) return false;
  d->design_mode = on;
  return true;
}

bool CEmbeddedPage::AttachEditControl(document::IHostElement& object, std::string html) {
  ElementData* e = ElementDataOf(object);
  if (e == nullptr || e->document->page != model_.get() || e->kind != ElementKind::Object) {
    return false;
  }
  // The new document takes over the label and base folder of the document holding the object, as
  // the HTML string brings neither with it.
  DocumentData* made =
      model_->NewMemoryDocument(std::move(html), e->document->label, e->document->base_folder);
  made->design_mode = true;
  e->edit_control = true;
  e->frame_document = made;
  return true;
}

bool CEmbeddedPage::SelectText(document::IHostElement& element, long start, long length) {
  ElementData* e = ElementDataOf(element);
  if (e == nullptr || e->document->page != model_.get() || e->story == nullptr || start < 0 ||
      length < 0) {
    return false;
  }
  std::size_t a = 0, b = 0;
  model_->BoundsOf(*e, *e->story, a, b);
  // Both ends are clamped to the element's bounds, so a request that is too long is cut short, not
  // refused. With bounds 10 to 15, start 3 and length 9 select 13 to 15; start 8 gives an empty
  // range at 15.
  const std::size_t from = std::min(b, a + static_cast<std::size_t>(start));
  const std::size_t to = std::min(b, from + static_cast<std::size_t>(length));
  // The selection belongs to the document, so this replaces one made earlier in any of its
  // elements.
  e->document->selection = std::make_unique<CTrackedRange>(e->story, from, to);
  return true;
}

std::optional<std::string> CEmbeddedPage::CurrentSource(document::IHostDocument& document) {
  DocumentData* d = Own(model_, document);
  if (d == nullptr) return std::nullopt;
  return model_->CurrentSource(*d);
}

std::vector<std::string> CEmbeddedPage::ChangedFiles() { return model_->ChangedFiles(); }

SaveReport CEmbeddedPage::Save() { return model_->Save(); }

std::optional<CEmbeddedPage::SourcePlace> CEmbeddedPage::SourcePlaceOf(
    document::IHostTextRange& range) {
  CTextStory* story = nullptr;
  std::size_t start = 0;
  // A start at the very end of the story has no character to look up, and this also covers an
  // empty story.
  if (!RangeStartOf(range, story, start) || start >= story->size()) return std::nullopt;
  DocumentData* document = model_->DocumentOf(story);
  if (document == nullptr || document->in_memory || document->holder != nullptr ||
      document->source.path().empty()) {
    return std::nullopt;
  }
  const StoryChar& first = story->at(start);
  if (first.inserted()) return std::nullopt;
  const std::string& parse = document->source.parse();
  const std::uint32_t offset = first.begin;
  if (offset > parse.size()) return std::nullopt;

  LineIndex& index = lines_[document];
  // A built index holds at least the 0 for the first line, so empty means not built yet. It is
  // built once, and relies on the parse buffer staying unchanged.
  if (index.starts.empty()) {
    index.starts.push_back(0);
    for (std::size_t i = 0; i < parse.size(); ++i) {
      if (parse[i] == '\n') index.starts.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
  // Finds the first line starting after the offset; the line before it holds the character. With
  // starts 0, 5, 9 and offset 5, it points at 9, so the line starts at 5 and its number is 2. The
  // leading 0 keeps the step back valid.
  const auto after = std::upper_bound(index.starts.begin(), index.starts.end(), offset);
  const std::uint32_t line_start = *(after - 1);
  // Characters are counted by their UTF-8 lead bytes, on from the last place when it lies
  // earlier on the same line.
  std::uint32_t from = line_start;
  unsigned column = 1;
  if (index.last_offset >= line_start && index.last_offset <= offset) {
    from = index.last_offset;
    column = index.last_column;
  }
  for (std::uint32_t i = from; i < offset; ++i) {
    // Continuation bytes do not count: in "aéx" the x is at byte 3 and gets column 3.
    if ((static_cast<unsigned char>(parse[i]) & 0xC0) != 0x80) ++column;
  }
  index.last_offset = offset;
  index.last_column = column;
  return SourcePlace{document->source.path(), static_cast<unsigned>(after - index.starts.begin()),
                     column};
}

}  // namespace scrivla::host
