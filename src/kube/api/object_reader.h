#pragma once
// One API object read into its typed view, with two simdjson parsers that keep buffers to
// fit the largest object they have read: the DOM parser, which checks an object whole and
// reads it fast, and the on-demand parser, which reads only the fields the checks want, as
// Go's decoder reads them, where the DOM cannot stand in for it (a number's text quoted in a
// message; what Go accepts and the DOM parser refuses: invalid UTF-8, lone surrogates, very
// deep nesting, numbers beyond 64 bits).
#include <simdjson.h>

#include <cstddef>
#include <string_view>

#include "kube/api/decode_metadata.h"
#include "kube/api/json_field.h"

namespace kube {

// How one kind of object is read, for the code that is the same for every kind.
struct ObjectKind {
  const char* kind;      // "Pod"
  const char* listKind;  // "PodList"
  const char* goType;    // "v1.Pod"
  // Reads object into out, a value of the kind's type, which it first sets to the default.
  void (*decode)(JsonField& object, GoField self, void* out, ObjectName& id);
};

class ObjectReader {
 public:
  // The calling thread's reader.
  static ObjectReader& OfThisThread();

  // Whether the DOM parser takes raw (followed by kBodyPadding readable bytes) as one
  // well-formed value; root is then that value until the next call.
  bool ParseWhole(std::string_view raw, simdjson::dom::element& root);

  // Reads raw (followed by kBodyPadding readable bytes), an object of kind, into out, a
  // value of its type (a null leaves it as it is); throws support::Error with Go's text. root, when given, is raw
  // parsed whole. holder and pathName place the object in messages ("PodList", "items"); itemNumber counts from 1 in a
  // list, 0 for an object read alone, and names the object when it has no name.
  void Read(std::string_view raw, const simdjson::dom::element* root, const ObjectKind& kind, const char* holder,
            std::string_view pathName, size_t itemNumber, void* out);

 private:
  simdjson::dom::parser dom_;
  simdjson::ondemand::parser onDemand_;
};

}  // namespace kube
