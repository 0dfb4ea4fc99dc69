/*
 * Finds the script elements of a page by searching its text, without building a document, and runs
 * their programs in a new engine. RunPage starts the engine, runs the programs until one fails,
 * then reads `external` back. The engine writes into `result` by reference, so `result` is
 * declared before it and outlives it.
 */
#include "host/script/script_host.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "host/script/script_engine.h"

// Running pages: the scripts of a page, in order, in one engine.

namespace scrivla::host {
namespace {

// The value of attribute `name` in the start tag `tag` (lower-cased), or nullopt.
std::optional<std::string> AttributeOf(const std::string& tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    // Whitespace must come before the name, so "type" inside "data-type" is passed over.
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' ||
                                   tag[at - 1] == '\n' || tag[at - 1] == '\r');
    std::size_t after = at + name.size();
    while (after < tag.size() && tag[after] == ' ') ++after;
    if (!starts || after >= tag.size() || tag[after] != '=') {
      at += name.size();
      continue;
    }
    ++after;
    while (after < tag.size() && tag[after] == ' ') ++after;
    if (after < tag.size() && (tag[after] == '"' || tag[after] == '\'')) {
      const char quote = tag[after];
      const std::size_t end = tag.find(quote, after + 1);
      // Without a closing quote the value is the rest of the tag.
      return tag.substr(after + 1, end == std::string::npos ? std::string::npos : end - after - 1);
    }
    std::size_t end = after;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\n' &&
           tag[end] != '>')
      ++end;
    return tag.substr(after, end - after);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> CScriptHost::ScriptsOf(std::string_view page) {
  // Only ASCII letters change, one byte for one, so positions found in the copy also fit `page`,
  // from which the program is cut with its case intact.
  std::string lower(page);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t body = tag_end + 1;
    const std::size_t close = lower.find("</script", body);
    // A script that is never closed runs to the end of the page.
    const std::size_t end = close == std::string::npos ? lower.size() : close;
    const std::optional<std::string> type = AttributeOf(lower.substr(at, tag_end - at), "type");
    // A missing or empty type counts as JavaScript; another one, such as "text/vbscript", is
    // skipped.
    if (!type || type->empty() || *type == "text/javascript" || *type == "text/jscript" ||
        *type == "application/javascript") {
      scripts.emplace_back(page.substr(body, end - body));
    }
    // Continuing after the body keeps a "<script" inside a program's strings from starting a new
    // element.
    at = end;
  }
  return scripts;
}

ScriptPageResult CScriptHost::RunPage(std::string_view page, const ScriptPageOptions& options) {
  ScriptPageResult result;
  try {
    script::CScriptEngine engine(options, result);
    if (!engine.Start()) {
      result.error = "the script engine cannot start";
      return result;
    }
    // A page without scripts therefore counts as run.
    result.ran = true;
    for (const std::string& program : ScriptsOf(page)) {
      if (!engine.Run(program, result.error)) {
        result.ran = false;
        break;
      }
    }
    // Also done after a failed program, so what the page had set by then is still reported.
    engine.ReadExternal();
  } catch (const std::exception& failure) {
    result.ran = false;
    result.error = failure.what();
  }
  return result;
}

}  // namespace scrivla::host
