#pragma once
// The orvasse/ annotations an ingress carries to tune its probe.
#include <map>
#include <string>

namespace ic2annotations {

inline constexpr const char* AnnotationInsecureSkipVerify = "orvasse/ingress-insecure-skip-verify";
inline constexpr const char* AnnotationIgnoreHostnameMismatch = "orvasse/ingress-ignore-hostname-mismatch";
inline constexpr const char* AnnotationIgnoreExpired = "orvasse/ingress-ignore-expired";
inline constexpr const char* AnnotationExpectedStatusCode = "orvasse/ingress-expected-status-code";
inline constexpr const char* AnnotationHttpRequestPath = "orvasse/ingress-http-request-path";
inline constexpr const char* AnnotationIgnore = "orvasse/ignore";

using Annotations = std::map<std::string, std::string>;

// True exactly when the annotation is present with the value "1" or "true".
bool IsAnnotationTrue(const Annotations& annotations, const std::string& annotation);
bool IsAnnotationIgnore(const Annotations& annotations);

}  // namespace ic2annotations
