/*
 * Reads YAML text and gives it the JSON meaning a Go client would. ParseYaml loads the document
 * and bounds its size with aliases expanded; the nodes it returns keep their scalars as text.
 * JsonTypeOf resolves that text to a type each time it is asked, without caching. CompactJson
 * walks the tree through AppendJson, which asks JsonTypeOf for the type and then converts with the
 * same scalar helpers, so a form accepted by one step must stay accepted by the other.
 */
#include "kube/config/yaml_values.h"

#include <yaml-cpp/depthguard.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>

#include "support/error.h"
#include "support/json_writer.h"
#include "support/printf.h"

namespace kube {
namespace {

// yaml-cpp's words for a syntax error, replaced by those of the Go YAML parser where the
// two describe the same problem.
std::string GoYamlProblem(const std::string& message) {
  static const std::pair<const char*, const char*> kWords[] = {
      {YAML::ErrorMsg::END_OF_MAP, "did not find expected key"},
      {YAML::ErrorMsg::END_OF_MAP_FLOW, "did not find expected ',' or '}'"},
      {YAML::ErrorMsg::END_OF_SEQ, "did not find expected '-' indicator"},
      {YAML::ErrorMsg::END_OF_SEQ_FLOW, "did not find expected ',' or ']'"},
      {YAML::ErrorMsg::UNKNOWN_TOKEN, "found character that cannot start any token"},
      {YAML::ErrorMsg::MAP_VALUE, "mapping values are not allowed in this context"},
      {YAML::ErrorMsg::MAP_KEY, "mapping keys are not allowed in this context"},
      {YAML::ErrorMsg::BLOCK_ENTRY, "block sequence entries are not allowed in this context"},
      {YAML::ErrorMsg::FLOW_END, "did not find expected node content"},
      {YAML::ErrorMsg::EOF_IN_SCALAR, "found unexpected end of stream"},
      {YAML::ErrorMsg::TAB_IN_INDENTATION, "found a tab character that violates indentation"},
  };
  for (const auto& [ours, go] : kWords)
    if (message == ours) return go;
  // yaml-cpp adds the offending character to this message, so only its beginning can be compared.
  if (message.starts_with(YAML::ErrorMsg::INVALID_ESCAPE)) return "found unknown escape character";
  return message;
}

// yaml-cpp expands a shorthand such as !!int to tag:yaml.org,2002:int, so callers pass only the
// last part.
bool IsTag(const YAML::Node& node, const char* name) { return node.Tag() == std::string("tag:yaml.org,2002:") + name; }

// Compares exact spellings: a mixed form such as "yEs" is in neither list, gives no value and ends
// up as a string.
std::optional<bool> YamlBool(const std::string& s) {
  static const char* const kTrue[] = {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"};
  static const char* const kFalse[] = {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"};
  for (const char* t : kTrue)
    if (s == t) return true;
  for (const char* f : kFalse)
    if (s == f) return false;
  return std::nullopt;
}

// An empty scalar is null only when plain; JsonTypeOf sorts out a quoted "" by its tag before it
// gets here.
bool YamlNull(const std::string& s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// An integer in any form Go's strconv.ParseInt(s, 0, 64) or ParseUint accepts ("0x1F",
// "0o17", "017", "0b101", "-42"), underscores already removed.
std::optional<std::string> YamlInteger(std::string_view s) {
  // The sign comes off before the base prefix, so "-0x1F" reads as -31. A second sign fails below,
  // because from_chars takes none for an unsigned type.
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A prefix needs at least one character after it. A bare "0x" falls through to the octal branch,
  // where "x" is no digit, and is rejected.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) {
    base = 8;
    s.remove_prefix(2);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    // "017" is read as octal 17, which is 15, while a lone "0" stays decimal. "08" fails as octal
    // and is then picked up by YamlFloat as 8.
    base = 8;
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Rejects both leftovers ("12abc" stops at the a) and values beyond 64 bits; the latter can
  // still resolve as floats.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) {
    // The lowest int64 has a magnitude one above INT64_MAX, so -9223372036854775808 passes and
    // -9223372036854775809 does not.
    if (value > uint64_t{INT64_MAX} + 1) return std::nullopt;
    return value == 0 ? "0" : "-" + std::to_string(value);
  }
  return std::to_string(value);
}

std::optional<double> YamlFloat(const std::string& s) {
  static const std::regex kFloat(R"(^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$)");
  static const std::map<std::string, double> kSpecial = {
      {".nan", NAN},       {".NaN", NAN},        {".NAN", NAN},        {".inf", INFINITY},
      {".Inf", INFINITY},  {".INF", INFINITY},   {"+.inf", INFINITY},  {"+.Inf", INFINITY},
      {"+.INF", INFINITY}, {"-.inf", -INFINITY}, {"-.Inf", -INFINITY}, {"-.INF", -INFINITY}};
  // Looked up first because the pattern accepts digits only. Signed forms of .nan are in neither
  // place and stay strings.
  if (auto it = kSpecial.find(s); it != kSpecial.end()) return it->second;
  if (!std::regex_match(s, kFloat)) return std::nullopt;
  // A literal beyond the range of a double, such as 1e999, comes back as infinity and still counts
  // as a number.
  return std::strtod(s.c_str(), nullptr);
}

std::string WithoutUnderscores(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '_') out += c;
  return out;
}

// The JSON text of a number scalar as the Go encoder writes the value it resolves to.
std::string NumberJson(const std::string& scalar) {
  std::string plain = WithoutUnderscores(scalar);
  // Integers are tried first to keep all their digits: 9007199254740993 would be rounded if it
  // went through a double.
  if (auto integer = YamlInteger(plain)) return *integer;
  double value = YamlFloat(plain).value_or(0);
  // JSON can express neither NaN nor infinity.
  if (std::isnan(value) || std::isinf(value)) return "null";
  char buffer[64];
  double magnitude = std::fabs(value);
  // Zero is excluded because it is below 1e-6 and would otherwise come out with an exponent. The
  // limits also keep the fixed form short enough for the buffer, at about 25 characters.
  bool scientific = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              scientific ? std::chars_format::scientific : std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  size_t n = text.size();
  // to_chars writes at least two exponent digits, so 5e-07 is cut to 5e-7. 1e-10 has no leading
  // zero to drop, and positive exponents start at 21.
  if (scientific && n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  return text;
}

// Recursion appends to the one output string, so no partial texts are built and joined. Aliased
// nodes are written out in full at each place they occur, which is why the budget check in
// ParseYaml matters here too.
void AppendJson(std::string& out, const YAML::Node& node) {
  switch (JsonTypeOf(node)) {
    case JsonType::Null:
      out += "null";
      return;
    case JsonType::Bool:
      out += YamlBool(node.Scalar()).value_or(false) ? "true" : "false";
      return;
    case JsonType::Number:
      out += NumberJson(node.Scalar());
      return;
    case JsonType::String:
      support::AppendJsonString(out, node.Scalar());
      return;
    case JsonType::Array: {
      out += '[';
      bool first = true;
      for (const auto& item : node) {
        if (!first) out += ',';
        first = false;
        AppendJson(out, item);
      }
      out += ']';
      return;
    }
    case JsonType::Object: {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : SortedEntries(node)) {
        if (!first) out += ',';
        first = false;
        support::AppendJsonString(out, key);
        out += ':';
        AppendJson(out, value);
      }
      out += '}';
      return;
    }
  }
}

// Counts the nodes a full walk visits, aliases expanded, until budget runs out: a few
// aliases of aliases can make a small document expand beyond any time limit.
bool WithinBudget(const YAML::Node& node, long& budget) {
  // The budget is shared by reference across the whole recursion, so it limits the total and not
  // each branch. Six levels of lists, each with ten aliases to the next, already mean a million
  // visits.
  if (--budget < 0) return false;
  if (node.IsSequence()) {
    for (const auto& item : node)
      if (!WithinBudget(item, budget)) return false;
  } else if (node.IsMap()) {
    // Keys are walked as well, since a YAML key may itself be a list, a map or an alias.
    for (const auto& entry : node)
      if (!WithinBudget(entry.first, budget) || !WithinBudget(entry.second, budget)) return false;
  }
  return true;
}

}  // namespace

YAML::Node ParseYaml(std::string_view text) {
  try {
    YAML::Node document = YAML::Load(std::string(text));
    // The allowance grows with the text so that a large document without aliases is not refused:
    // 2,000 bytes may expand to 102,000 nodes.
    long budget = 100'000 + static_cast<long>(text.size());
    if (!WithinBudget(document, budget)) throw support::Error("yaml: document contains excessive aliasing");
    return document;
  } catch (const YAML::DeepRecursion& e) {
    // DeepRecursion derives from YAML::Exception, so its handler has to stand first. Marks count
    // lines from zero, hence the added one.
    throw support::Error(support::Sprintf("yaml: line %d: exceeded max depth", e.mark.line + 1));
  } catch (const YAML::Exception& e) {
    std::string problem = GoYamlProblem(e.msg);
    if (e.mark.is_null()) throw support::Error("yaml: " + problem);
    throw support::Error(support::Sprintf("yaml: line %d: %s", e.mark.line + 1, problem.c_str()));
  }
}

JsonType JsonTypeOf(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      return JsonType::Null;
    case YAML::NodeType::Sequence:
      return JsonType::Array;
    case YAML::NodeType::Map:
      return JsonType::Object;
    case YAML::NodeType::Scalar:
      break;
  }
  // yaml-cpp tags quoted and block scalars "!", which keeps "123" or "true" in quotes a string.
  // Explicit tags decide next; a plain scalar or an unknown tag goes on to be judged by its text.
  const std::string& tag = node.Tag();
  if (tag == "!" || IsTag(node, "str") || IsTag(node, "binary") || IsTag(node, "timestamp")) return JsonType::String;
  if (IsTag(node, "bool")) return JsonType::Bool;
  if (IsTag(node, "int") || IsTag(node, "float")) return JsonType::Number;
  if (IsTag(node, "null")) return JsonType::Null;
  const std::string& s = node.Scalar();
  if (YamlNull(s)) return JsonType::Null;
  if (YamlBool(s)) return JsonType::Bool;
  // Only the test uses the stripped text: 1_000 is a number, while a_b stays a string and is
  // written with its underscore.
  std::string plain = WithoutUnderscores(s);
  if (YamlInteger(plain) || YamlFloat(plain)) return JsonType::Number;
  return JsonType::String;
}

const char* JsonTypeName(JsonType type) {
  switch (type) {
    case JsonType::Null:
      return "null";
    case JsonType::Bool:
      return "bool";
    case JsonType::Number:
      return "number";
    case JsonType::String:
      return "string";
    case JsonType::Array:
      return "array";
    case JsonType::Object:
      return "object";
  }
  return "";
}

std::vector<std::pair<std::string, YAML::Node>> SortedEntries(const YAML::Node& mapping) {
  // The map orders the keys by byte, and insert_or_assign lets a later entry win: b: 1, a: 2, b: 3
  // gives a: 2, b: 3.
  std::map<std::string, YAML::Node> entries;
  for (const auto& entry : mapping) {
    // A key that is null, a list or a map becomes the empty string, so several such keys share one
    // entry.
    std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
    entries.insert_or_assign(std::move(key), entry.second);
  }
  return {entries.begin(), entries.end()};
}

std::string CompactJson(const YAML::Node& node) {
  std::string out;
  AppendJson(out, node);
  return out;
}

}  // namespace kube
