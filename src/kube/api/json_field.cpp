/*
 * Reads single JSON values into C++ targets by Go's decoding rules, over either simdjson parser.
 * Containers are walked by callback: each child is a JsonField of its own, linked upward through
 * parent_ and sharing one DecodeErrors, so a message can give the full path. A scalar read checks
 * the type, then converts, and leaves its target alone on failure. Parser failures are recorded in
 * the same place and end the walk they occur in.
 */
#include "kube/api/json_field.h"

#include <charconv>
#include <limits>
#include <vector>

#include "support/time_parse_error.h"

namespace kube {
namespace {

using simdjson::ondemand::json_type;

const char* TypeName(json_type type) {
  switch (type) {
    case json_type::object:
      return "object";
    case json_type::array:
      return "array";
    case json_type::string:
      return "string";
    case json_type::number:
      return "number";
    case json_type::boolean:
      return "bool";
    case json_type::null:
      return "null";
  }
  return "value";
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Go's strconv.ParseInt on the number's own text: no fraction, no exponent.
template <class Int>
std::optional<Int> ParseInteger(std::string_view literal) {
  Int value{};
  auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  // The whole literal must be used up: "1.5" and "1e3" stop early at the '.' and the 'e' and are
  // refused, while a value beyond Int's range sets error.
  if (error != std::errc() || end != literal.data() + literal.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string JsonField::Path() const {
  std::vector<std::string_view> names;
  // Names are collected from this value up to the root, hence the reverse pass below. Root
  // "items", then "status" and "phase", gives "items.status.phase"; values without a name add
  // nothing.
  for (const JsonField* f = this; f != nullptr; f = f->parent_)
    if (!f->name_.empty()) names.push_back(f->name_);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += *it;
  }
  return path;
}

void JsonField::TypeError(std::string_view jsonValue, GoField field) {
  // A string found in a deployment list's count gives "json: cannot unmarshal string into Go
  // struct field DeploymentStatus.items.status.availableReplicas of type int32".
  errors_.Add("json: cannot unmarshal " + std::string(jsonValue) + " into Go struct field " + field.goStruct + "." +
              Path() + " of type " + field.goType);
}

bool JsonField::Fail(simdjson::error_code error) {
  if (error == simdjson::SUCCESS) return false;
  errors_.Add(std::string("couldn't decode the answer: ") + simdjson::error_message(error));
  return true;
}

void JsonField::ForEachKey(GoField field, bool keysAreFields, Visit visit) {
  if (!Expect(json_type::object, field)) return;
  if (dom_) {
    // value_unsafe is allowed here because Expect has confirmed the type. A map entry takes the
    // map's own parent and name, so its key stays out of the path.
    for (auto [key, element] : simdjson::dom::object(element_.get_object().value_unsafe())) {
      JsonField child(element, keysAreFields ? this : parent_, keysAreFields ? key : name_, errors_);
      visit.call(visit.fn, key, child);
    }
    return;
  }
  simdjson::ondemand::object object;
  if (Fail(value_.get_object().get(object))) return;
  for (auto member : object) {
    std::string_view key;
    simdjson::ondemand::value value;
    // The key is taken before the value, as the on-demand parser moves forward through the text. A
    // failure ends the walk, and members already visited keep what they read.
    if (Fail(member.unescaped_key().get(key)) || Fail(member.value().get(value))) return;
    JsonField child(value, keysAreFields ? this : parent_, keysAreFields ? key : name_, errors_);
    visit.call(visit.fn, key, child);
  }
}

void JsonField::ForEachElement(GoField field, Visit visit) {
  if (!Expect(json_type::array, field)) return;
  if (dom_) {
    for (simdjson::dom::element element : simdjson::dom::array(element_.get_array().value_unsafe())) {
      // An element takes its array's parent and name, so paths carry no index, as in
      // "items.status.conditions.type".
      JsonField child(element, parent_, name_, errors_);
      visit.call(visit.fn, {}, child);
    }
    return;
  }
  simdjson::ondemand::array array;
  if (Fail(value_.get_array().get(array))) return;
  for (auto element : array) {
    simdjson::ondemand::value value;
    if (Fail(element.get(value))) return;
    JsonField child(value, parent_, name_, errors_);
    visit.call(visit.fn, {}, child);
  }
}

std::optional<json_type> JsonField::Type() {
  if (!dom_) {
    json_type type{};
    if (Fail(value_.type().get(type))) return std::nullopt;
    return type;
  }
  switch (element_.type()) {
    case simdjson::dom::element_type::ARRAY:
      return json_type::array;
    case simdjson::dom::element_type::OBJECT:
      return json_type::object;
    case simdjson::dom::element_type::STRING:
      return json_type::string;
    case simdjson::dom::element_type::BOOL:
      return json_type::boolean;
    case simdjson::dom::element_type::NULL_VALUE:
      return json_type::null;
    // The DOM has several numeric types where JSON has one; Integer tells them apart.
    default:
      return json_type::number;
  }
}

bool JsonField::Expect(json_type wanted, GoField field) {
  auto type = Type();
  if (!type) return false;
  if (*type == wanted) return true;
  if (*type != json_type::null) TypeError(TypeName(*type), field);
  return false;
}

bool JsonField::IsNull() {
  if (dom_) return element_.is_null();
  json_type type{};
  // A parser failure counts as not null and goes unrecorded here; it is left to the type check of
  // the read that follows.
  return value_.type().get(type) == simdjson::SUCCESS && type == json_type::null;
}

std::optional<std::string_view> JsonField::String(GoField field) {
  std::string_view text;
  if (!Expect(json_type::string, field)) return std::nullopt;
  if (dom_) return element_.get_string().value_unsafe();
  if (Fail(value_.get_string().get(text))) return std::nullopt;
  return text;
}

template <class Int>
std::optional<Int> JsonField::Integer(GoField field) {
  if (!Expect(json_type::number, field)) return std::nullopt;
  std::string literal;
  if (!dom_) {
    // The raw token can carry trailing whitespace, which would fail the parse and show up in the
    // message.
    literal = TrimRight(value_.raw_json_token());
  } else if (element_.is_int64()) {
    int64_t value = element_.get_int64().value_unsafe();
    // For int32, 3000000000 is out of range, so its text goes on to ParseInteger, fails there and
    // puts "number 3000000000" in the error.
    if (value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max())
      return static_cast<Int>(value);
    // An integer's text is its value's: JSON allows no leading zeros or plus ("-0" fits).
    literal = std::to_string(value);
  } else if (element_.is_uint64()) {
    // Reached only by values above int64's maximum, so the parse below fails for either width and
    // the error is recorded.
    literal = std::to_string(element_.get_uint64().value_unsafe());
  } else {
    // A value such as 1.0 has lost its spelling in the DOM. No error is added; the flag makes
    // ObjectReader read the object again on demand, where the literal is at hand.
    errors_.NeedText();
    return std::nullopt;
  }
  if (auto n = ParseInteger<Int>(literal)) return n;
  TypeError("number " + literal, field);
  return std::nullopt;
}

void JsonField::Read(std::string& out, GoField field) {
  if (auto text = String(field)) out.assign(*text);
}

void JsonField::Read(std::optional<std::string>& out, GoField field) {
  // Handled first because String treats null as nothing to read and would leave an earlier value
  // standing.
  if (IsNull()) return out.reset();
  if (auto text = String(field)) out.emplace(*text);
}

void JsonField::Read(int32_t& out, const char* goStruct) {
  if (auto n = Integer<int32_t>({goStruct, "int32"})) out = *n;
}

void JsonField::Read(std::optional<int32_t>& out, const char* goStruct) {
  if (IsNull()) return out.reset();
  if (auto n = Integer<int32_t>({goStruct, "int32"})) out = *n;
}

void JsonField::Read(int64_t& out, const char* goStruct) {
  if (auto n = Integer<int64_t>({goStruct, "int"})) out = *n;
}

void JsonField::Read(bool& out, const char* goStruct) {
  bool value = false;
  if (!Expect(json_type::boolean, {goStruct, "bool"})) return;
  if (dom_) {
    out = element_.get_bool().value_unsafe();
  } else if (!Fail(value_.get_bool().get(value))) {
    out = value;
  }
}

void JsonField::Read(std::optional<support::Timestamp>& out, const char* goStruct) {
  if (IsNull()) return out.reset();
  auto text = String({goStruct, "string"});
  if (!text) return;
  if (auto t = support::ParseRfc3339(*text)) {
    out = *t;
  } else {
    // The value is a string but not a time: out keeps what it had, and the message carries the
    // path.
    errors_.Add(support::Rfc3339ParseErrorText(*text) + " in Go struct field " + goStruct + "." + Path());
  }
}

}  // namespace kube
