// Building a document from its source: the element tree, the body's text model and the texts
// of the fields. Every walk here is iterative: a page nested a hundred thousand elements deep
// costs heap, not stack.

#include <algorithm>
#include <cstdlib>

#include "host/embedded/page_model.h"

namespace scrivla::host {
bool AttributeHasValue(const GumboAttribute& attribute) {
  // gumbo gives an attribute without a value the name's text as its "original value".
  return !(attribute.original_value.data == attribute.original_name.data &&
           attribute.original_value.length == attribute.original_name.length);
}

namespace {

// gumbo places the line feed of a CR LF at the LF: a text node that begins with one leaves its
// CR outside. The CR belongs to the character.
std::uint32_t TextBegin(const std::string& source, std::uint32_t begin, std::uint32_t end) {
  if (begin > 0 && begin < end && source[begin] == '\n' && source[begin - 1] == '\r')
    return begin - 1;
  return begin;
}

bool IsBlockTag(std::string_view tag) {
  static const char* const kBlocks[] = {
      "address", "article", "aside",     "blockquote", "center", "dd",       "details",
      "dialog",  "dir",     "div",       "dl",         "dt",     "fieldset", "figcaption",
      "figure",  "footer",  "form",      "h1",         "h2",     "h3",       "h4",
      "h5",      "h6",      "header",    "hgroup",     "hr",     "li",       "main",
      "menu",    "nav",     "ol",        "p",          "pre",    "section",  "summary",
      "table",   "caption", "thead",     "tbody",      "tfoot",  "tr",       "ul",
      "legend",  "listing", "plaintext", "xmp",        "search", "body",     "html"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), tag) != std::end(kBlocks);
}

// Elements whose content is not part of the text around them: scripts and styles, hidden
// content, replaced elements and form controls (text areas and inputs have texts of their own).
bool IsOutOfFlowTag(std::string_view tag) {
  static const char* const kOut[] = {
      "script", "style",  "template", "noscript", "noframes", "head",   "title",  "textarea",
      "input",  "select", "option",   "optgroup", "datalist", "button", "object", "embed",
      "applet", "iframe", "frame",    "frameset", "img",      "video",  "audio",  "canvas",
      "svg",    "math",   "meter",    "progress", "param",    "source", "track",  "area"};
  return std::find(std::begin(kOut), std::end(kOut), tag) != std::end(kOut);
}

// A declarative shadow root that the page shows: a <template shadowrootmode="open"> that is
// the first template with that attribute among its host element's children. Its content is
// walked where it stands, so its fields and text come in document order before the host's own
// children (which a slot at the end of the root shows after it). A closed root, like any other
// template, shows nothing that a page script or the user's check could reach.
bool IsOpenShadowRoot(const GumboNode* node) {
  if (node->type != GUMBO_NODE_TEMPLATE || node->parent == nullptr ||
      node->parent->type != GUMBO_NODE_ELEMENT) {
    return false;
  }
  const GumboAttribute* mode = gumbo_get_attribute(&node->v.element.attributes, "shadowrootmode");
  if (mode == nullptr || !AsciiEqualNoCase(mode->value, "open")) return false;
  const GumboVector& siblings = node->parent->v.element.children;
  for (unsigned i = 0; i < siblings.length; ++i) {
    const auto* sibling = static_cast<const GumboNode*>(siblings.data[i]);
    if (sibling == node) return true;
    if (sibling->type == GUMBO_NODE_TEMPLATE) {
      const GumboAttribute* other =
          gumbo_get_attribute(&sibling->v.element.attributes, "shadowrootmode");
      if (other != nullptr &&
          (AsciiEqualNoCase(other->value, "open") || AsciiEqualNoCase(other->value, "closed"))) {
        return false;
      }
    }
  }
  return false;
}

bool IsPreTag(std::string_view tag) {
  return tag == "pre" || tag == "listing" || tag == "xmp" || tag == "plaintext";
}

// The parser drops a line feed right after the start tag of these (and of <textarea>) only:
// new text that begins with a line feed there needs one more in the file.
bool DropsLeadingLineFeed(std::string_view tag) { return tag == "pre" || tag == "listing"; }

// Elements whose content the parser reads without tags in it: a "<" there is text.
bool IsRawTextTag(std::string_view tag) {
  static const char* const kRaw[] = {"xmp",   "plaintext", "noembed",  "noframes", "iframe",
                                     "style", "script",    "textarea", "title"};
  return std::find(std::begin(kRaw), std::end(kRaw), tag) != std::end(kRaw);
}

bool IsCollapsible(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }

enum class Flow { Inline, Block, Cell, None };

Flow FlowOf(const ElementData& element) {
  Flow flow = IsBlockTag(element.lower_tag)                              ? Flow::Block
              : (element.lower_tag == "td" || element.lower_tag == "th") ? Flow::Cell
                                                                         : Flow::Inline;
  if (element.HasAttribute("hidden")) return Flow::None;
  if (const std::optional<std::string> style = element.AttributeValue("style")) {
    const std::map<std::string, std::string> declarations = ParseInlineStyle(*style);
    const auto it = declarations.find("display");
    if (it != declarations.end()) {
      const std::string display = AsciiLower(it->second);
      if (display == "none") return Flow::None;
      if (display.rfind("inline", 0) == 0 || display == "contents" || display == "ruby") {
        flow = Flow::Inline;
      } else if (display == "table-cell") {
        flow = Flow::Cell;
      } else if (!display.empty()) {
        flow = Flow::Block;
      }
    }
  }
  return flow;
}

// The text model of a body. Characters are the text of the body's text nodes in tree order,
// with white space collapsed outside <pre> (a run becomes one space; none at the start or end
// of a line), one line break between blocks, one for each <br>, and a tab between table cells.
// Content that is not shown in the flow (scripts, display:none, form controls, embedded
// objects) contributes nothing.
class CBodyTextBuilder {
 public:
  explicit CBodyTextBuilder(DocumentData& document)
      : d_(document), source_(document.source.parse()) {}

