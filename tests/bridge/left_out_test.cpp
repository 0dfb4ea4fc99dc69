// A check over a page whose frames fail in each way a page can make them fail: one stays
// silent, one answers its snapshot with an error, and the top frame itself may fail. The page
// side is scripted (its answers are the protocol's own), the rest is real: the native host's
// service of the call, the component made by its program identifier, the walker, the session
// and the scripted user. The rest of the page is checked, and the user is told what was left
// out: by the notice's own kind, which a script sees as data.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/browser/bridge_host.h"
#include "registered_component_test.h"
#include "ui/model/left_out_notice.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::host {
namespace {

using Dlg = ui::CSpellValidatorDlg;
using Part = ui::CLeftOutNotice::Part;

// The extension and the page as the host meets them over the connection. A frame answers
// every request at once, or never (its renderer frozen), or with an error or a malformed answer
// for its snapshot. It gives no text that was not in the snapshot.
class ScriptedPage : public IBridgeTransport {
 public:
  enum class Answers { kAlways, kNever, kSnapshotFails, kSnapshotMalformed };
  struct Frame {
    Answers answers = Answers::kAlways;
    Json elements = Json::array();
    Json unchecked;  // the snapshot's parts it cannot check, when set
    Json unplaced;   // the sync's corrections it could not place, when set
  };

  std::map<std::int64_t, Frame> frames;
  std::map<std::int64_t, int> requests;  // per frame, posted ones too
  std::vector<Json> replaced;            // the corrections posted
  std::vector<Json> responses;           // the host's answers to the extension

  bool SendText(std::string_view text) override {
    const Json message = *ParseMessage(text, nullptr);
    if (message["kind"] == "response") {
      responses.push_back(message);
      return true;
    }
    const std::int64_t frame_id = message.value("frame", std::int64_t{-1});
    ++requests[frame_id];
    const std::string op = message["op"];
    if (op == "replace") replaced.push_back(message["args"]);
    if (CBridgeSchema::Get().IsPosted(op)) return true;
    const std::int64_t id = message["id"];
    const Frame& frame = frames[frame_id];
    if (frame.answers == Answers::kNever) return true;
    if (op == "snapshot") {
      if (frame.answers == Answers::kSnapshotFails) {
        Queue(MakeErrorResponse(id, "TypeError: el.localName.toUpperCase is not a function"));
        return true;
      }
      if (frame.answers == Answers::kSnapshotMalformed) {
        Queue(MakeOkResponse(id, {{"url", 5}}));
        return true;
      }
      Json result = {
          {"url", "http://a.test/" + std::to_string(frame_id)},
          {"designMode", "off"},
          {"body", 1},
          {"selection", {{"type", "None"}, {"element", nullptr}, {"start", 0}, {"end", 0}}},
          {"elements", frame.elements},
          {"next", nullptr}};
      if (!frame.unchecked.is_null()) result["unchecked"] = frame.unchecked;
      Queue(MakeOkResponse(id, result));
    } else if (op == "sync") {
      Json result = Json::object();
      if (!frame.unplaced.is_null()) result["unplaced"] = frame.unplaced;
      Queue(MakeOkResponse(id, result));
    } else if (op == "selection") {
      Queue(MakeOkResponse(
          id, {{"selection", {{"type", "None"}, {"element", nullptr}, {"start", 0}, {"end", 0}}}}));
    } else {
      Queue(MakeErrorResponse(id, "not on this page"));
    }
    return true;
  }
  std::optional<std::string> ReceiveText() override {
    if (queued_.empty()) return std::nullopt;
    std::string text = std::move(queued_.front());
    queued_.pop_front();
    return text;
  }
  // Answers are there at once or never: a wait for one that is not there ends at once too.
  bool WaitForText(std::chrono::steady_clock::time_point) override { return !queued_.empty(); }

  static Json Element(std::int64_t id, Json parent, const std::string& tag, const std::string& kind,
                      Json attrs = Json::object()) {
    return {{"id", id},
            {"parent", parent},
            {"tag", tag},
            {"kind", kind},
            {"attrs", attrs},
            {"display", "inline"},
            {"visibility", "visible"}};
  }
  static Json TextArea(std::int64_t id, const std::string& name, const std::string& value) {
    Json e = Element(id, 1, "TEXTAREA", "textarea", {{"id", name}});
    e["value"] = value;
    return e;
  }
  static Json IFrame(std::int64_t id, const std::string& name, std::int64_t shows) {
    Json e = Element(id, 1, "IFRAME", "iframe", {{"id", name}});
    e["frame"] = shows;
    return e;
  }

