/*
 * Checks how a certificate's names are turned into text. Rfc2253 builds an X509_NAME from a list
 * of attributes and returns its printed form, which the first four tests compare with exact
 * strings. Certificate builds a bare certificate from a common name and optional alternative
 * names, and the last test runs a table of hosts against it. In that table an empty optional means
 * the host matches; otherwise it holds the full error text.
 */
#include <gtest/gtest.h>
#include <openssl/x509v3.h>

#include "probe/certificate.h"
#include "probe/handles.h"
#include "probe/hostname.h"

namespace {

// One entry of a name, listed in the order in which it is added; the printed form runs the other
// way.
struct Attribute {
  const char* type;
  std::string value;
  bool joinPrevious = false;  // a further value of the previous component
  // Tells OpenSSL how to read the bytes of value, or which string type to store them as.
  int encoding = MBSTRING_UTF8;
};

// A rejected attribute fails the test here, so a wrong type name is not mistaken for a printing
// error.
std::string Rfc2253(std::initializer_list<Attribute> attributes) {
  std::unique_ptr<X509_NAME, probe::FreeWith<X509_NAME_free>> name(X509_NAME_new());
  for (const auto& a : attributes) {
    // The length is passed explicitly because a BMPString value contains zero bytes. The last
    // argument, set, is -1 to join the previous component and 0 to start a new one.
    EXPECT_EQ(X509_NAME_add_entry_by_txt(name.get(), a.type, a.encoding,
                                         reinterpret_cast<const unsigned char*>(a.value.data()),
                                         static_cast<int>(a.value.size()), -1, a.joinPrevious ? -1 : 0),
              1)
        << a.type;
  }
  return probe::DistinguishedNameRfc2253(name.get());
}

// The certificate has no key, validity or signature, since only its names are looked at.
probe::X509Ptr Certificate(const char* commonName, const char* subjectAltNames) {
  probe::X509Ptr cert(X509_new());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  if (subjectAltNames != nullptr) {
    // Literal DNS and IP entries refer to neither issuer nor subject, so no context is needed.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, subjectAltNames);
    EXPECT_NE(extension, nullptr) << subjectAltNames;
    X509_add_ext(cert.get(), extension, -1);
    X509_EXTENSION_free(extension);
  }
  return cert;
}

}  // namespace

TEST(DistinguishedNameRfc2253, MostSpecificFirstWithShortNames) {
  EXPECT_EQ(Rfc2253({}), "");
  EXPECT_EQ(Rfc2253({{"C", "DE"}, {"O", "Acme"}, {"CN", "Test CA"}}), "CN=Test CA,O=Acme,C=DE");
  EXPECT_EQ(Rfc2253({{"C", "DE"},
                     {"ST", "Bayern"},
                     {"L", "Munich"},
                     {"street", "Main St 1"},
                     {"postalCode", "80331"},
                     {"O", "Acme"},
                     {"OU", "Ops"},
                     {"CN", "x"},
                     {"serialNumber", "42"}}),
            "SERIALNUMBER=42,CN=x,OU=Ops,O=Acme,POSTALCODE=80331,STREET=Main St 1,L=Munich,ST=Bayern,C=DE");
}

// Only the order of components is reversed: CN, OU and L keep their order within the joined
// component, which moves as a whole in front of O.
TEST(DistinguishedNameRfc2253, MultiValuedComponentsJoinedByPlus) {
  EXPECT_EQ(Rfc2253({{"O", "Acme"}, {"CN", "x"}, {"OU", "y", true}, {"L", "z", true}}), "CN=x+OU=y+L=z,O=Acme");
  EXPECT_EQ(Rfc2253({{"OU", "a"}, {"OU", "b"}}), "OU=b,OU=a");
}