  void Run() {
    ElementData* body = d_.body;
    struct Step {
      GumboNode* node;
      ElementData* element;
      unsigned next;
    };
    std::vector<Step> stack;
    Enter(*body);
    stack.push_back({body->node, body, 0});
    while (!stack.empty()) {
      Step& top = stack.back();
      const GumboVector& children = top.node->v.element.children;
      if ((top.node->type == GUMBO_NODE_TEMPLATE && !IsOpenShadowRoot(top.node)) ||
          top.next >= children.length) {
        Exit(*top.element);
        stack.pop_back();
        continue;
      }
      GumboNode* child = static_cast<GumboNode*>(children.data[top.next++]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
        Text(*child, *top.element);
        continue;
      }
      if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) continue;
      ElementData* element = d_.by_node.at(child);
      if (!Enter(*element)) continue;
      stack.push_back({child, element, 0});
    }
    d_.body_story = std::make_unique<CTextStory>(CTextStory::Kind::Body, std::move(chars_));
    d_.story_owner[d_.body_story.get()] = body;
    for (ElementData* member : d_.body_members) member->story = d_.body_story.get();
  }

 private:
  // Returns false when the element's content is not walked.
  bool Enter(ElementData& element) {
    const Flow flow = FlowOf(element);
    if (flow == Flow::None ||
        (IsOutOfFlowTag(element.lower_tag) && !IsOpenShadowRoot(element.node))) {
      MarkEmpty(element);
      return false;
    }
    d_.body_members.push_back(&element);
    if (flow == Flow::Block) Boundary(element.content_offset, &element);
    if (flow == Flow::Cell) {
      if (!at_line_start_) pending_tab_ = true;
      boundary_offset_ = element.content_offset;  // text put after the tab goes into the cell
      boundary_element_ = &element;
    }
    if (IsPreTag(element.lower_tag)) ++pre_depth_;
    element.break_before = pending_break_;
    element.boundaries_at_enter = boundary_count_;
    pending_starts_.push_back(&element);
    if (element.kind == ElementKind::Br) {
      Region region;
      region.kind = Region::Kind::Break;
      region.begin =
          OffsetOf(source_, element.element().original_tag, element.element().start_pos.offset);
      region.end = region.begin + static_cast<std::uint32_t>(element.element().original_tag.length);
      region.insert_at = region.end;
      region.element = element.parent;
      const std::uint32_t index = AddRegion(std::move(region));
      // A blank before the break would end the line: none is shown there.
      if (pre_depth_ == 0) has_space_ = false;
      Emit({U'\n', index, d_.regions[index].begin, d_.regions[index].end});
    }
    return true;
  }

