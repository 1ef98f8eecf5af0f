/*
 * Renders each located Diagnostic in one of three formats: a GNU-style line written and flushed at
 * once, a GCC-style JSON array, or a SARIF 2.1.0 log. diagnosticwriter picks the writer by
 * DiagFormat. The JSON and SARIF writers keep each diagnostic's rendered text until finish, which
 * writes the whole document and empties the store, so finish has to follow the last diagnostic.
 * describe and notetext give the wording all three share, and jsonstring and fileuri escape that
 * text for JSON strings and file URIs.
 */
#include "diagnostics/formats.h"

#include <cctype>
#include <cstdint>

#include "diagnostics/errors.h"

namespace quarl {

namespace {

using Severity = Diagnostic::Severity;

// A byte of source text that would break the line it is written on, or
// the document's quoting, shows as '?'.
std::string printable(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = '?';
  return out;
}

// Error, and any value outside the three listed cases, falls out of the switch and gives "error".
const char* severityword(Severity s) {
  switch (s) {
    case Severity::warning: return "warning";
    case Severity::fatal: return "fatal error";
    case Severity::error: break;
  }
  return "error";
}

// The rules every run may report, in a fixed order: the error kinds by
// letter, the warnings, then the ends of a run.
struct Rule {
  std::string id;
  std::string name;  // an identifier, as SARIF's tools want a rule's name
  std::string text;  // what it reports
};

// Each run of letters and digits becomes one word with its first character upper-cased and the
// rest kept as they are, and every other byte is dropped: "Mult. def." gives "MultDef", "jp-to-jr"
// gives "JpToJr", and "Z80-specific instruction" gives "Z80SpecificInstruction".
std::string identifier(std::string_view words) {
  std::string out;
  bool upper = true;
  for (char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return out;
}

// The SARIF ruleIndex is a position in this list, so its order is kErrKinds one-letter error ids
// (such as "B", named "BalanceError"), then kWarnings warning rules, then fatal and failure.
std::vector<Rule> allrules() {
  std::vector<Rule> rules;
  for (int k = 0; k < kErrKinds; ++k)
    rules.push_back({std::string(1, kErrLetters[k]), identifier(kErrNames[k]) + "Error",
                     std::string(kErrNames[k]) + " error"});
  for (int w = 0; w < kWarnings; ++w)
    rules.push_back({kWarningRule[w], identifier(kWarningRule[w]), kWarningText[w]});
  rules.push_back({kRuleFatal, "RunEnded", "A condition that ends the run"});
  rules.push_back({kRuleFailure, "RunFailed", "A failure that fails the run without ending it"});
  return rules;
}

// "file:line:column: " of a place; the column left out where none is known.
std::string gnuplace(const Place& p) {
  std::string s(p.path.empty() ? p.file : p.path);
  s += ':' + std::to_string(p.line) + ':';
  if (p.at.start > 0) s += std::to_string(p.at.start) + ':';
  return s + ' ';
}

class GnuWriter final : public DiagnosticWriter {
 public:
  explicit GnuWriter(std::FILE* out) : out_(out) {}
  void diagnostic(const Diagnostic& d) override {
    // A diagnostic with no file is prefixed with the program's name instead of a place.
    std::string text = d.at.file.empty() ? std::string("quarl: ") : gnuplace(d.at);
    text += severityword(d.severity);
    text += ": " + describe(d);
    // The bracketed rule is left off for fatal and failure messages; each note follows on a line
    // of its own.
    if (d.severity != Severity::fatal && d.rule != kRuleFailure) text += " [" + std::string(d.rule) + "]";
    text += '\n';
    for (const Note& n : d.notes) text += gnuplace(n.at) + "note: " + notetext(n) + '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
  }

 private:
  std::FILE* out_;
};

// GCC's -fdiagnostics-format=json: one array of the diagnostics, each with
// its caret and finish (the last byte at fault), its notes as children.
// "column" counts bytes, as in the gnu form (GCC's
// -fdiagnostics-column-unit=byte).
std::string jsonpoint(const Place& p, int byte, int shown) {
  const std::string file = jsonstring(p.path.empty() ? p.file : p.path);
  return "{\"file\": " + file + ", \"line\": " + std::to_string(p.line) +
         ", \"display-column\": " + std::to_string(shown) +
         ", \"byte-column\": " + std::to_string(byte) + ", \"column\": " + std::to_string(byte) +
         "}";
}

std::string jsonlocations(const Place& p) {
  if (p.file.empty()) return "[]";
  // A place without columns is the line's start.
  const int start = p.at.start > 0 ? p.at.start : 1;
  // Display columns come from the wide columns when they are set; otherwise the byte columns are
  // used for display as well.
  const int shown = p.wide.shownstart > 0 ? p.wide.shownstart : start;
  std::string s = "[{\"caret\": " + jsonpoint(p, start, shown);
  if (p.at.end > p.at.start + 1)
    s += ", \"finish\": " + jsonpoint(p, p.at.end - 1, p.wide.shownend > 0 ? p.wide.shownend - 1 : p.at.end - 1);
  return s + "}]";
}

class JsonWriter final : public DiagnosticWriter {
 public:
  explicit JsonWriter(std::FILE* out) : out_(out) {}
  void diagnostic(const Diagnostic& d) override {
    std::string s = "{\"kind\": \"" + std::string(severityword(d.severity)) + "\", \"message\": " +
                    jsonstring(describe(d));
    // As in the gnu form, the rule is named only for messages that are neither fatal nor failures.
    if (d.severity != Severity::fatal && d.rule != kRuleFailure)
      s += ", \"option\": " + jsonstring(d.rule);
    s += ", \"column-origin\": 1, \"escape-source\": false, \"locations\": " + jsonlocations(d.at);
    s += ", \"children\": [";
    for (std::size_t i = 0; i < d.notes.size(); ++i) {
      const Note& n = d.notes[i];
      if (i) s += ", ";
      s += "{\"kind\": \"note\", \"message\": " + jsonstring(notetext(n)) +
           ", \"locations\": " + jsonlocations(n.at) + "}";
    }
    s += "]}";
    // Held until finish, which joins the items into one array, separated by ",\n ".
    items_.push_back(std::move(s));
  }
  void finish() override {
    std::string doc = "[";
    for (std::size_t i = 0; i < items_.size(); ++i) doc += (i ? ",\n " : "") + items_[i];
    doc += "]\n";
    std::fwrite(doc.data(), 1, doc.size(), out_);
    std::fflush(out_);
    items_.clear();
  }

 private:
  std::FILE* out_;
  std::vector<std::string> items_;
};

// SARIF 2.1.0: one run, the rules of every kind, a result for each
// diagnostic with its notes as related locations. Columns are characters
// (unicodeCodePoints); relative names are taken from SRCROOT, the working
// directory.
class SarifWriter final : public DiagnosticWriter {
 public:
  SarifWriter(std::FILE* out, ToolInfo tool) : out_(out), tool_(std::move(tool)), rules_(allrules()) {}

  void diagnostic(const Diagnostic& d) override {
    // A linear search by id; a rule that is not in the list gets a ruleId but no ruleIndex.
    std::size_t index = 0;
    while (index < rules_.size() && rules_[index].id != d.rule) ++index;
    std::string s = "{\"ruleId\": " + jsonstring(d.rule);
    if (index < rules_.size()) s += ", \"ruleIndex\": " + std::to_string(index);
    s += ", \"level\": \"";
    // SARIF has no fatal level here, so both fatal and error are written as "error".
    s += d.severity == Severity::warning ? "warning" : "error";
    s += "\", \"message\": {\"text\": " + jsonstring(describe(d)) + "}";
    if (!d.at.file.empty()) s += ", \"locations\": [" + location(d.at, "") + "]";
    if (!d.notes.empty()) {
      s += ", \"relatedLocations\": [";
      for (std::size_t i = 0; i < d.notes.size(); ++i) {
        if (i) s += ", ";
        // Notes become relatedLocations, with ids numbered from 1 in note order.
        s += location(d.notes[i].at, notetext(d.notes[i]), static_cast<int>(i) + 1);
      }
      s += "]";
    }
    s += "}";
    results_.push_back(std::move(s));
  }

  void finish() override {
    std::string doc =
        "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
        " \"version\": \"2.1.0\",\n"
        " \"runs\": [{\"tool\": {\"driver\": {\"name\": " +
        jsonstring(tool_.name) + ", \"version\": " + jsonstring(tool_.version) +
        ", \"rules\": [";
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      const Rule& r = rules_[i];
      doc += (i ? ",\n   " : "\n   ");
      doc += "{\"id\": " + jsonstring(r.id) + ", \"name\": " + jsonstring(r.name) +
             ", \"shortDescription\": {\"text\": " + jsonstring(r.text + ".") + "}}";
    }
    // SRCROOT is the working directory as a file URI, with a trailing slash added when it lacks
    // one, so relative URIs resolve inside it rather than beside it.
    doc += "]}},\n  \"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": " +
           jsonstring(fileuri(tool_.workdir.ends_with('/') ? tool_.workdir : tool_.workdir + "/")) +
           "}},\n  \"columnKind\": \"unicodeCodePoints\",\n  \"results\": [";
    for (std::size_t i = 0; i < results_.size(); ++i) doc += (i ? ",\n   " : "\n   ") + results_[i];
    doc += "]}]}\n";
    std::fwrite(doc.data(), 1, doc.size(), out_);
    std::fflush(out_);
    results_.clear();
  }

 private:
  static std::string location(const Place& p, std::string_view message, int id = 0) {
    std::string_view path = p.path.empty() ? p.file : p.path;
    std::string s = "{";
    if (id) s += "\"id\": " + std::to_string(id) + ", ";
    s += "\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + jsonstring(fileuri(path));
    if (!path.starts_with('/')) s += ", \"uriBaseId\": \"SRCROOT\"";
    s += "}, \"region\": {\"startLine\": " + std::to_string(p.line);
    if (p.wide.start > 0) {
      s += ", \"startColumn\": " + std::to_string(p.wide.start);
      if (p.wide.end > p.wide.start) s += ", \"endColumn\": " + std::to_string(p.wide.end);
    }
    s += "}}";
    if (!message.empty()) s += ", \"message\": {\"text\": " + jsonstring(message) + "}";
    return s + "}";
  }

  std::FILE* out_;
  ToolInfo tool_;
  std::vector<Rule> rules_;
  std::vector<std::string> results_;
};

}  // namespace

// The message, then ": detail", then the subject quoted and made printable, so a message "Value
// error" with subject "300" gives "Value error: '300'".
std::string describe(const Diagnostic& d) {
  std::string s(d.message);
  if (!d.detail.empty()) s += ": " + std::string(d.detail);
  if (!d.subject.empty()) s += ": '" + printable(d.subject) + "'";
  return s;
}

std::string notetext(const Note& n) {
  if (n.kind == Origin::Kind::include) return "included from here";
  return "in the expansion of macro '" + printable(n.macro) + "'";
}

std::string jsonstring(std::string_view s) {
  std::string out = "\"";
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A UTF-8 sequence of 2 to 4 bytes, the shortest form, no surrogate,
    // not past U+10FFFF; anything else is one byte that stands for no
    // character.
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    bool ok = n && c <= 0xF4 && i + n <= s.size();
    std::uint32_t cp = ok ? (c & (0x7F >> n)) : 0;
    for (std::size_t j = 1; ok && j < n; ++j) {
      const auto b = static_cast<unsigned char>(s[i + j]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Two-byte forms need no range test here, since a lead of at least C2 already gives 0x80 or
    // more.
    ok = ok && !(n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
         !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\\ufffd";
      ++i;
    }
  }
  return out + "\"";
}

std::string fileuri(std::string_view path) {
  std::string out = path.starts_with('/') ? "file://" : "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::unique_ptr<DiagnosticWriter> diagnosticwriter(DiagFormat f, std::FILE* out, ToolInfo tool) {
  switch (f) {
    case DiagFormat::gnu: return std::make_unique<GnuWriter>(out);
    case DiagFormat::json: return std::make_unique<JsonWriter>(out);
    case DiagFormat::sarif: return std::make_unique<SarifWriter>(out, std::move(tool));
    // The text format has no writer and yields null.
    case DiagFormat::text: break;
  }
  return nullptr;
}

}  // namespace quarl
