#pragma once
// Go's hint on "certificate signed by unknown authority" when a trusted certificate carries the
// issuer's name but cannot have signed the certificate (a CA re-created under the same name,
// say): why the first such candidate was refused, in Go's words.
#include <optional>
#include <string>
#include <vector>

typedef struct x509_st X509;

namespace net {

// ` (possibly because of "<why>" while trying to verify candidate authority certificate "<name>")`
// for the first of candidates (trusted certificates, then the ones the server sent) whose
// subject is child's issuer and that did not sign child; nothing when there is none.
std::optional<std::string> CandidateAuthorityHint(X509* child, const std::vector<X509*>& candidates);

}  // namespace net