  void Exit(ElementData& element) {
    if (!pending_starts_.empty() && pending_starts_.back() == &element) {
      element.text_start = chars_.size();
      pending_starts_.pop_back();
      space_starts_ = std::min(space_starts_, pending_starts_.size());
    }
    element.text_end = chars_.size();
    if (element.text_start == element.text_end) empty_.push_back(&element);
    if (IsPreTag(element.lower_tag) && pre_depth_ > 0) --pre_depth_;
    if (FlowOf(element) == Flow::Block) {
      const GumboElement& e = element.element();
      std::uint32_t after = last_offset_;
      if (e.original_end_tag.length > 0) {
        after = OffsetOf(source_, e.original_end_tag, e.end_pos.offset) +
                static_cast<std::uint32_t>(e.original_end_tag.length);
      }
      Boundary(after, element.parent != nullptr ? element.parent : &element);
    }
  }

  // An element whose text is not part of the flow: it and everything inside it get empty
  // bounds here.
  void MarkEmpty(ElementData& element) {
    std::vector<ElementData*> stack{&element};
    while (!stack.empty()) {
      ElementData* e = stack.back();
      stack.pop_back();
      if (e->kind == ElementKind::TextArea || e->kind == ElementKind::Input) continue;
      e->text_start = e->text_end = chars_.size();
      d_.body_members.push_back(e);
      for (ElementData* c : e->children) stack.push_back(c);
    }
  }

  void Boundary(std::uint32_t offset, ElementData* element) {
    ++boundary_count_;
    if (!at_line_start_) pending_break_ = true;
    boundary_offset_ = offset;
    boundary_element_ = element;
    last_offset_ = std::max(last_offset_, offset);
  }

  std::uint32_t AddRegion(Region region) {
    d_.regions.push_back(std::move(region));
    return static_cast<std::uint32_t>(d_.regions.size() - 1);
  }

  void Text(GumboNode& node, ElementData& parent) {
    const GumboText& t = node.v.text;
    Region region;
    region.kind = Region::Kind::Text;
    region.context = pre_depth_ > 0 ? EscapeContext::PreformattedText : EscapeContext::Text;
    region.begin = OffsetOf(source_, t.original_text, t.start_pos.offset);
    region.end = region.begin + static_cast<std::uint32_t>(t.original_text.length);
    region.begin = TextBegin(source_, region.begin, region.end);
    region.insert_at = region.end;
    region.element = &parent;
    region.at_content_start = pre_depth_ > 0 && region.begin == parent.content_offset &&
                              DropsLeadingLineFeed(parent.lower_tag);
    last_offset_ = std::max(last_offset_, region.end);
    const std::uint32_t index = AddRegion(std::move(region));
    const std::vector<DecodedChar> chars = AlignDecoded(
        DecodeHtml(std::string_view(source_).substr(
                       d_.regions[index].begin, d_.regions[index].end - d_.regions[index].begin),
                   d_.regions[index].begin, DecodeMode::Text),
        DecodeUtf8(t.text), !IsRawTextTag(parent.lower_tag));
    for (const DecodedChar& c : chars) {
      const StoryChar sc{c.cp, index | (c.locked ? StoryChar::kLocked : 0u), c.begin, c.end};
      if (pre_depth_ == 0 && IsCollapsible(c.cp)) {
        if (at_line_start_ || pending_break_ || pending_tab_) continue;  // not shown
        if (has_space_) {
          if (space_.region() == index && space_.end == c.begin && !c.locked) space_.end = c.end;
          continue;
        }
        has_space_ = true;
        space_ = sc;
        space_.cp = U' ';
        space_starts_ = pending_starts_.size();
      } else {
        Emit(sc);
      }
    }
  }

  // Emits one character of content, after what is pending before it.
  void Emit(const StoryChar& c) {
    // Text in an empty element before this character would end its line at any block
    // boundary met since the element began.
    for (ElementData* e : empty_) e->break_after = boundary_count_ > e->boundaries_at_enter;
    empty_.clear();
    if (pending_break_ || pending_tab_) {
      Region region;
      region.kind = Region::Kind::Structure;
      region.begin = region.end = region.insert_at = boundary_offset_;
      region.element = boundary_element_;
      const std::uint32_t index = AddRegion(std::move(region));
      chars_.push_back({pending_break_ ? U'\n' : U'\t', index, boundary_offset_, boundary_offset_});
      pending_break_ = pending_tab_ = has_space_ = false;
    } else if (has_space_) {
      for (std::size_t i = 0; i < space_starts_ && i < pending_starts_.size(); ++i) {
        pending_starts_[i]->text_start = chars_.size();
      }
      pending_starts_.erase(
          pending_starts_.begin(),
          pending_starts_.begin() + std::min(space_starts_, pending_starts_.size()));
      chars_.push_back(space_);
      has_space_ = false;
    }
    for (ElementData* e : pending_starts_) e->text_start = chars_.size();
    pending_starts_.clear();
    space_starts_ = 0;
    chars_.push_back(c);
    at_line_start_ = c.cp == U'\n';
  }

