/*
 * Feeds kube::CheckClientConfig settings for certificates, keys, tokens and plugins, and compares
 * the text of the error it raises. Real key pairs come from MakeKeyPair and are shared by the
 * suite; blocks with unusable content are built with PemBlock. CheckError turns the outcome into a
 * string, so accepted and refused configurations fit the same table.
 */
#include "kube/config/client_config_check.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_files.h"
#include "support/base64.h"
#include "support/error.h"

namespace {

using testing_files::KeyPair;
using testing_files::MakeKeyPair;
using testing_files::ScratchDir;

// Returns the message, or an empty string when the check passes. Exceptions of other types are not
// caught here and fail the test.
std::string CheckError(const kube::Config& config) {
  try {
    kube::CheckClientConfig(config);
    return "";
  } catch (const support::Error& e) {
    return e.what();
  }
}

// Wraps any bytes in PEM markers and base64, so that the block can be decoded and the failure
// comes from parsing its content.
std::string PemBlock(const std::string& type, const std::string& der) {
  return "-----BEGIN " + type + "-----\n" + support::EncodeBase64(der) + "\n-----END " + type + "-----\n";
}

class ClientConfigCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new ScratchDir();
    // ec and otherEc share a key type but not a key, which separates a mismatch of keys from the
    // mismatch of types that rsa brings out.
    ec = new KeyPair(MakeKeyPair(*dir, "ec"));
    otherEc = new KeyPair(MakeKeyPair(*dir, "ec"));
    rsa = new KeyPair(MakeKeyPair(*dir, "rsa"));
  }
  static void TearDownTestSuite() {
    delete ec;
    delete otherEc;
    delete rsa;
    delete dir;
  }
  static ScratchDir* dir;
  static KeyPair* ec;
  static KeyPair* otherEc;
  static KeyPair* rsa;
};
ScratchDir* ClientConfigCheck::dir;
KeyPair* ClientConfigCheck::ec;
KeyPair* ClientConfigCheck::otherEc;
KeyPair* ClientConfigCheck::rsa;

TEST_F(ClientConfigCheck, RootCertificatesMustHoldOneUsableCertificate) {
  std::string garbageCertificate = PemBlock("CERTIFICATE", "not DER");
  // A single line feed decides between two messages: the key's PEM alone is a block without a
  // certificate, while one more line feed leaves a remainder in which no PEM block is found.
  struct Case {
    std::string ca;
    std::string error;
  } cases[] = {
      {ec->certPem, ""},
      {ec->certPem + rsa->certPem, ""},
      {garbageCertificate + ec->certPem, ""},  // one good certificate suffices
      {"not PEM at all", "unable to load root certificates: unable to parse bytes as PEM block"},
      {ec->keyPem, "unable to load root certificates: no valid certificate authority data seen"},
      {ec->keyPem + "\n", "unable to load root certificates: unable to parse bytes as PEM block"},
      {garbageCertificate,
       "unable to load root certificates: failed to parse certificate: x509: malformed certificate"},
  };
  for (const auto& c : cases) {
    kube::Config config;
    config.caData = c.ca;
    EXPECT_EQ(CheckError(config), c.error) << c.ca;
  }
}

TEST_F(ClientConfigCheck, RootCertificatesCannotGoWithInsecure) {
  kube::Config config;
  config.caData = ec->certPem;
  config.insecure = true;
  EXPECT_EQ(CheckError(config), "specifying a root certificates file with the insecure flag is not allowed");
  // insecure stays set here: it is the combination that is refused, not the flag.
  config.caData.clear();
  EXPECT_EQ(CheckError(config), "");
}

TEST_F(ClientConfigCheck, ClientCertificateAndKeyMustParseAndMatch) {
  // Swapped inputs get a message of their own, while a certificate given twice is blamed on the
  // key input. Blocks skipped in the certificate input are listed by type, in their order.
  struct Case {
    std::string cert;
    std::string key;
    std::string error;
  } cases[] = {
      {ec->certPem, ec->keyPem, ""},
      {rsa->certPem, rsa->keyPem, ""},
      {ec->certPem, otherEc->keyPem, "tls: private key does not match public key"},
      {rsa->certPem, ec->keyPem, "tls: private key type does not match public key type"},
      {ec->keyPem, ec->certPem,
       "tls: failed to find certificate PEM data in certificate input, but did find a private key; PEM inputs may "
       "have been switched"},
      {ec->certPem, ec->certPem, "tls: found a certificate rather than a key in the PEM for the private key"},
      {"junk", ec->keyPem, "tls: failed to find any PEM data in certificate input"},
      {ec->certPem, "junk", "tls: failed to find any PEM data in key input"},
      {PemBlock("PUBLIC KEY", "x") + PemBlock("X", "y"), ec->keyPem,
       "tls: failed to find \"CERTIFICATE\" PEM block in certificate input after skipping PEM blocks of the following "
       "types: [PUBLIC KEY X]"},
      {ec->certPem, PemBlock("EC PRIVATE KEY", "garbage"), "tls: failed to parse private key"},
      {PemBlock("CERTIFICATE", "garbage"), ec->keyPem, "x509: malformed certificate"},
  };
  for (const auto& c : cases) {
    kube::Config config;
    config.certData = c.cert;
    config.keyData = c.key;
    std::string error = CheckError(config);
    EXPECT_EQ(error, c.error);
    // PEM headers of private keys end in this text whatever the key type, so finding it would mean
    // that a message quotes the key input.
    EXPECT_EQ(error.find("PRIVATE KEY-----"), std::string::npos);
  }
}

TEST_F(ClientConfigCheck, CredentialsAndPluginsTheClientCannotUse) {
  // An auth provider set to an empty name is refused, whereas rows that leave the field unset can
  // pass, so empty and unset must stay distinct. The exec rows differ in the version suffix alone:
  // v1 and v1beta1 are accepted, v1alpha1 is not.
  struct Case {
    kube::Config config;
    std::string error;
  } cases[] = {
      {{.bearerToken = "", .bearerTokenFile = "/run/token"}, "read empty token from file \"/run/token\""},
      {{.bearerToken = "t", .bearerTokenFile = "/run/token", .username = "u"},
       "username/password or bearer token may be set, but not both"},
      {{.exec = kube::ExecConfig{.apiVersion = "client.authentication.k8s.io/v1alpha1"}},
       "exec plugin: invalid apiVersion \"client.authentication.k8s.io/v1alpha1\""},
      {{.exec = kube::ExecConfig{.apiVersion = "client.authentication.k8s.io/v1"}}, ""},
      {{.exec = kube::ExecConfig{.apiVersion = "client.authentication.k8s.io/v1beta1"}}, ""},
      {{.authProvider = "oidc"}, "no Auth Provider found for name \"oidc\""},
      {{.authProvider = ""}, "no Auth Provider found for name \"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckError(c.config), c.error);
}

}  // namespace
