#pragma once
// One value inside an API object, read from simdjson's DOM (an object the DOM parser took
// whole) or with its on-demand parser. A value of the wrong JSON type is not thrown at once:
// like Go's decoder, the first such error of an object is kept (with the object's name added
// by the caller) and the rest is still read.
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/timestamp.h"

namespace kube {

// The first error met while reading one object.
class DecodeErrors {
 public:
  void Add(std::string text) {
    if (!first_) first_ = std::move(text);
  }
  const std::optional<std::string>& First() const { return first_; }
  // The DOM keeps a number's value, not its text, which a message quotes: such an object is
  // read again on demand.
  void NeedText() { needText_ = true; }
  bool TextNeeded() const { return needText_; }

 private:
  std::optional<std::string> first_;
  bool needText_ = false;
};

// The Go names a message needs for a value of the wrong type: the struct that holds the
// field ("DeploymentStatus") and the field's type ("int32", "v1.PodPhase").
struct GoField {
  const char* goStruct;
  const char* goType;
};

class JsonField {
 public:
  JsonField(simdjson::ondemand::value value, const JsonField* parent, std::string_view name, DecodeErrors& errors)
      : value_(value), parent_(parent), name_(name), errors_(errors) {}
  JsonField(simdjson::dom::element element, const JsonField* parent, std::string_view name, DecodeErrors& errors)
      : element_(element), dom_(true), parent_(parent), name_(name), errors_(errors) {}
  JsonField(const JsonField&) = delete;
  JsonField& operator=(const JsonField&) = delete;

  // Scalars. null leaves the target as it is (an optional becomes absent, as a Go pointer
  // does); any other JSON type records Go's "cannot unmarshal" error.
  void Read(std::string& out, GoField field);
  void Read(std::optional<std::string>& out, GoField field);
  void Read(int32_t& out, const char* goStruct);
  void Read(std::optional<int32_t>& out, const char* goStruct);
  void Read(int64_t& out, const char* goStruct);  // Go's int
  void Read(bool& out, const char* goStruct);
  // An RFC 3339 time (metav1.Time); an unparsable text records Go's time.Parse error and
  // the field's name.
  void Read(std::optional<support::Timestamp>& out, const char* goStruct);

  // A struct: fn(name, member) for each member. A map: fn(key, entry) for each entry.
  // An array: fn(element) for each element. null reads as empty.
  template <class Fn>
  void ForEachMember(GoField field, Fn&& fn) {
    ForEachKey(field, true, {&fn, &CallWithKey<Fn>});
  }
  template <class Fn>
  void ForEachEntry(GoField field, Fn&& fn) {
    ForEachKey(field, false, {&fn, &CallWithKey<Fn>});
  }
  template <class Fn>
  void ForEachElement(GoField field, Fn&& fn) {
    ForEachElement(field, {&fn, &Call<Fn>});
  }

  bool IsNull();

 private:
  // A callback for each value of a container, passed by reference without a template, so
  // that the walks over both parsers are compiled once rather than for every caller.
  struct Visit {
    void* fn;
    void (*call)(void* fn, std::string_view key, JsonField& value);
  };
  template <class Fn>
  static void CallWithKey(void* fn, std::string_view key, JsonField& value) {
    (*static_cast<std::remove_reference_t<Fn>*>(fn))(key, value);
  }
  template <class Fn>
  static void Call(void* fn, std::string_view, JsonField& value) {
    (*static_cast<std::remove_reference_t<Fn>*>(fn))(value);
  }

  // The members of an object. A struct's keys name fields and lengthen the path of messages;
  // a map's keys are data, and its entries share the map's place.
  void ForEachKey(GoField field, bool keysAreFields, Visit visit);
  void ForEachElement(GoField field, Visit visit);

  // True when the value has the wanted type; false for null (nothing to read) and for
  // another type (error recorded).
  bool Expect(simdjson::ondemand::json_type wanted, GoField field);
  std::optional<simdjson::ondemand::json_type> Type();
  std::optional<std::string_view> String(GoField field);
  template <class Int>
  std::optional<Int> Integer(GoField field);
  // Records a parser failure; true when there was one.
  bool Fail(simdjson::error_code error);
  void TypeError(std::string_view jsonValue, GoField field);
  std::string Path() const;

  simdjson::ondemand::value value_;
  simdjson::dom::element element_;
  bool dom_ = false;  // element_ is the value, else value_
  const JsonField* parent_;
  std::string_view name_;
  DecodeErrors& errors_;
};

}  // namespace kube
