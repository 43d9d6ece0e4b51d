/*
 * Checks how an X.509 name is written as one line of text. Each test lists attributes in
 * certificate order, a helper builds a real OpenSSL name from them, and the resulting string is
 * compared. The cases cover component order, multi-valued components, escaping and the hexadecimal
 * fallback.
 */
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "net/handles.h"
#include "probe/certificate.h"

namespace {

struct Attribute {
  const char* type;
  std::string value;
  bool joinPrevious = false;  // a further value of the previous component
  // An MBSTRING_ value lets OpenSSL choose the string type for the attribute; a V_ASN1_ value
  // stores the bytes unchanged under that type.
  int encoding = MBSTRING_UTF8;
};

// Appends each entry at the end (position -1); a set argument of -1 joins it to the previous
// component, 0 opens a new one. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::string Rfc2253(std::initializer_list<Attribute> attributes) {
  std::unique_ptr<X509_NAME, net::FreeWith<X509_NAME_free>> name(X509_NAME_new());
  for (const auto& a : attributes) {
    EXPECT_EQ(X509_NAME_add_entry_by_txt(name.get(), a.type, a.encoding,
                                         reinterpret_cast<const unsigned char*>(a.value.data()),
                                         static_cast<int>(a.value.size()), -1, a.joinPrevious ? -1 : 0),
              1)
        << a.type;
  }
  return probe::DistinguishedNameRfc2253(name.get());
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

// Only the components are reversed: the values inside one keep the order in which they were added.
TEST(DistinguishedNameRfc2253, MultiValuedComponentsJoinedByPlus) {
  EXPECT_EQ(Rfc2253({{"O", "Acme"}, {"CN", "x"}, {"OU", "y", true}, {"L", "z", true}}), "CN=x+OU=y+L=z,O=Acme");
  EXPECT_EQ(Rfc2253({{"OU", "a"}, {"OU", "b"}}), "OU=b,OU=a");
}

// A space needs its backslash only at either end, and # only in front. The lone space is first and
// last at once but must be escaped just once.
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

// In the first value 16 is the tag, 04 the length and 63614078 the bytes of "ca@x". The BMPString
// is built with an explicit length of 4 because its text contains zero bytes.
TEST(DistinguishedNameRfc2253, OtherTypesAsOidAndHexDer) {
  // emailAddress is an IA5String (tag 0x16); an unregistered type defaults to UTF8String (0x0c).
  EXPECT_EQ(Rfc2253({{"CN", "x"}, {"emailAddress", "ca@x", false, MBSTRING_ASC}}),
            "1.2.840.113549.1.9.1=#160463614078,CN=x");
  // The comma appears as the byte 2c, with no backslash, since hexadecimal output needs no
  // escaping.
  EXPECT_EQ(Rfc2253({{"1.3.6.1.4.1.99999.1", "v,"}}), "1.3.6.1.4.1.99999.1=#0c02762c");
  // A BMPString value is shown as its UTF-8 text.
  EXPECT_EQ(Rfc2253({{"L", std::string("\0Z\0\xfc", 4), false, V_ASN1_BMPSTRING}}), "L=Z\xC3\xBC");
}