  DocumentData& d_;
  const std::string& source_;
  std::vector<StoryChar> chars_;
  bool at_line_start_ = true;
  bool pending_break_ = false;
  bool pending_tab_ = false;
  bool has_space_ = false;
  StoryChar space_{};
  std::size_t space_starts_ = 0;  // pending starts that began before the pending space
  std::vector<ElementData*> pending_starts_;
  std::uint32_t boundary_offset_ = 0;
  ElementData* boundary_element_ = nullptr;
  std::uint32_t last_offset_ = 0;
  int pre_depth_ = 0;
  std::uint32_t boundary_count_ = 0;
  std::vector<ElementData*> empty_;  // elements left empty since the last character
};

// Every comment of the document, in source order (the walk visits nodes in tree order, which
// for comments is source order too, except those the parser moved; the list is sorted).
void CollectComments(DocumentData& d) {
  const std::string& source = d.source.parse();
  std::vector<const GumboNode*> stack{d.output->document};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_COMMENT) {
      const GumboText& t = node->v.text;
      if (t.original_text.data == nullptr || t.original_text.length == 0) continue;
      const std::uint32_t begin = OffsetOf(source, t.original_text, t.start_pos.offset);
      const std::uint32_t end = begin + static_cast<std::uint32_t>(t.original_text.length);
      const std::string_view text = std::string_view(source).substr(begin, end - begin);
      auto ends_with = [&](std::string_view tail) {
        return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
      };
      // A comment without its end runs to the end of the file.
      const bool closed = text.rfind("<!--", 0) == 0 ? (text == "<!-->" || text == "<!--->" ||
                                                        (text.size() >= 7 && ends_with("-->")) ||
                                                        (text.size() >= 8 && ends_with("--!>")))
                                                     : ends_with(">");
      bool text_before = false;
      if (const GumboNode* parent = node->parent) {
        if (parent->type == GUMBO_NODE_DOCUMENT) {
          text_before = true;
        } else if (parent->type == GUMBO_NODE_ELEMENT) {
          const GumboTag tag = parent->v.element.tag;
          text_before = tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_BODY;
        }
      }
      d.comments.push_back({begin, end, closed, text_before});
      continue;
    }
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      children = &node->v.element.children;
    }
    if (children == nullptr) continue;
    for (unsigned i = children->length; i > 0; --i) {
      stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
  }
  std::sort(d.comments.begin(), d.comments.end(),
            [](const DocumentData::Comment& a, const DocumentData::Comment& b) {
              return a.begin < b.begin;
            });
}

}  // namespace