// A '#' is escaped only at the front and a space only at either end; a value of one space is both
// ends at once and gets a single backslash. '=' and non-ASCII bytes stay as they are.
TEST(DistinguishedNameRfc2253, EscapesReservedCharacters) {
  struct Case {
    std::string value;
    const char* want;
  } cases[] = {
      {R"(a,b+c"d\e<f>g;h)", R"(CN=a\,b\+c\"d\\e\<f\>g\;h)"},
      {"#lead", R"(CN=\#lead)"},
      {"mid#dle", "CN=mid#dle"},
      {" both ends ", R"(CN=\ both ends\ )"},
      {" ", R"(CN=\ )"},
      {"in side", "CN=in side"},
      {"Z\xC3\xBCrich=", "CN=Z\xC3\xBCrich="},
  };
  for (const auto& c : cases) EXPECT_EQ(Rfc2253({{"CN", c.value}}), c.want) << c.value;
}

TEST(DistinguishedNameRfc2253, OtherTypesAsOidAndHexDer) {
  // emailAddress is an IA5String (tag 0x16); an unregistered type defaults to UTF8String (0x0c).
  EXPECT_EQ(Rfc2253({{"CN", "x"}, {"emailAddress", "ca@x", false, MBSTRING_ASC}}),
            "1.2.840.113549.1.9.1=#160463614078,CN=x");
  // The hex reads 0c for the tag, 02 for the length and 76 2c for "v,"; written this way the comma
  // needs no backslash.
  EXPECT_EQ(Rfc2253({{"1.3.6.1.4.1.99999.1", "v,"}}), "1.3.6.1.4.1.99999.1=#0c02762c");
  // A BMPString value is shown as its UTF-8 text.
  EXPECT_EQ(Rfc2253({{"L", std::string("\0Z\0\xfc", 4), false, V_ASN1_BMPSTRING}}), "L=Z\xC3\xBC");
}

// Case, a trailing dot and the brackets around an IPv6 address do not matter. A '*' is a wildcard
// only as a whole label: "f*.example" matches nothing but itself.
TEST(HostnameMismatch, DnsNamesWildcardsAndIpAddresses) {
  struct Case {
    const char* commonName;
    const char* subjectAltNames;
    const char* host;
    std::optional<std::string> want;
  } cases[] = {
      {"x", "DNS:a.example,DNS:b.example", "a.example", std::nullopt},
      {"x", "DNS:a.example,DNS:b.example", "B.Example", std::nullopt},
      {"x", "DNS:a.example,DNS:b.example", "a.example.", std::nullopt},
      {"x", "DNS:a.example,DNS:b.example", "c.example",
       "x509: certificate is valid for a.example, b.example, not c.example"},
      {"x", "DNS:*.example", "x.example", std::nullopt},
      {"x", "DNS:*.example", "x.y.example", "x509: certificate is valid for *.example, not x.y.example"},
      {"x", "DNS:*.example", "example", "x509: certificate is valid for *.example, not example"},
      {"x", "DNS:f*.example", "foo.example", "x509: certificate is valid for f*.example, not foo.example"},
      {"x", "DNS:f*.example", "f*.example", std::nullopt},
      {"a.example", nullptr, "a.example", "x509: certificate relies on legacy Common Name field, use SANs instead"},
      {"a.example", nullptr, "b.example",
       "x509: certificate is not valid for any names, but wanted to match b.example"},
      {"x", "IP:10.0.0.1,IP:::1", "10.0.0.1", std::nullopt},
      {"x", "IP:10.0.0.1,IP:::1", "[::1]", std::nullopt},
      {"x", "IP:10.0.0.1,IP:::1", "10.0.0.2", "x509: certificate is valid for 10.0.0.1, ::1, not 10.0.0.2"},
      {"x", "DNS:a.example", "10.0.0.2",
       "x509: cannot validate certificate for 10.0.0.2 because it doesn't contain any IP SANs"},
      {"x", "IP:10.0.0.1", "a.example", "x509: certificate is not valid for any names, but wanted to match a.example"},
      {"x", "DNS:a.example", "", "x509: certificate is valid for a.example, not "},
  };
  for (const auto& c : cases) {
    auto cert = Certificate(c.commonName, c.subjectAltNames);
    EXPECT_EQ(probe::HostnameMismatch(cert.get(), c.host), c.want) << c.subjectAltNames << " / " << c.host;
  }
}
