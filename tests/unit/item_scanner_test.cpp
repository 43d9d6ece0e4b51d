// A list answer cut into its items as its bytes arrive: every way of cutting the bytes into
// pieces gives what the whole answer gives.
#include "kube/http/item_scanner.h"

#include <gtest/gtest.h>

#include "kube/api/decode.h"
#include "kube/api/objects.h"
#include "support/error.h"

namespace {

// What a ScannedList says, in one comparable line.
std::string Summary(const kube::ScannedList& list) {
  std::string out = list.syntaxError.value_or("ok") + "|" + list.envelope.topLevelType + "|" +
                    list.envelope.kind.value_or("-") + "|" + list.envelope.apiVersion.value_or("-") + "|" +
                    list.envelope.status.value_or("-") + "|" + list.envelope.message.value_or("-") + "|" +
                    list.envelope.typeError.value_or("-") + "|" + list.envelope.itemsType.value_or("-");
  for (const auto& item : list.items) out += "|" + item;
  return out;
}

TEST(ItemScanner, EveryCutGivesTheWholeAnswersItemsAndEnvelope) {
  struct Case {
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {R"( {"kind":"PodList","apiVersion":"v1","metadata":{"items":[9]},"items":[ {"a":"]}\"["} , 12 ,"s",null,[],-1.5e3 ]} )",
       R"(ok|object|PodList|v1|-|-|-|array|{"a":"]}\"["}|12|"s"|null|[]|-1.5e3)"},
      {R"({"items":[1,2],"items":[3],"k\u0069nd":"X\u00e9"})", "ok|object|Xé|-|-|-|-|array|3"},
      {R"({"kind":"Status","apiVersion":"v1","status":"Failure","message":"no \"way\""})",
       R"(ok|object|Status|v1|Failure|no "way"|-|-)"},
      {R"({"kind":7,"items":{"a":[1]}})",
       "ok|object|-|-|-|-|json: cannot unmarshal number into Go struct field .kind of type string|object"},
      {R"({"items":[1,2],"items":null})", "ok|object|-|-|-|-|-|null"},
      {R"([{"items":[1]}])", "ok|array|-|-|-|-|-|-"},
      {R"({"items":[{"a":1},{"b":tru]})",
       "invalid character ']' in literal true (expecting 'e')|object|-|-|-|-|-|-|{\"a\":1}"},
      {R"({"items":[{"a":1})", "unexpected end of JSON input|object|-|-|-|-|-|-|{\"a\":1}"},
      {R"({"items":[]} x)", "invalid character 'x' after top-level value|object|-|-|-|-|-|array"},
      {"", "unexpected end of JSON input||-|-|-|-|-|-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Summary(kube::ScanList(c.body, 0)), c.expected) << c.body;
    for (size_t piece = 1; piece < c.body.size(); ++piece)
      ASSERT_EQ(Summary(kube::ScanList(c.body, piece)), c.expected) << c.body << " in pieces of " << piece;
  }
}

TEST(ItemScanner, ListReaderDecodesPiecewiseAndReportsTheFirstFaultOfTheAnswer) {
  std::string body = R"({"kind":"PodList","items":[{"metadata":{"name":"a"},"status":{"phase":"Running"}},)"
                     R"({"metadata":{"name":"b"},"status":{"phase":"Pending","reason":"Unschedulable"}}]})";
  for (size_t piece = 1; piece <= body.size(); ++piece) {
    kube::ListReader<kube::Pod> reader("pods");
    for (size_t at = 0; at < body.size(); at += piece) reader.Write(std::string_view(body).substr(at, piece));
    auto pods = reader.Finish();
    ASSERT_EQ(pods.size(), 2u) << piece;
    EXPECT_EQ(pods[1].name, "b");
    EXPECT_EQ(pods[1].reason, "Unschedulable");
  }
  struct Fault {
    std::string body;
    std::string message;
  };
  const Fault faults[] = {
      // The syntax of the whole answer comes before a bad item.
      {R"({"items":[{"metadata":{"name":1}}],"x":})",
       "couldn't get version/kind; json parse error: invalid character '}' looking for beginning of value"},
      // So does its kind, wherever it stands.
      {R"({"items":[{"metadata":{"name":1}}],"kind":"Status","status":"Failure","message":"gone"})", "gone"},
      {R"({"items":[{"metadata":{"name":1}},{"metadata":{"name":2}}]})",
       "json: cannot unmarshal number into Go struct field ObjectMeta.items.metadata.name of type string (item 1 of "
       "the PodList)"},
      // A later "items" replaces the earlier one and its faults.
      {R"({"items":[{"metadata":{"name":1}}],"items":"x"})",
       "json: cannot unmarshal string into Go struct field PodList.items of type []v1.Pod"},
  };
  for (const auto& f : faults) {
    kube::ListReader<kube::Pod> reader("pods");
    for (char c : f.body) reader.Write(std::string_view(&c, 1));
    try {
      reader.Finish();
      ADD_FAILURE() << f.body;
    } catch (const support::Error& e) {
      EXPECT_EQ(std::string(e.what()), f.message) << f.body;
    }
  }
}

// A list of 2 MiB in pieces, many items crossing pieces: the items in the order sent, and its
// faults in the order a whole-body decoder finds them.
TEST(ItemScanner, LongListsReadInOrderWithTheirFirstFault) {
  auto pod = [](size_t i, const std::string& phase) {
    return R"({"metadata":{"name":"pod-)" + std::to_string(i) + R"(","labels":{"app":")" + std::string(300, 'x') +
           R"("}},"status":{"phase":)" + phase + "}}";
  };
  auto list = [&](size_t count, size_t odd, const std::string& oddPhase, const std::string& tail) {
    std::string body = R"({"kind":"PodList","items":[)";
    for (size_t i = 0; i < count; ++i) body += (i ? "," : "") + pod(i, i == odd ? oddPhase : "\"Running\"");
    return body + "]" + tail + "}";
  };
  auto read = [](const std::string& body) {
    kube::ListReader<kube::Pod> reader("pods");
    for (size_t at = 0; at < body.size(); at += 7000) reader.Write(std::string_view(body).substr(at, 7000));
    try {
      std::string names;
      for (const auto& pod : reader.Finish()) names += pod.name.substr(4) + ",";
      return names;
    } catch (const support::Error& e) {
      return std::string(e.what());
    }
  };
  const size_t count = 5000;  // about 2 MiB
  std::string expected;
  for (size_t i = 0; i < count; ++i) expected += std::to_string(i) + ",";
  EXPECT_EQ(read(list(count, count, "", "")), expected);
  EXPECT_EQ(read(list(count, count - 2, "7", "")),
            "json: cannot unmarshal number into Go struct field PodStatus.items.status.phase of type v1.PodPhase (Pod "
            "\"pod-4998\")");
  // A syntax error late in the list comes before a bad item early in it.
  std::string late = list(count, 3, "7", "");
  late.insert(late.size() - 200, "\x01");
  EXPECT_EQ(read(late), "couldn't get version/kind; json parse error: invalid character '\\x01' in string literal");
  // A later "items" replaces the long one, and its faults.
  EXPECT_EQ(read(list(count, 3, "7", R"(,"items":[])")), "");
}

}  // namespace
