#pragma once
// What Go's decoders say when they cannot read a document's apiVersion and kind, which they
// probe before anything else: the same for API answers and kubeconfig files.

namespace kube {

inline constexpr const char* kVersionKindError = "couldn't get version/kind; json parse error: ";
// The Go type the probe reads into, as its type errors name it.
inline constexpr const char* kVersionKindGoType =
    R"(struct { APIVersion string "json:\"apiVersion,omitempty\""; Kind string "json:\"kind,omitempty\"" })";

}  // namespace kube