 private:
  void Queue(const Json& message) { queued_.push_back(SerializeMessage(message)); }
  std::deque<std::string> queued_;
};

class LeftOut : public scrivla::testing::RegisteredComponentTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(RegisterComponent()); }

  // The toolbar's call, served by the native host over the scripted page; the answer.
  Json Check() {
    BridgeRequest invoke{1,
                         "invoke",
                         {{"tab", 3},
                          {"frame", 0},
                          {"method", "CheckAllLinkedDocuments"},
                          {"args", Json::array({{{"window", 0}}})}}};
    CBridgeHost(connection_).Serve(invoke);
    EXPECT_EQ(page_->responses.size(), 1u);
    return page_->responses.empty() ? Json() : page_->responses.back()["result"];
  }
  void Change(const std::string& replacement) {
    user_->AnswerDialog("validator", [this, replacement](platform::ModalDialog& dialog) {
      auto& validator = dynamic_cast<Dlg&>(dialog);
      shown_.push_back(validator.GetWord());
      validator.SetReplacementText(replacement);
      return Dlg::kChange;
    });
  }
  void ExpectNotice() {
    user_->AnswerDialog("left out", [this](platform::ModalDialog& dialog) {
      told_ = dynamic_cast<ui::CLeftOutNotice&>(dialog).Parts();
      return platform::IDOK;
    });
  }
  std::vector<std::string> Told() const {
    std::vector<std::string> lines;
    for (const Part& part : told_)
      lines.push_back(part.kind + " | " + part.frame + " | " + part.label);
    return lines;
  }

  std::shared_ptr<ScriptedPage> page_ = std::make_shared<ScriptedPage>();
  std::shared_ptr<CBridgeConnection> connection_ = std::make_shared<CBridgeConnection>(page_);
  std::vector<std::string> shown_;
  std::vector<Part> told_;
};

TEST_F(LeftOut, FramesThatFailAreNamedAndEverythingElseIsCheckedAndPlaced) {
  using P = ScriptedPage;
  page_->frames[0].elements = {P::Element(1, nullptr, "BODY", "body"),
                               P::TextArea(2, "ta", "one wrold"),
                               P::IFrame(3, "frozen", 5),
                               P::IFrame(4, "broken", 7),
                               P::IFrame(6, "fine", 9),
                               P::IFrame(8, "garbled", 11)};
  page_->frames[0].unchecked = {{{"kind", "code editor"}, {"label", "div#source"}}};
  page_->frames[0].unplaced = {{{"word", "world"}, {"label", "text area 'ta'"}}};
  page_->frames[5].answers = P::Answers::kNever;
  page_->frames[7].answers = P::Answers::kSnapshotFails;
  page_->frames[11].answers = P::Answers::kSnapshotMalformed;
  page_->frames[9].elements = {P::Element(1, nullptr, "BODY", "body"),
                               P::TextArea(2, "other", "teh end"),
                               P::Element(3, 1, "TEXTAREA", "textarea", {{"id", "long"}})};
  Change("world");
  Change("the");
  user_->AnswerBox(platform::IDOK);
  ExpectNotice();

  const Json answer = Check();
  EXPECT_EQ(answer["hresult"], 0u);
  EXPECT_EQ(shown_, (std::vector<std::string>{"wrold", "teh"}));
  ASSERT_EQ(user_->Boxes().size(), 1u);
  EXPECT_EQ(user_->Boxes()[0].text, "The Spelling check is complete.");
  EXPECT_EQ(Told(),
            (std::vector<std::string>{"code editor | the page | div#source",
                                      "frame | frame \"frozen\" | did not answer in time",
                                      "frame | frame \"broken\" | could not be read: TypeError: "
                                      "el.localName.toUpperCase is not a function",
                                      "frame | frame \"garbled\" | answered wrongly",
                                      "text | frame \"fine\" | textarea#long: could not be read",
                                      "correction | the page | world in text area 'ta'"}));
  // The frozen frame was asked once; the corrections went to their own frames.
  EXPECT_EQ(page_->requests[5], 1);
  ASSERT_EQ(page_->replaced.size(), 2u);
  EXPECT_EQ(connection_->stats().timed_out, 1u);
}

TEST_F(LeftOut, ATopFrameThatCannotBeReadIsToldNotPassedOverInSilence) {
  page_->frames[0].answers = ScriptedPage::Answers::kSnapshotFails;
  user_->AnswerBox(platform::IDOK);
  ExpectNotice();
  const Json answer = Check();
  EXPECT_NE(answer["hresult"], 0u);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Told(), (std::vector<std::string>{"frame | the page | could not be read: TypeError: "
                                              "el.localName.toUpperCase is not a function"}));
}

}  // namespace
}  // namespace scrivla::host
