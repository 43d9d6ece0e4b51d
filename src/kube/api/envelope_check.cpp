/*
 * Accepts or rejects an answer by its envelope alone, testing syntax first, then the top-level
 * type, then a recorded type error and last the kind, so the earliest failing test decides the
 * message thrown.
 */
#include "kube/api/envelope_check.h"

#include "kube/config/version_kind.h"
#include "support/error.h"

namespace kube {

void CheckEnvelope(const std::optional<std::string>& syntaxError, const Envelope& envelope,
                   const std::string& expectedKind, const std::string& resource) {
  if (syntaxError) throw support::Error(kVersionKindError + *syntaxError);
  if (envelope.topLevelType == "null")
    throw support::Error("the server answered null where a " + expectedKind + " was expected (get " + resource + ")");
  if (envelope.topLevelType != "object")
    throw support::Error(std::string(kVersionKindError) + "json: cannot unmarshal " + envelope.topLevelType +
                         " into Go value of type " + kVersionKindGoType);
  if (envelope.typeError) throw support::Error(kVersionKindError + *envelope.typeError);
  // An answer with no kind, or an empty one, passes; only a differing kind is refused.
  if (!envelope.kind || envelope.kind->empty() || *envelope.kind == expectedKind) return;
  // A missing apiVersion counts as v1, but status must be present and not "Success". Such a Status
  // with a message throws that message alone; any other falls to the mismatch text below.
  bool failureStatus = *envelope.kind == "Status" && (!envelope.apiVersion || *envelope.apiVersion == "v1") &&
                       envelope.status && !envelope.status->empty() && *envelope.status != "Success";
  if (failureStatus && envelope.message && !envelope.message->empty()) throw support::Error(*envelope.message);
  throw support::Error("the server answered with kind \"" + *envelope.kind + "\" where \"" + expectedKind +
                       "\" was expected (get " + resource + ")");
}

}  // namespace kube
