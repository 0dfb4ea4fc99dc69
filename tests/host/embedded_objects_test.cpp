// Text ranges of the embedded host: the text model, moves, searches and replacements the range
// checker relies on.

#include "host/embedded/embedded_objects.h"

#include <gtest/gtest.h>

#include "tests/host/page_test_support.h"

namespace scrivla::host::testing {
namespace {

using document::kFindMatchCase;
using document::kFindWholeWord;
using document::kUnitCharacter;
using scrivla::testing::TestEnvironment;

// Asks the document for a fresh range over the whole body text. Neither the body nor its body
// interface is checked for null, so the document must have both. The tests below call it again
// after a change to read the text anew instead of trusting the range they edited with.
std::shared_ptr<IHostTextRange> BodyRange(IHostDocument& document) {
  return document.get_body()->QueryBodyElement()->createTextRange();
}

// Fixes how markup becomes the text that offsets are counted in. The later tests count characters
// in this text, so a change to these rules shifts the positions they expect.
TEST(EmbeddedTextModelTest, BodyTextBreaksLinesAndCollapsesWhiteSpace) {
  struct Row {
    const char* name;
    const char* body;
    const char* text;
  };
  // Block edges merge while br elements add up: the close of "two" and the two nested divisions
  // before "three" give a single CR LF, but "b<br><br>c" gives two. In "c<span> </span><br>d" the
  // blank goes although it sits in an element of its own, because the br ends the line.
  const Row rows[] = {
      {"spaces collapse", "<p>  a   b\n\t c  </p>", "a b c"},
      {"one break between blocks", "<p>one</p>\n\n<p>two</p><div><div>three</div></div>",
       "one\r\ntwo\r\nthree"},
      {"each br breaks", "a<br>b<br><br>c", "a\r\nb\r\n\r\nc"},
      {"no blank at the end of a line a br ends", "a <br>b \n<br> c<span> </span><br>d",
       "a\r\nb\r\nc\r\nd"},
      {"a br keeps the blanks of pre", "<pre>a <br>b</pre>", "a \r\nb"},
      {"pre keeps white space", "<pre>x\n  y</pre>z", "x\r\n  y\r\nz"},
      {"space across inline elements", "<div>a<span> b </span> c</div>", "a b c"},
      {"cells and rows", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       "a\tb\r\nc"},
      {"scripts and fields are not text",
       "x<script>var s;</script>y<textarea>t</textarea>z<input value=v>w<select><option>o</select>",
       "xyzw"},
      {"references decoded", "<p>a &amp; b&nbsp;c &lt;d&gt;</p>",
       "a & b\xC2\xA0"
       "c <d>"},
      {"hidden content", "<div style='DISPLAY: none'>hid</div>shown<span hidden>h</span>", "shown"},
      {"inline display on a division", "a<div style='display:inline'>b</div>c", "abc"},
      {"block display on a span", "a<span style='display:block'>b</span>c", "a\r\nb\r\nc"},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto page = LoadPage(env, "model.html", std::string("<!doctype html><body>") + row.body);
    // An ASSERT leaves the whole test, not just this row, so the rows after a page that fails to
    // load are not run.
    ASSERT_NE(page, nullptr);
    // S turns a missing text into "<nullopt>", which matches no row, so a failed get_text cannot
    // pass for an empty one.
    EXPECT_EQ(S(BodyRange(*page->TopDocument())->get_text()), row.text);
  }
}

// Both move functions return the signed distance really covered, which is less than asked where
// the text ends. Callers can compare the two numbers to see that they ran into an edge.
TEST(EmbeddedTextRangeTest, MovesCountLineBreaksAndCodePointsAsOneCharacter) {
  struct Row {
    const char* name;
    long move;  // from the start of the text
    // For a move of 100 over these 11 characters this is 11; for a move of -2 from the start it is
    // 0.
    long expected_moved;
    long move_end;
    // Counted from the collapsed start: at offset 8 only q, the face and ! follow, so a request
    // for 50 gives 3. A negative end may pass the start and takes it along: from 6 by -3, both
    // ends lie at 3 and the text is empty.
    long expected_end_moved;
    const char* text;  // of the range afterwards
  };
  // The text area holds a b c d CR LF x y z q, then a smiling face, then !: 11 characters.
  const Row rows[] = {
      {"first line", 0, 0, 4, 4, "abcd"},
      {"the line break is one character", 4, 4, 1, 1, "\r\n"},
      {"second line after the break", 5, 5, 4, 4, "xyzq"},
      {"a surrogate pair is one character", 9, 9, 1, 1, "\xF0\x9F\x98\x80"},
      {"moves stop at the end", 100, 11, 5, 0, ""},
      {"moveEnd stops at the end", 8, 8, 50, 3, "q\xF0\x9F\x98\x80!"},
      {"moveEnd back before the start collapses", 6, 6, -3, -3, ""},
      {"move back from the start stays", -2, 0, 2, 2, "ab"},
  };
  TestEnvironment env;
  // The face is written as a numeric reference, which keeps the page ASCII. In UTF-16 it takes two
  // units, so counting units instead of code points would give 12 characters here.
  auto page = LoadPage(env, "moves.html", "<textarea id=t>abcd\r\nxyzq&#x1F600;!</textarea>");
  ASSERT_NE(page, nullptr);
  auto doc = page->TopDocument();
  auto area = FindById(*doc, "t");
  ASSERT_NE(area, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row takes a new range because moves are relative. Starting from the previous row's
    // position would make the expected distances wrong.
    auto range = area->QueryTextAreaElement()->createTextRange();
    EXPECT_EQ(range->move(kUnitCharacter, row.move), row.expected_moved);
    EXPECT_EQ(S(range->get_text()), "");  // a move collapses the range
    EXPECT_EQ(range->moveEnd(kUnitCharacter, row.move_end), row.expected_end_moved);
    EXPECT_EQ(S(range->get_text()), row.text);
  }
  auto range = area->QueryTextAreaElement()->createTextRange();
  EXPECT_EQ(S(range->get_text()), "abcd\r\nxyzq\xF0\x9F\x98\x80!");
  // A word unit is answered with no value, which differs from 0, the answer for a move that could
  // not get anywhere.
  EXPECT_EQ(range->move(u"Word", 1), std::nullopt);
  EXPECT_EQ(range->move(u"character", 2), 2);  // the unit's case does not matter
  // A move collapses to the start, not the end.
  auto whole = area->QueryTextAreaElement()->createTextRange();
  // Even a move by 0 collapses the range, here from 0..11 to 0..0, so the next moveEnd reaches 3
  // and gives "abc". Collapsed to the end, the range would have no room to grow and the text would
  // be empty.
  whole->move(kUnitCharacter, 0);
  whole->moveEnd(kUnitCharacter, 3);
  EXPECT_EQ(S(whole->get_text()), "abc");
}

TEST(EmbeddedTextRangeTest, OffsetsOfASecondLineLandOnTheWord) {
  // The range checker's arithmetic: with "abcd" CR LF "xyzq" and the word xyzq at offset 1 of
  // the second line (which begins with the LF), the move is 1 + 4 = 5 characters.
  TestEnvironment env;
  auto page = LoadPage(env, "second.html", "<textarea id=t>abcd\nxyzq</textarea>");
  auto range = RangeOver(*page->TopDocument(), *FindById(*page->TopDocument(), "t"));
  // The letters abcd take offsets 0 to 3, the line break takes 4, and x is at 5. If CR and LF
  // counted separately, the range would begin at the LF and read as LF and "xyz".
  EXPECT_EQ(range->move(kUnitCharacter, 5), 5);
  range->moveEnd(kUnitCharacter, 4);
  EXPECT_EQ(S(range->get_text()), "xyzq");
}

// A search starts from a collapsed range and either moves the range onto the match or reports
// false and leaves it. The rows cover the flags, the limits of the count and the letters outside
// ASCII.
TEST(EmbeddedTextRangeTest, FindTextHonoursWholeWordCaseAndCount) {
  struct Row {
    const char* name;
    long from;
    const char* word;
    // How many characters from the start position the whole match must lie in; 0 means up to the
    // end of the text, without wrapping round. From 15, "teh" needs 15 to 17, so a count of 3
    // finds it and 2 does not. From 1, a count of 10 ends before the word at 15.
    long count;
    // With 0, the search takes parts of words and ignores case. From 1, "teh" is then found at 4
    // inside "tehran"; whole word alone skips that and takes "Teh" at 11; both flags together go
    // on to 15.
    long flags;
    long found_at;      // -1: not found
    const char* found;  // the text covered afterwards
  };
  const long both = kFindWholeWord | kFindMatchCase;
  // 0         1         2
  // 0123456789012345678901
  // teh tehran Teh teh. été
  const Row rows[] = {
      {"whole word and case at the start", 0, "teh", 30, both, 0, "teh"},
      {"skips the longer word and the other case", 1, "teh", 30, both, 15, "teh"},
      {"case only finds part of a longer word", 1, "teh", 30, kFindMatchCase, 4, "teh"},
      {"whole word without case", 1, "teh", 30, kFindWholeWord, 11, "Teh"},
      {"no flags", 1, "teh", 30, 0, 4, "teh"},
      {"beyond the count", 1, "teh", 10, both, -1, ""},
      {"the match must fit in the count", 15, "teh", 2, 0, -1, ""},
      {"exactly the count", 15, "teh", 3, 0, 15, "teh"},
      {"count 0 searches to the end", 16, "teh", 0, 0, -1, ""},
      {"letters beyond ASCII ignore case", 0, "\xC3\x89T\xC3\x89", 30, 0, 20, "\xC3\xA9t\xC3\xA9"},
      {"and keep it with match case", 0, "\xC3\x89T\xC3\x89", 30, kFindMatchCase, -1, ""},
  };
  TestEnvironment env;
  auto page =
      LoadPage(env, "find.html", "<input id=i value='teh tehran Teh teh. \xC3\xA9t\xC3\xA9'>");
  auto input = FindById(*page->TopDocument(), "i");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto range = input->QueryInputElement()->createTextRange();
    // The new range covers the whole input, so this sets the search's start and empties the range.
    // That emptiness is what the rows with no match expect to read afterwards.
    range->move(kUnitCharacter, row.from);
    const bool found = range->findText(U(row.word), row.count, row.flags);
    EXPECT_EQ(found, row.found_at >= 0);
    // On success the range covers the match; otherwise it stays where it was (collapsed).
    EXPECT_EQ(S(range->get_text()), row.found);
    if (found) {
      // The text alone does not show which match was taken, since "teh" stands at 0, 4 and 15. The
      // probe covers 3 characters at the expected offset, the length of every match in the table,
      // and two ranges that each lie in the other are the same range.
      auto probe = input->QueryInputElement()->createTextRange();
      probe->move(kUnitCharacter, row.found_at);
      probe->moveEnd(kUnitCharacter, 3);
      EXPECT_EQ(range->inRange(*probe), true);
      EXPECT_EQ(probe->inRange(*range), true);
    }
  }
  // Backward: within the characters before the range's end.
  auto range = input->QueryInputElement()->createTextRange();
  // The range covers all 23 characters, so the search runs back from 23 and the count of -30
  // reaches past the start. It must meet the word at 15 first, not the one at 0. The full stop
  // after that word does not keep it from being whole.
  ASSERT_TRUE(range->findText(u"teh", -30, both));
  auto probe = input->QueryInputElement()->createTextRange();
  probe->move(kUnitCharacter, 15);
  probe->moveEnd(kUnitCharacter, 3);
  EXPECT_EQ(range->inRange(*probe), true);
  // An empty search text is reported as not found; a success without any length could keep a
  // caller's search loop from advancing.
  EXPECT_FALSE(range->findText(u"", 0, 0));
}

TEST(EmbeddedTextRangeTest, FindTextMatchesALineBreak) {
  TestEnvironment env;
  auto page = LoadPage(env, "findbreak.html", "<textarea id=t>one\ntwo</textarea>");
  auto range = RangeOver(*page->TopDocument(), *FindById(*page->TopDocument(), "t"));
  range->move(kUnitCharacter, 0);
  // The break is a single character at offset 3, yet the search text spells it as CR LF, just as
  // get_text returns it. A text read from a range can therefore be searched for again.
  ASSERT_TRUE(range->findText(u"e\r\nt", 0, 0));
  EXPECT_EQ(S(range->get_text()), "e\r\nt");
}

// Plays through two corrections in a row with one range, then checks what the selection, an older
// copy and the source show after them.
TEST(EmbeddedTextRangeTest, PutTextLeavesTheRangeEmptyAfterTheNewText) {
  // The range checker's example: teh cat teh, both words at offsets 0 and 8.
  TestEnvironment env;
  auto page = LoadPage(env, "put.html", "<textarea id=t>teh cat teh</textarea>");
  auto doc = page->TopDocument();
  auto range = RangeOver(*doc, *FindById(*doc, "t"));
  // A copy has its own ends: the moves below leave it at 0..11, and only the changes to the text
  // alter what it covers.
  auto restart = range->duplicate();
  range->move(kUnitCharacter, 0);
  range->moveEnd(kUnitCharacter, 3);
  ASSERT_TRUE(range->scrollIntoView(true));
  ASSERT_TRUE(range->select());
  // The page records the text of the range that was scrolled to. Exactly one entry is expected, so
  // select must not add a second one.
  EXPECT_EQ(page->ScrolledIntoView(), std::vector<std::u16string>{u"teh"});
  EXPECT_EQ(S(doc->get_selection()->createRange()->get_text()), "teh");
  ASSERT_TRUE(range->put_text(u"these"));
  // The selection followed the change: it covered the old word, it covers the new one.
  EXPECT_EQ(S(doc->get_selection()->createRange()->get_text()), "these");
  EXPECT_EQ(S(range->get_text()), "");
  // Right after the new word: the next character is the space.
  auto probe = range->duplicate();
  probe->moveEnd(kUnitCharacter, 1);
  EXPECT_EQ(S(probe->get_text()), " ");
  // line position 5, shift 2: the second word is 8 - 5 + 2 = 5 characters on.
  EXPECT_EQ(range->move(kUnitCharacter, 5), 5);
  range->moveEnd(kUnitCharacter, 3);
  EXPECT_EQ(S(range->get_text()), "teh");
  ASSERT_TRUE(range->put_text(u"the"));
  // The copy taken before anything moved covers the whole new text.
  EXPECT_EQ(S(restart->get_text()), "these cat the");
  EXPECT_EQ(*page->CurrentSource(*doc), "<textarea id=t>these cat the</textarea>");
}

// Each row replaces some characters of element e and checks three results: the live text, the
// exact source, and the text after saving and loading again.
TEST(EmbeddedTextRangeTest, PutTextAcrossElementBoundaries) {
  struct Row {
    const char* name;
    const char* body;
    // Counted in characters of the element's text, not of its source: in "a&amp;b" the reference
    // is the one character at offset 1.
    long from;
    long length;
    // Goes in where the first replaced character stood. In "He<b>llo wo</b>rld", 7 characters from
    // 2 are "llo wor": XY lands inside the b element, and the r behind it is removed.
    const char* replacement;
    const char* text_after;  // of the element
    // New text must not form markup with what stands beside it. Removing ">" from "a<>b" would
    // leave "<b", a tag, so "<" becomes "&lt;", while "<1" starts no tag and stays. Putting "in;"
    // after "&not" would spell the reference "&notin;", so a ";" is added first.
    const char* body_after;  // the body's source after the change
  };
  const Row rows[] = {
      {"into the first element, out of the next",
       "<div id=e contenteditable>He<b>llo wo</b>rld</div>", 2, 7, "XY", "HeXYld",
       "<div id=e contenteditable>He<b>XY</b>ld</div>"},
      {"from inside an element to its end", "<div id=e contenteditable>a <i>bc</i> d</div>", 3, 3,
       "Q", "a bQ", "<div id=e contenteditable>a <i>bQ</i></div>"},
      {"a line break from <br>", "<div id=e>a<br>b</div>", 0, 3, "x", "x", "<div id=e>x</div>"},
      {"a break between blocks stays", "<div id=e><p>foo</p><p>bar</p></div>", 1, 4, "X",
       "fX\r\nar", "<div id=e><p>fX</p><p>ar</p></div>"},
      {"collapsed white space goes whole", "<div id=e>one \n  two</div>", 3, 1, "-", "one-two",
       "<div id=e>one-two</div>"},
      {"references are replaced whole", "<p id=e>a&amp;b c&eacute;</p>", 1, 1, "+", "a+b c\xC3\xA9",
       "<p id=e>a+b c&eacute;</p>"},
      {"markup in the new text is escaped", "<p id=e>x</p>", 0, 1, "<b>&", "<b>&",
       "<p id=e>&lt;b>&amp;</p>"},
      {"a line break in the new text becomes <br>", "<p id=e>ab</p>", 1, 0, "\r\n", "a\r\nb",
       "<p id=e>a<br>b</p>"},
      {"into an empty element", "<p>x</p><p id=e></p><p>y</p>", 0, 0, "new", "new",
       "<p>x</p><p id=e>new</p><p>y</p>"},
      {"after a control character", "<p id=e>\x01\x98 x</p>", 1, 1, "Q", "\xEF\xBF\xBDQ x",
       "<p id=e>\x01Q x</p>"},
      {"after a tag the parser ignores", "<p id=e>a<head><\xFF b</p>", 2, 0, "Q",
       "a<Q\xEF\xBF\xBD b", "<p id=e>a<head>&lt;Q\xFF b</p>"},
      {"a \"<\" before new letters stays text", "<p id=e>a<>b</p>", 2, 1, "Q", "a<Qb",
       "<p id=e>a&lt;Qb</p>"},
      {"a \"<\" before a letter that moves up stays text", "<p id=e>a<>b</p>", 2, 1, "", "a<b",
       "<p id=e>a&lt;b</p>"},
      {"a \"<\" that nothing joins is left alone", "<p id=e>a<>b</p>", 2, 1, "1", "a<1b",
       "<p id=e>a<1b</p>"},
      {"a \"&\" before new letters stays text", "<p id=e>a& b</p>", 2, 1, "lt;", "a&lt;b",
       "<p id=e>a&amp;lt;b</p>"},
      {"a reference without its \";\" keeps its meaning", "<p id=e>&not x</p>", 1, 1, "in;",
       "\xC2\xACin;x", "<p id=e>&not;in;x</p>"},
  };
  TestEnvironment env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Also put before the expected source below, so the comparison covers the whole file and shows
    // that nothing outside the edited place was rewritten.
    const std::string head = "<!doctype html><body>";
    auto page = LoadPage(env, "across.html", head + row.body);
    auto doc = page->TopDocument();
    auto element = FindById(*doc, "e");
    ASSERT_NE(element, nullptr);
    auto range = RangeOver(*doc, *element);
    ASSERT_NE(range, nullptr);
    // A row with 0 and 0 writes into the range just as RangeOver left it, which is the case of the
    // empty element. For the others the move counts from the start of the element's text, although
    // the range belongs to the body.
    if (row.length > 0 || row.from > 0) {
      range->move(kUnitCharacter, row.from);
      range->moveEnd(kUnitCharacter, row.length);
    }
    ASSERT_TRUE(range->put_text(U(row.replacement)));
    EXPECT_EQ(S(RangeOver(*doc, *element)->get_text()), row.text_after);
    EXPECT_EQ(*page->CurrentSource(*doc), head + row.body_after);
    // The saved file reads back with the same text.
    ASSERT_TRUE(page->Save().ok());
    auto again = CEmbeddedPage::Load(env.Path("across.html"), QuietOptions(), nullptr);
    ASSERT_NE(again, nullptr);
    auto reread = FindById(*again->TopDocument(), "e");
    // The live text could be right while the source is not: an unescaped "<b" would only be lost
    // once the file is parsed again.
    EXPECT_EQ(S(RangeOver(*again->TopDocument(), *reread)->get_text()), row.text_after);
  }
}