void CPageModel::Build(DocumentData& d) {
  GumboOptions options = kGumboDefaultOptions;
  // Parse errors are not used, and gumbo's record of them grows with the square of the
  // nesting depth.
  options.max_errors = 0;
  const std::string& source = d.source.parse();
  d.output = gumbo_parse_with_options(&options, source.data(), source.size());

  // The element tree, in document order.
  struct Step {
    GumboNode* node;
    ElementData* element;
    unsigned next;
  };
  std::vector<Step> stack;
  ElementData* root_element = nullptr;
  auto add = [&](GumboNode* node, ElementData* parent) {
    auto element = std::make_unique<ElementData>();
    ElementData* e = element.get();
    e->node = node;
    e->document = &d;
    e->parent = parent;
    e->depth = parent != nullptr ? parent->depth + 1 : 0;
    const GumboElement& ge = node->v.element;
    std::string name;
    if (ge.tag != GUMBO_TAG_UNKNOWN) {
      name = gumbo_normalized_tagname(ge.tag);
    } else {
      GumboStringPiece piece = ge.original_tag;
      gumbo_tag_from_original_text(&piece);
      name = AsciiLower(std::string_view(piece.data != nullptr ? piece.data : "", piece.length));
    }
    e->lower_tag = name;
    std::string shown = name;
    if (ge.tag_namespace == GUMBO_NAMESPACE_HTML) {
      for (char& c : shown) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
    }
    e->tag = HtmlUtf8ToUtf16(shown);
    if (ge.tag_namespace == GUMBO_NAMESPACE_HTML) {
      if (name == "body" && parent == root_element && d.body == nullptr && parent != nullptr) {
        e->kind = ElementKind::Body;
        d.body = e;
      } else if (name == "div") {
        e->kind = ElementKind::Div;
      } else if (name == "textarea") {
        e->kind = ElementKind::TextArea;
      } else if (name == "input") {
        e->kind = ElementKind::Input;
      } else if (name == "object") {
        e->kind = ElementKind::Object;
      } else if (name == "frame") {
        e->kind = ElementKind::Frame;
      } else if (name == "iframe") {
        e->kind = ElementKind::IFrame;
      } else if (name == "br") {
        e->kind = ElementKind::Br;
      }
    }
    e->content_offset = ge.original_tag.length > 0
                            ? OffsetOf(source, ge.original_tag, ge.start_pos.offset) +
                                  static_cast<std::uint32_t>(ge.original_tag.length)
                            : ge.start_pos.offset;
    if (e->kind == ElementKind::Frame || e->kind == ElementKind::IFrame ||
        e->kind == ElementKind::Object) {
      d.embedded.push_back(e);
    }
    if (name == "meta") {
      const std::optional<std::string> meta_name = e->AttributeValue("name");
      if (meta_name && AsciiEqualNoCase(*meta_name, "designmode")) {
        const std::optional<std::string> content = e->AttributeValue("content");
        d.design_mode = content && AsciiEqualNoCase(*content, "on");
      }
    }
    if (parent != nullptr) parent->children.push_back(e);
    d.by_node[node] = e;
    d.elements.push_back(std::move(element));
    return e;
  };
  if (d.output->root != nullptr && d.output->root->type == GUMBO_NODE_ELEMENT) {
    root_element = add(d.output->root, nullptr);
    stack.push_back({d.output->root, root_element, 0});
  }
  while (!stack.empty()) {
    Step& top = stack.back();
    const GumboVector& children = top.node->v.element.children;
    if ((top.node->type == GUMBO_NODE_TEMPLATE && !IsOpenShadowRoot(top.node)) ||
        top.next >= children.length) {
      stack.pop_back();
      continue;
    }
    GumboNode* child = static_cast<GumboNode*>(children.data[top.next++]);
    if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) continue;
    ElementData* parent = top.element;
    ElementData* e = add(child, parent);
    stack.push_back({child, e, 0});
  }

  CollectComments(d);
  if (d.body != nullptr) CBodyTextBuilder(d).Run();
  for (const auto& element : d.elements) {
    if (element->kind == ElementKind::TextArea || element->kind == ElementKind::Input) {
      BuildFieldStory(d, *element);
    }
  }
  ApplySelectionMark(d);
}

