#pragma once
// An answer's syntax and kind, checked before anything in it is decoded.
#include <optional>
#include <string>

#include "kube/http/json_envelope.h"

namespace kube {

// Throws support::Error worded as the client library words it for an answer that is
// malformed (syntaxError), not an object, of another kind than expectedKind, or a failure
// Status. resource names the request in messages.
void CheckEnvelope(const std::optional<std::string>& syntaxError, const Envelope& envelope,
                   const std::string& expectedKind, const std::string& resource);

}  // namespace kube