// A comment without its end runs to the end of the file, so text written behind its start would
// vanish on the next load. Such text has to go in before the comment, but it may follow a closed
// one.
TEST(EmbeddedTextRangeTest, TextForAnEmptyBodyIsNeverWrittenIntoAComment) {
  struct Row {
    const char* name;
    std::string html;
    std::string written;
  };
  const Row rows[] = {
      {"a comment without its end: before it", "<!-- open <body>x</body>\n",
       "word<!-- open <body>x</body>\n"},
      {"in the head, without its end", "<head><!-- open", "<head>word<!-- open"},
      {"after a closed comment", "<!-- closed -->", "<!-- closed -->word"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The page is built from a string, so these rows write no file. The parser makes a body even
    // where the source has no body tag outside a comment, which gives BodyRange something to work
    // on.
    auto page = CEmbeddedPage::LoadHtml(row.html, "/nonexistent", QuietOptions());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(BodyRange(*page->TopDocument())->put_text(u"word"));
    EXPECT_EQ(S(BodyRange(*page->TopDocument())->get_text()), "word");
    const std::optional<std::string> source = page->CurrentSource(*page->TopDocument());
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(*source, row.written);
    // Parsing the result again proves that the word ended up outside the comment and inside the
    // body.
    auto again = CEmbeddedPage::LoadHtml(*source, "/nonexistent", QuietOptions());
    EXPECT_EQ(S(BodyRange(*again->TopDocument())->get_text()), "word");
  }
  // Where no place outside the comment shows in the body (text before this one would go into
  // the template), the text is refused and nothing changes.
  auto page = CEmbeddedPage::LoadHtml("<template><!-- open", "/nonexistent", QuietOptions());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(BodyRange(*page->TopDocument())->put_text(u"word"));
  EXPECT_EQ(S(BodyRange(*page->TopDocument())->get_text()), "");
  EXPECT_EQ(page->CurrentSource(*page->TopDocument()), "<template><!-- open");
}

// An empty element adds no text, so the breaks round it are settled only when text arrives. In
// "<p>A</p><i></i><p>C</p>" one break parts A and C; with B between them there must be two. In
// "A<i></i><p>C</p>" B joins the line of A instead.
TEST(EmbeddedTextRangeTest, TextPutIntoAnEmptyElementGetsTheLineBreaksOfAFreshLoad) {
  struct Row {
    const char* body;
    const char* text;  // the body's text afterwards, live and read again
  };
  const Row rows[] = {
      {"<p>A</p><i id=e></i>", "A\r\nB"},
      {"<p>A</p><i id=e></i>C", "A\r\nBC"},
      {"A<i id=e></i><p>C</p>", "AB\r\nC"},
      {"<p>A</p><i id=e></i><p>C</p>", "A\r\nB\r\nC"},
      {"<i id=e></i><p>C</p>", "B\r\nC"},
      {"<p>A</p><div id=e></div>C", "A\r\nB\r\nC"},
      {"A<i id=e></i>C", "ABC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    auto page =
        CEmbeddedPage::LoadHtml(std::string("<body>") + row.body, "/nonexistent", QuietOptions());
    ASSERT_NE(page, nullptr);
    auto doc = page->TopDocument();
    auto element = FindById(*doc, "e");
    ASSERT_NE(element, nullptr);
    auto range = BodyRange(*doc);
    // The move must succeed on an element without text and leave an empty range that still belongs
    // to that element. Otherwise B could land in a neighbour.
    ASSERT_TRUE(range->moveToElementText(*element));
    ASSERT_TRUE(range->put_text(u"B"));
    EXPECT_EQ(S(BodyRange(*doc)->get_text()), row.text);
    EXPECT_EQ(S(RangeOver(*doc, *element)->get_text()), "B");
    ASSERT_TRUE(range->put_text(u"b"));  // the range stays right after the new text
    auto again =
        CEmbeddedPage::LoadHtml(*page->CurrentSource(*doc), "/nonexistent", QuietOptions());
    // The row's text no longer fits after the second put_text, so the live page and the newly
    // parsed one are compared with each other.
    EXPECT_EQ(S(BodyRange(*again->TopDocument())->get_text()), S(BodyRange(*doc)->get_text()));
    // The second text went in behind the first within the same element, not behind its end tag.
    EXPECT_EQ(S(RangeOver(*doc, *element)->get_text()), "Bb");
  }
}

// The single reference decodes to two code points, so the text is a, b, two characters at 2 and 3,
// then c and d. Half of a reference cannot be written in the source.
TEST(EmbeddedTextRangeTest, CharactersWithoutASourceOfTheirOwnCannotBeChanged) {
  TestEnvironment env;
  auto page = LoadPage(env, "locked.html", "<p id=e>ab&NotEqualTilde;cd</p>");
  auto doc = page->TopDocument();
  auto range = RangeOver(*doc, *FindById(*doc, "e"));
  range->move(kUnitCharacter, 1);
  // Covers offsets 1 and 2: the b and only the first half of the reference. The whole change is
  // refused, so b stays as well.
  range->moveEnd(kUnitCharacter, 2);
  EXPECT_FALSE(range->put_text(u"x"));
  EXPECT_EQ(S(RangeOver(*doc, *FindById(*doc, "e"))->get_text()),
            "ab\xE2\x89\x82\xCC\xB8"
            "cd");
  // A refused change must not mark the file as changed either.
  EXPECT_TRUE(page->ChangedFiles().empty());
  // The refused put_text left the range at 1..3. One back from its start is 0, and the next line
  // extends it over the a; counted from the end it would have been 2.
  range->move(kUnitCharacter, -1);  // moves count from the range's start
  range->moveEnd(kUnitCharacter, 1);
  EXPECT_TRUE(range->put_text(u"x"));  // the characters around it still can
  EXPECT_EQ(*page->CurrentSource(*doc), "<p id=e>xb&NotEqualTilde;cd</p>");
}

TEST(EmbeddedTextRangeTest, OtherRangesFollowAChange) {
  TestEnvironment env;
  auto page = LoadPage(env, "follow.html", "<body><p id=a>one two</p><p id=b>three</p>");
  auto doc = page->TopDocument();
  auto a = FindById(*doc, "a");
  auto b = FindById(*doc, "b");
  // Taken before the change and never moved, so it shows whether ranges behind an edit are
  // shifted. "three" begins at 8 in the body; replacing "two" with "2" brings it to 6, and an
  // offset left at 8 would read "ree".
  auto later = RangeOver(*doc, *b);
  auto range = RangeOver(*doc, *a);
  range->move(kUnitCharacter, 4);
  range->moveEnd(kUnitCharacter, 3);
  ASSERT_TRUE(range->put_text(u"2"));
  EXPECT_EQ(S(later->get_text()), "three");
  EXPECT_EQ(S(RangeOver(*doc, *b)->get_text()), "three");
  EXPECT_EQ(S(RangeOver(*doc, *a)->get_text()), "one 2");
  EXPECT_EQ(S(BodyRange(*doc)->get_text()), "one 2\r\nthree");
}

// The parent is the innermost element that holds the whole range, so it depends on both ends and
// not just on where the range starts.
TEST(EmbeddedTextRangeTest, ParentElementAndElementText) {
  TestEnvironment env;
  auto page = LoadPage(env, "parent.html",
                       "<body><div id=d contenteditable=true>one <b id=b>two</b> three</div>"
                       "<textarea id=t>x</textarea><input id=i value=y>");
  auto doc = page->TopDocument();
  auto body_range = BodyRange(*doc);
  ASSERT_TRUE(body_range->findText(u"two", 0, kFindWholeWord | kFindMatchCase));
  EXPECT_EQ(S(body_range->parentElement()->get_tagName()), "B");
  // The range still covers "two" from the search before, and this match begins at that same word,
  // so a search starts at the range's start and not behind it. The match runs out of the b
  // element, which makes the division its parent.
  ASSERT_TRUE(body_range->findText(u"two three", 0, 0));
  EXPECT_EQ(S(body_range->parentElement()->get_tagName()), "DIV");
  auto area = FindById(*doc, "t");
  EXPECT_EQ(S(RangeOver(*doc, *area)->parentElement()->get_tagName()), "TEXTAREA");
  EXPECT_EQ(S(RangeOver(*doc, *FindById(*doc, "i"))->parentElement()->get_tagName()), "INPUT");
  // A text area's text is not part of the body's range.
  EXPECT_FALSE(BodyRange(*doc)->moveToElementText(*area));
  // inRange: the word lies inside the division's range, not the other way round.
  auto division = RangeOver(*doc, *FindById(*doc, "d"));
  auto word = RangeOver(*doc, *FindById(*doc, "b"));
  EXPECT_EQ(division->inRange(*word), true);
  EXPECT_EQ(word->inRange(*division), false);
  // Ranges over two separate texts never contain one another, whatever their offsets are.
  EXPECT_EQ(division->inRange(*RangeOver(*doc, *area)), false);
}

}  // namespace
}  // namespace scrivla::host::testing