void CPageModel::BuildFieldStory(DocumentData& d, ElementData& element) {
  const std::string& source = d.source.parse();
  const GumboElement& ge = element.element();
  Region region;
  region.element = &element;
  std::vector<DecodedChar> chars;
  if (element.kind == ElementKind::TextArea) {
    region.context = EscapeContext::TextArea;
    const GumboNode* text = nullptr;
    for (unsigned i = 0; i < ge.children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(ge.children.data[i]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
        text = child;
        break;
      }
    }
    if (text != nullptr) {
      const GumboText& t = text->v.text;
      region.begin = OffsetOf(source, t.original_text, t.start_pos.offset);
      region.end = region.begin + static_cast<std::uint32_t>(t.original_text.length);
      region.begin = TextBegin(source, region.begin, region.end);
      chars = AlignDecoded(
          DecodeHtml(std::string_view(source).substr(region.begin, region.end - region.begin),
                     region.begin, DecodeMode::Text),
          DecodeUtf8(t.text));
    } else {
      // An empty text area: new text goes just before the end tag (or at the end of the file,
      // where a text area without one ends), after any line feed that the parser dropped.
      region.begin = ge.original_end_tag.length > 0
                         ? OffsetOf(source, ge.original_end_tag, ge.end_pos.offset)
                         : static_cast<std::uint32_t>(source.size());
      region.end = region.begin;
    }
    region.insert_at = region.end;
    region.at_content_start = region.begin == element.content_offset;
  } else {
    const GumboAttribute* value = element.Attribute("value");
    if (value != nullptr && AttributeHasValue(*value)) {
      std::uint32_t begin = OffsetOf(source, value->original_value, value->value_start.offset);
      std::uint32_t end = begin + static_cast<std::uint32_t>(value->original_value.length);
      region.context = EscapeContext::Unquoted;
      if (source[begin] == '"' || source[begin] == '\'') {
        const char quote = source[begin];
        region.context = quote == '"' ? EscapeContext::DoubleQuoted : EscapeContext::SingleQuoted;
        ++begin;
        if (end > begin && source[end - 1] == quote) --end;
      }
      region.begin = begin;
      region.end = end;
      region.insert_at = end;
      for (const DecodedChar& c :
           AlignDecoded(DecodeHtml(std::string_view(source).substr(begin, end - begin), begin,
                                   DecodeMode::Attribute),
                        DecodeUtf8(value->value))) {
        if (c.cp != U'\n') chars.push_back(c);  // an input's value holds no line breaks
      }
    } else if (value != nullptr) {
      // `<input value>` or `<input value=>`: the value is written after the name (and "=").
      std::uint32_t at = OffsetOf(source, value->original_name, value->name_start.offset) +
                         static_cast<std::uint32_t>(value->original_name.length);
      auto space = [&](std::uint32_t i) {
        return i < source.size() && (source[i] == ' ' || source[i] == '\t' || source[i] == '\n' ||
                                     source[i] == '\r' || source[i] == '\f');
      };
      std::uint32_t probe = at;
      while (space(probe)) ++probe;
      region.prefix = U"=\"";
      if (probe < source.size() && source[probe] == '=') {
        at = probe + 1;
        region.prefix = U"\"";
      }
      region.kind = Region::Kind::NewText;
      region.context = EscapeContext::DoubleQuoted;
      region.begin = region.end = region.insert_at = at;
      region.suffix = U"\"";
    } else {
      // No value attribute: one is written right after the tag name.
      const std::uint32_t tag = OffsetOf(source, ge.original_tag, ge.start_pos.offset);
      std::uint32_t at = tag + 1;
      while (at < source.size() && at < tag + ge.original_tag.length && source[at] != ' ' &&
             source[at] != '\t' && source[at] != '\n' && source[at] != '\r' && source[at] != '\f' &&
             source[at] != '/' && source[at] != '>') {
        ++at;
      }
      region.kind = Region::Kind::NewText;
      region.context = EscapeContext::DoubleQuoted;
      region.begin = region.end = region.insert_at = at;
      region.prefix = U" value=\"";
      region.suffix = U"\"";
    }
  }
  d.regions.push_back(std::move(region));
  const std::uint32_t index = static_cast<std::uint32_t>(d.regions.size() - 1);
  std::vector<StoryChar> story_chars;
  story_chars.reserve(chars.size());
  for (const DecodedChar& c : chars) {
    story_chars.push_back({c.cp, index | (c.locked ? StoryChar::kLocked : 0u), c.begin, c.end});
  }
  auto story = std::make_unique<CTextStory>(
      element.kind == ElementKind::TextArea ? CTextStory::Kind::TextArea : CTextStory::Kind::Input,
      std::move(story_chars));
  element.story = story.get();
  element.own_story = true;
  element.field_region = index;
  d.story_owner[story.get()] = &element;
  d.field_stories.push_back(std::move(story));
}

void CPageModel::ApplySelectionMark(DocumentData& d) {
  for (const auto& element : d.elements) {
    const std::optional<std::string> mark = element->AttributeValue("data-scrivla-selection");
    if (!mark) continue;
    if (element->story == nullptr) {
      Note(d, element->Line(), "data-scrivla-selection on an element without text; ignored");
      return;
    }
    std::size_t start = 0, end = 0;
    BoundsOf(*element, *element->story, start, end);
    std::string text(*mark);
    for (char& c : text) {
      if (c == ',') c = ' ';
    }
    const char* p = text.c_str();
    char* next = nullptr;
    std::vector<long> numbers;
    while (true) {
      while (*p == ' ' || *p == '\t') ++p;
      if (*p == '\0') break;
      const long n = std::strtol(p, &next, 10);
      if (next == p || n < 0) {
        numbers.assign(3, 0);
        break;
      }
      numbers.push_back(n);
      p = next;
    }
    if (numbers.size() > 2) {
      Note(d, element->Line(),
           "data-scrivla-selection=\"" + *mark + "\" is not \"start length\"; ignored");
      return;
    }
    std::size_t a = start, b = end;
    if (!numbers.empty()) {
      a = std::min(end, start + static_cast<std::size_t>(numbers[0]));
      b = numbers.size() > 1 ? std::min(end, a + static_cast<std::size_t>(numbers[1])) : a;
    }
    d.selection = std::make_unique<CTrackedRange>(element->story, a, b);
    return;  // the first mark in document order is the selection
  }
}

}  // namespace scrivla::host
