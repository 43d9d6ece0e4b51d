/*
 * Reads a certificate's times and names through OpenSSL and turns them into a timestamp and an RFC
 * 2253 string. DistinguishedNameRfc2253 groups the entries of a name into components and walks
 * them backwards; AttributeText writes each entry, using ShortName and EscapeValue for known types
 * and DottedOid and HexDer for the others. Buffers that OpenSSL allocates along the way are freed
 * here, after their content has been copied.
 */
#include "probe/certificate.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>

#include <ctime>
#include <vector>

#include "net/handles.h"

namespace probe {
namespace {

// A null result is the signal for AttributeText to use the dotted form.
const char* ShortName(int nid) {
  switch (nid) {
    case NID_commonName:
      return "CN";
    case NID_organizationalUnitName:
      return "OU";
    case NID_organizationName:
      return "O";
    case NID_streetAddress:
      return "STREET";
    case NID_localityName:
      return "L";
    case NID_stateOrProvinceName:
      return "ST";
    case NID_postalCode:
      return "POSTALCODE";
    case NID_countryName:
      return "C";
    case NID_serialNumber:
      return "SERIALNUMBER";
    default:
      return nullptr;
  }
}

// OBJ_obj2txt returns the full length even when the buffer is too small. A result of 80 or more
// therefore means the text was cut, and a second call gets that length plus one for the closing
// NUL.
std::string DottedOid(const ASN1_OBJECT* object) {
  std::string text(80, '\0');
  int needed = OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 1);
  if (needed >= static_cast<int>(text.size())) {
    text.assign(static_cast<size_t>(needed) + 1, '\0');
    needed = OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 1);
  }
  // Drops the unused zero bytes; a failed conversion gives an empty string.
  text.resize(needed > 0 ? static_cast<size_t>(needed) : 0);
  return text;
}

// "#" and the value's whole DER encoding (tag, length, content) in lower-case hex.
std::string HexDer(const ASN1_STRING* value) {
  net::Asn1TypePtr any(ASN1_TYPE_new());
  if (!any || !ASN1_TYPE_set1(any.get(), ASN1_STRING_type(value), value)) return "#";
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer itself. A negative length on failure skips the
  // loop and leaves "#". A PrintableString "AB" is the bytes 13 02 41 42 and gives "#13024142".
  int length = i2d_ASN1_TYPE(any.get(), &der);
  static const char digits[] = "0123456789abcdef";
  std::string text = "#";
  for (int i = 0; i < length; ++i) {
    text += digits[der[i] >> 4];
    text += digits[der[i] & 15];
  }
  OPENSSL_free(der);
  return text;
}

std::string EscapeValue(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    bool escape = false;
    switch (c) {
      case ',':
      case '+':
      case '"':
      case '\\':
      case '<':
      case '>':
      case ';':
        escape = true;
        break;
      case ' ':
        // Spaces need a backslash only at the ends and '#' only in front, where a reader would
        // otherwise drop the space or take the value for hex.
        escape = i == 0 || i == value.size() - 1;
        break;
      case '#':
        escape = i == 0;
        break;
      default:
        break;
    }
    if (escape) text += '\\';
    text += c;
  }
  return text;
}

std::string AttributeText(const X509_NAME_ENTRY* entry) {
  const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
  const char* name = ShortName(OBJ_obj2nid(object));
  if (name == nullptr) return DottedOid(object) + "=" + HexDer(value);
  unsigned char* utf8 = nullptr;
  int length = ASN1_STRING_to_UTF8(&utf8, value);
  // A value that cannot become UTF-8 keeps its short name but is written as hex.
  if (length < 0) return std::string(name) + "=" + HexDer(value);
  std::string text =
      std::string(name) + "=" + EscapeValue({reinterpret_cast<char*>(utf8), static_cast<size_t>(length)});
  OPENSSL_free(utf8);
  return text;
}

}  // namespace

std::optional<support::Timestamp> Asn1TimeToTimestamp(const ASN1_TIME* time) {
  std::tm tm{};
  // The null check is needed because ASN1_TIME_to_tm takes null to mean the current time.
  if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift them by the local zone.
  return support::Timestamp{static_cast<int64_t>(timegm(&tm)), 0};
}

std::string DistinguishedNameRfc2253(const X509_NAME* name) {
  // Entries come in DER order, least specific first; consecutive entries of one set form a
  // multi-valued component.
  std::vector<std::vector<const X509_NAME_ENTRY*>> components;
  int previousSet = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    int set = X509_NAME_ENTRY_set(entry);
    // A new set number opens a new component. Entries that share one stay together in their DER
    // order and are later joined by '+'.
    if (components.empty() || set != previousSet) components.emplace_back();
    components.back().push_back(entry);
    previousSet = set;
  }
  std::string text;
  // Backwards, so C=US, O=Org, CN=x comes out as "CN=x,O=Org,C=US". A name without entries gives
  // an empty string.
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    if (component != components.rbegin()) text += ',';
    for (size_t j = 0; j < component->size(); ++j) {
      if (j > 0) text += '+';
      text += AttributeText((*component)[j]);
    }
  }
  return text;
}

}  // namespace probe
