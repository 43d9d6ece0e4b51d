#pragma once
// Web servers for ingress probes, run by ingress_hosts.js inside a private network (see
// private_network.h) where the test host names below resolve:
//   127.0.0.1  TLS on 443 with a certificate chosen by server name, plain HTTP on 80:
//              valid.test, x.tls.test   CA-signed, good for 400 days (the default certificate)
//              soon15.test, soon13.test CA-signed, expiring 15 days 2 hours / 13 days 2 hours after MadeAt
//              expired.test             CA-signed, expired 3.5 days before MadeAt
//              notyet.test              CA-signed, valid from 10 days after MadeAt
//              wrongname.test           CA-signed for other.test and another.test
//              selfsigned.test          self-signed
//              multi.test               signed by a second CA with a multi-valued issuer name
//              plain.test, status.test, redirect10.test, redirect11.test, loop.test, slow1.test ...
//              slow30.test, web1.test ... web30.test
//                                       names for plain HTTP (any name gets the default certificate)
//   127.0.0.2  hang.test: accepts on 443 and 80 and never answers
//   127.0.0.3  refused.test: nothing listens
//   127.0.0.4  httpon443.test: plain HTTP on 443
// nosuch.test resolves nowhere.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace e2e {

// The certificates, made once per process with the openssl tool.
struct IngressCertificates {
  std::string dir;
  int64_t madeAt = 0;    // Unix seconds every validity period counts from
  std::string caBundle;  // both CAs, to stand in for the system's trust bundle
  std::string hostsFile;
};
const IngressCertificates& TestCertificates();

// One request a server answered (or is answering).
struct HostRequest {
  std::string host;
  std::string path;
  bool tls = false;
  std::string httpVersion;
  std::vector<std::string> headerNames;  // lower case, in the order sent
  int inFlight = 0;                      // requests open on the servers at its arrival, itself included
};

class IngressHosts {
 public:
  // routes: the JSON object of ingress_hosts.js ("host" or "host/path" -> answer). Throws when
  // the servers do not come up.
  explicit IngressHosts(const std::string& routesJson);
  ~IngressHosts();
  IngressHosts(const IngressHosts&) = delete;
  IngressHosts& operator=(const IngressHosts&) = delete;

  std::vector<HostRequest> Requests() const;

 private:
  testing_files::ScratchDir scratch_;
  pid_t pid_ = -1;
};

}  // namespace e2e
