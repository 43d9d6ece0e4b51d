// Decoding of API answers: the sample objects, absent and odd fields, wrong types and kinds,
// malformed documents.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "kube/api/decode.h"
#include "kube/api/objects.h"
#include "kube/http/item_scanner.h"
#include "support/error.h"

namespace {

using kube::DecodeList;
using kube::DecodeObject;

using testing_files::ReadFixture;

// A fixture list as the API server sends it: kubectl's "List" becomes "<Kind>List", a
// single object becomes the one item of such a list.
std::string AsServerList(std::string text, const std::string& kind) {
  // The envelope tells lists from single objects: itemsType is set only when the text has a
  // top-level "items" member. Testing for that rather than for a kind also covers an object that
  // names no kind, like the pending pod fixture.
  kube::Envelope envelope;
  kube::ReadEnvelope(text, envelope);
  if (!envelope.itemsType) return "{\"kind\":\"" + kind + "List\",\"apiVersion\":\"v1\",\"items\":[" + text + "]}";
  // DecodeList refuses a kind other than "<Kind>List", so the generic name has to go. Both
  // spellings, with and without the space, are tried. The search includes the quote before List,
  // so a text that already says "PodList" matches neither and is returned unchanged.
  for (const char* generic : {"\"kind\": \"List\"", "\"kind\":\"List\""}) {
    // Only the first match is replaced. The text was taken by value, so it can be edited in place
    // and returned.
    if (size_t at = text.find(generic); at != std::string::npos)
      text.replace(at, std::string(generic).size(), "\"kind\":\"" + kind + "List\"");
  }
  return text;
}

// T picks the decoder while kind is the text written into the JSON, and the two must agree:
// DecodeList<kube::Pod> expects "PodList", so kind has to be "Pod".
template <class T>
std::vector<T> DecodeFixture(const std::string& path, const std::string& kind) {
  // The resource name shows up in error texts such as "(get pods)", so its value does not matter
  // for a fixture that decodes.
  return DecodeList<T>(AsServerList(ReadFixture(path), kind), "test");
}

// The error a decode throws, or "(none)".
template <class T>
std::string ListError(const std::string& body, const std::string& resource = "pods") {
  // The decoded list is dropped; only the error matters here. Tests compare the full text, since
  // that text is what the decoder promises, and expect "(none)" where odd input must still be
  // accepted.
  try {
    DecodeList<T>(body, resource);
  } catch (const support::Error& e) {
    return e.what();
  }
  return "(none)";
}

// Wraps raw item JSON without checking it, so a caller can pass several items or deliberately
// broken ones, such as two objects with no comma between them.
std::string PodList(const std::string& items) {
  return R"({"kind":"PodList","apiVersion":"v1","items":[)" + items + "]}";
}

TEST(DecodeSampleObjects, WorkloadLists) {
  auto pods = DecodeFixture<kube::Pod>("pods/podlist-kube-system-running-succeeded.json", "Pod");
  // ASSERT rather than EXPECT, because the code after such size checks may index the vector; a
  // wrong size must stop the test before that.
  ASSERT_EQ(pods.size(), 7u);
  int running = 0, succeeded = 0;
  for (const auto& pod : pods) {
    EXPECT_FALSE(pod.name.empty());
    // Each comparison adds 0 or 1. The two sums below, 5 and 2, make up the 7 pods, so no pod is
    // left with another phase.
    running += pod.phase == "Running";
    succeeded += pod.phase == "Succeeded";
  }
  EXPECT_EQ(running, 5);
  EXPECT_EQ(succeeded, 2);

  auto failed = DecodeFixture<kube::Pod>("pods/podlist-failed-oomkilled.json", "Pod");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].phase, "Failed");
  // An absent reason reads as an empty string, not as an error, even on a failed pod.
  EXPECT_EQ(failed[0].reason, "");
  // This file holds one pod and no kind, so AsServerList makes it the single item of a PodList.
  // at(0) throws on an empty result, which fails the test instead of reading past the end.
  auto pending = DecodeFixture<kube::Pod>("pods/pod-pending-without-kind.json", "Pod");
  EXPECT_EQ(pending.at(0).name, "image-resizer-84c5d6f7b9-wq5zt");
  EXPECT_EQ(pending.at(0).phase, "Pending");

  auto deployments =
      DecodeFixture<kube::Deployment>("deployments/deploymentlist-minimum-replicas-unavailable.json", "Deployment");
  ASSERT_EQ(deployments.size(), 3u);
  for (const auto& d : deployments) {
    // specReplicas is optional, so this comparison also fails when the field is absent.
    // availableReplicas is a plain number whose default is 0, so absence cannot be told from zero
    // there.
    EXPECT_EQ(d.specReplicas, 1);
    EXPECT_EQ(d.availableReplicas, 0) << "no status.availableReplicas reads as 0";
  }
  auto replicaSets =
      DecodeFixture<kube::ReplicaSet>("replicasets/replicasetlist-default-scaled-to-zero.json", "ReplicaSet");
  ASSERT_EQ(replicaSets.size(), 2u);
  EXPECT_EQ(replicaSets[0].specReplicas, 0) << "a replicas of 0 is present, not absent";
  EXPECT_EQ(replicaSets[1].specReplicas, 1);
  EXPECT_EQ(replicaSets[1].availableReplicas, 1);

  auto statefulSet = DecodeFixture<kube::StatefulSet>("statefulsets/statefulset-ready.json", "StatefulSet");
  EXPECT_EQ(statefulSet.at(0).specReplicas, 3);
  EXPECT_EQ(statefulSet.at(0).readyReplicas, 3);
  // An empty "items" array is a valid answer and gives an empty vector, not an error.
  EXPECT_TRUE(DecodeFixture<kube::StatefulSet>("statefulsets/statefulsetlist-empty.json", "StatefulSet").empty());
  auto stuck = DecodeFixture<kube::StatefulSet>("statefulsets/statefulsetlist-none-ready.json", "StatefulSet");
  EXPECT_EQ(stuck.at(1).specReplicas, 3);
  EXPECT_EQ(stuck.at(1).readyReplicas, 0) << "no status.readyReplicas reads as 0";

  auto daemonSet = DecodeFixture<kube::DaemonSet>("daemonsets/daemonset-one-unavailable.json", "DaemonSet");
  EXPECT_EQ(daemonSet.at(0).name, "node-exporter");
  EXPECT_EQ(daemonSet.at(0).desiredNumberScheduled, 5);
  EXPECT_EQ(daemonSet.at(0).numberAvailable, 4);
}

// Covers the kinds that carry a list of conditions and the cluster-wide ones, where order,
// optional parts and the number of items kept matter.
TEST(DecodeSampleObjects, ConditionsAndClusterLists) {
  auto jobs = DecodeFixture<kube::Job>("jobs/joblist-complete-and-backofflimit.json", "Job");
  ASSERT_EQ(jobs.size(), 2u);
  bool sawBackoff = false;
  // The match is gathered over all jobs and conditions with |=, so the test does not depend on
  // which job failed or where its condition stands. Type, status and reason must meet in one
  // condition.
  for (const auto& job : jobs)
    for (const auto& c : job.conditions)
      sawBackoff |= c.type == "Failed" && c.status == "True" && c.reason == "BackoffLimitExceeded";
  EXPECT_TRUE(sawBackoff);

  // kubectl's List with sorted keys: the condition's fields come in another order than the server's.
  auto nodes = DecodeFixture<kube::Node>("nodes/nodes-not-ready-and-disk-pressure.json", "Node");
  ASSERT_EQ(nodes.size(), 2u);
  // Row i describes node i, so the order of the items is checked as well. Each row names the one
  // condition that makes its node unhealthy.
  const struct {
    std::string node, type, status, reason;
  } bad[] = {{"fjord-worker-2", "Ready", "False", "KubeletNotReady"},
             {"fjord-worker-4", "DiskPressure", "True", "KubeletHasDiskPressure"}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(nodes[i].name, bad[i].node);
    // Checking for 4 conditions makes sure the healthy ones are kept too and that the decoder does
    // not stop at the first.
    ASSERT_EQ(nodes[i].conditions.size(), 4u) << bad[i].node;
    bool found = false;
    for (const auto& c : nodes[i].conditions)
      found |= c.type == bad[i].type && c.status == bad[i].status && c.reason == bad[i].reason;
    EXPECT_TRUE(found) << bad[i].node;
  }

  auto namespaces = DecodeFixture<kube::Namespace>("namespaces/namespacelist.json", "Namespace");
  // Names are collected in answer order and compared as a whole, so a lost, added or reordered
  // namespace shows up.
  std::vector<std::string> names;
  for (const auto& ns : namespaces) names.push_back(ns.name);
  EXPECT_EQ(names, (std::vector<std::string>{"default", "kube-system", "kube-public", "kube-node-lease"}));

  auto volumes =
      DecodeFixture<kube::PersistentVolume>("persistentvolumes/pvlist-local-path-bound.json", "PersistentVolume");
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0].phase, "Bound");
  EXPECT_FALSE(volumes[0].csi) << "a hostPath volume has no CSI source";
  // claimRef may be absent, so it is asserted before the next line reaches through it.
  ASSERT_TRUE(volumes[0].claimRef);
  EXPECT_FALSE(volumes[0].claimRef->name.empty());
  auto released = DecodeFixture<kube::PersistentVolume>("persistentvolumes/pv-released.json", "PersistentVolume");
  EXPECT_EQ(released.at(0).phase, "Released");
  // A released volume still carries the claim it was bound to, and that reference must survive
  // decoding.
  EXPECT_EQ(released.at(0).claimRef->namespace_, "default");

  auto claims = DecodeFixture<kube::PersistentVolumeClaim>("persistentvolumeclaims/pvclist-default-bound.json",
                                                           "PersistentVolumeClaim");
  ASSERT_EQ(claims.size(), 3u);
  EXPECT_EQ(claims[2].phase, "Bound");
  EXPECT_TRUE(DecodeFixture<kube::Ingress>("ingresses/ingresslist-empty.json", "Ingress").empty());
}

// DecodeObject takes the bare object, with no list around it. The resource text names pv-1 while
// the object is called otherwise, and decoding still succeeds: the text is not compared with the
// object's name.
TEST(DecodeSampleObjects, SingleObjectGet) {
  auto volume =
      DecodeObject<kube::PersistentVolume>(ReadFixture("persistentvolumes/pv-released.json"), "persistentvolumes pv-1");
  EXPECT_EQ(volume.name, "pvc-edcbb6dc-c33a-4886-91c9-3b8ee1fdde32");
  EXPECT_EQ(volume.phase, "Released");
  EXPECT_EQ(volume.storageClassName, "local-path");
  EXPECT_EQ(volume.volumeMode, "Filesystem");
}

TEST(DecodeFields, AbsentNullAndPresent) {
  // Four shapes of the same item: members missing, members null, members present beside an unknown
  // one, and an item that is itself null. The unknown member holds nested arrays and objects,
  // which must be skipped whole.
  auto deployments = DecodeList<kube::Deployment>(
      R"({"kind":"DeploymentList","items":[{"metadata":{"name":"a"}},)"
      R"({"metadata":{"name":"b"},"spec":{"replicas":null},"status":null},)"
      R"({"metadata":{"name":"c"},"spec":{"replicas":3},"status":{"availableReplicas":2,"unknown":[1,{"x":"y"}]}}, null]})",
      "deployments.apps");
  ASSERT_EQ(deployments.size(), 4u);
  // A missing "spec" and an explicit null for "replicas" both leave the optional empty, which
  // keeps them apart from a real 0.
  EXPECT_FALSE(deployments[0].specReplicas);
  EXPECT_FALSE(deployments[1].specReplicas);
  EXPECT_EQ(deployments[2].specReplicas, 3);
  EXPECT_EQ(deployments[2].availableReplicas, 2);
  EXPECT_EQ(deployments[3].name, "") << "a null item is an empty object, as Go reads it";

  // Null and missing "items" both mean an empty list.
  EXPECT_TRUE(DecodeList<kube::Pod>(R"({"kind":"PodList","items":null})", "pods").empty());
  EXPECT_TRUE(DecodeList<kube::Pod>(R"({"kind":"PodList"})", "pods").empty());
  // A list with no kind is accepted; only a kind that is present and different is refused.
  EXPECT_EQ(DecodeList<kube::Pod>(R"({"items":[{"metadata":{"name":"no-kind"}}]})", "pods").at(0).name, "no-kind");

  auto attachments = DecodeList<kube::VolumeAttachment>(
      R"({"kind":"VolumeAttachmentList","items":[{"metadata":{"name":"inline"},"spec":{"nodeName":"n1",)"
      R"("source":{"inlineVolumeSpec":{}}},"status":{"attached":true}},)"
      R"({"metadata":{"name":"pv"},"spec":{"source":{"persistentVolumeName":"pv-1"}}}]})",
      "volumeattachments.storage.k8s.io");
  // The first attachment has an inline volume instead of a named one, so the name stays an empty
  // optional rather than an empty string. The second has no status, so attached reads as false.
  EXPECT_FALSE(attachments[0].persistentVolumeName);
  EXPECT_TRUE(attachments[0].attached);
  EXPECT_EQ(attachments[0].nodeName, "n1");
  EXPECT_EQ(attachments[1].persistentVolumeName, "pv-1");
  EXPECT_FALSE(attachments[1].attached);
}

TEST(DecodeFields, IngressAnnotationsAndHosts) {
  auto ingresses =
      DecodeList<kube::Ingress>(R"({"kind":"IngressList","items":[{"metadata":{"name":"web","namespace":"shop",)"
                                R"("annotations":{"z":"1","orvasse/ignore":"true","a":"x"}},)"
                                R"("spec":{"tls":[{"hosts":["a.example","b.example"]},{"secretName":"s"},)"
                                R"({"hosts":["c.example"]}],"rules":[{"host":"a.example"},{"http":{}},)"
                                R"({"host":"c.example"}]}}]})",
                                "ingresses.networking.k8s.io");
  const kube::Ingress& ingress = ingresses.at(0);
  EXPECT_EQ(ingress.namespace_, "shop");
  // Annotations come out ordered by key, not in the order sent: z, orvasse/ignore, a becomes a,
  // orvasse/ignore, z.
  std::vector<std::string> keys;
  for (const auto& [key, value] : ingress.annotations) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "orvasse/ignore", "z"}));
  // The hosts of all TLS entries are joined into one list in order, and an entry that has only a
  // secretName adds nothing.
  EXPECT_EQ(ingress.tlsHosts, (std::vector<std::string>{"a.example", "b.example", "c.example"}));
  // Rules are treated differently from TLS entries: a rule without a host still adds an empty
  // string, so there is one entry per rule.
  EXPECT_EQ(ingress.ruleHosts, (std::vector<std::string>{"a.example", "", "c.example"}));
}

TEST(DecodeFields, VeleroTimes) {
  // "kind" stands after "items" here, so the decoder cannot rely on knowing the kind before it
  // meets the items.
  auto backups = DecodeList<kube::VeleroBackup>(
      R"({"apiVersion":"velero.io/v1","items":[{"apiVersion":"velero.io/v1","kind":"Backup","metadata":{"name":"b1",)"
      R"("namespace":"velero"},"status":{"errors":5,"expiration":"2023-03-04T09:17:43Z","phase":"PartiallyFailed",)"
      R"("startTimestamp":"2023-02-02T09:17:43Z","warnings":1}},{"metadata":{"name":"b2"},"status":{"phase":"New"}}],)"
      R"("kind":"BackupList","metadata":{"continue":""}})",
      "backups.velero.io");
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].errors, 5);
  EXPECT_EQ(backups[0].warnings, 1);
  // Times are held as seconds since 1970 in UTC and nanoseconds. 2023-03-04 is day 19420, so 19420
  // * 86400 + 33463 for 09:17:43 gives 1677921463.
  EXPECT_EQ(backups[0].expiration, (support::Timestamp{1677921463, 0}));
  EXPECT_EQ(backups[0].startTimestamp, (support::Timestamp{1675329463, 0}));
  // The second backup has a status but no times, and those stay empty instead of reading as 1970.
  EXPECT_FALSE(backups[1].expiration);
  EXPECT_FALSE(backups[1].startTimestamp);

  auto schedules = DecodeList<kube::VeleroSchedule>(
      R"({"kind":"ScheduleList","items":[{"metadata":{"name":"s"},"status":{"lastBackup":"2026-06-27T01:00:00.5+02:00"}}]})",
      "schedules.velero.io");
  // The offset is taken off: 01:00 at +02:00 is 23:00 UTC on the day before. The fraction .5
  // becomes 500000000 nanoseconds.
  EXPECT_EQ(schedules.at(0).lastBackup, (support::Timestamp{1782514800, 500000000}));
}

// Each text names the innermost Go struct and then the path from the list down to the field. The
// object follows in brackets: "namespace/name", the name alone when there is no namespace, or the
// item's position counted from 1 when no name could be read. A fault in "items" itself, or an item
// that is no object, gets no such suffix. A number is quoted when it is the value that does not
// fit int32, as with 1.5 or 3000000000, which is above 2147483647.
TEST(DecodeErrors, WrongFieldTypesNameTheFieldAndTheObject) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {R"({"kind":"DeploymentList","items":[{"metadata":{"name":"coredns","namespace":"kube-system"},)"
       R"("status":{"availableReplicas":"1"}}]})",
       "json: cannot unmarshal string into Go struct field DeploymentStatus.items.status.availableReplicas of type "
       "int32 (Deployment \"kube-system/coredns\")"},
      // The status comes before the metadata: the name is still found.
      {R"({"kind":"DeploymentList","items":[{"spec":{"replicas":1.5},"metadata":{"name":"web","namespace":"shop"}}]})",
       "json: cannot unmarshal number 1.5 into Go struct field DeploymentSpec.items.spec.replicas of type int32 "
       "(Deployment \"shop/web\")"},
      {R"({"kind":"DeploymentList","items":[{"metadata":{"name":"w"},"spec":{"replicas":3000000000}}]})",
       "json: cannot unmarshal number 3000000000 into Go struct field DeploymentSpec.items.spec.replicas of type int32 "
       "(Deployment \"w\")"},
      {R"({"kind":"DeploymentList","items":[{"status":[]}]})",
       "json: cannot unmarshal array into Go struct field Deployment.items.status of type v1.DeploymentStatus (item 1 "
       "of the DeploymentList)"},
      {R"({"kind":"DeploymentList","items":{}})",
       "json: cannot unmarshal object into Go struct field DeploymentList.items of type []v1.Deployment"},
      {R"({"kind":"DeploymentList","items":["x"]})",
       "json: cannot unmarshal string into Go struct field DeploymentList.items of type v1.Deployment"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListError<kube::Deployment>(c.body, "deployments.apps"), c.error) << c.body;

  // For a number in a string field only its type is at fault, so the text says "number" without
  // the 7, and it names the Go type v1.PodPhase rather than string.
  EXPECT_EQ(ListError<kube::Pod>(PodList(R"({"metadata":{"name":"p","namespace":"n"},"status":{"phase":7}})")),
            "json: cannot unmarshal number into Go struct field PodStatus.items.status.phase of type v1.PodPhase (Pod "
            "\"n/p\")");
  // The name is the faulty field here, so it cannot identify the pod and the position is used
  // instead.
  EXPECT_EQ(ListError<kube::Pod>(PodList(R"({"metadata":{"name":5}})")),
            "json: cannot unmarshal number into Go struct field ObjectMeta.items.metadata.name of type string (item 1 "
            "of the PodList)");
  // Array positions are left out of the path: it reads conditions.status, whichever condition is
  // wrong.
  EXPECT_EQ(ListError<kube::Node>(R"({"kind":"NodeList","items":[{"metadata":{"name":"n1"},"status":{"conditions":[)"
                                  R"({"type":"Ready","status":true}]}}]})",
                                  "nodes"),
            "json: cannot unmarshal bool into Go struct field NodeCondition.items.status.conditions.status of type "
            "v1.ConditionStatus (Node \"n1\")");
  // For a map the path stops at the field: "annotations" is named, but not the key "a".
  EXPECT_EQ(ListError<kube::Ingress>(R"({"kind":"IngressList","items":[{"metadata":{"name":"i","namespace":"n",)"
                                     R"("annotations":{"a":1}}}]})",
                                     "ingresses.networking.k8s.io"),
            "json: cannot unmarshal number into Go struct field ObjectMeta.items.metadata.annotations of type string "
            "(Ingress \"n/i\")");
  EXPECT_EQ(ListError<kube::VolumeAttachment>(
                R"({"kind":"VolumeAttachmentList","items":[{"metadata":{"name":"v"},"status":{"attached":"true"}}]})",
                "volumeattachments.storage.k8s.io"),
            "json: cannot unmarshal string into Go struct field VolumeAttachmentStatus.items.status.attached of type "
            "bool (VolumeAttachment \"v\")");
}

TEST(DecodeErrors, BadTimestampsUseGoTimeText) {
  // The argument is raw JSON, quotes included, so the same helper can send a string, a number or
  // null.
  auto backup = [](const std::string& expiration) {
    return R"({"kind":"BackupList","items":[{"metadata":{"name":"b","namespace":"velero"},"status":{"expiration":)" +
           expiration + "}}]}";
  };
  // The text quotes what was left when parsing stopped: the date part matched, and the space
  // stands where the layout wants a T.
  EXPECT_EQ(ListError<kube::VeleroBackup>(backup(R"("2024-03-01 10:15:00Z")"), "backups.velero.io"),
            "parsing time \"2024-03-01 10:15:00Z\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \" 10:15:00Z\" as "
            "\"T\" in Go struct field BackupStatus.items.status.expiration (Backup \"velero/b\")");
  // An empty string is not treated as absent. It is parsed like any other and fails at the first
  // part of the layout, the year.
  EXPECT_EQ(ListError<kube::VeleroBackup>(backup(R"("")"), "backups.velero.io"),
            "parsing time \"\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"\" as \"2006\" in Go struct field "
            "BackupStatus.items.status.expiration (Backup \"velero/b\")");
  // The JSON type is checked before any time parsing, so a Unix timestamp gives a type error.
  EXPECT_EQ(ListError<kube::VeleroBackup>(backup("1700000000"), "backups.velero.io"),
            "json: cannot unmarshal number into Go struct field BackupStatus.items.status.expiration of type string "
            "(Backup \"velero/b\")");
  // Null leaves the time unset and is no error, the same as a missing field.
  EXPECT_EQ(ListError<kube::VeleroBackup>(backup("null"), "backups.velero.io"), "(none)");
}

TEST(DecodeErrors, AnswersOfTheWrongKind) {
  // This fixture is well formed, so without the check on its kind pods could be read as nodes.
  EXPECT_EQ(ListError<kube::Node>(ReadFixture("pods/podlist-default-running.json"), "nodes"),
            "the server answered with kind \"PodList\" where \"NodeList\" was expected (get nodes)");
  // A Status that reports a failure gives its own message, as it does for a failed HTTP answer.
  EXPECT_EQ(ListError<kube::Pod>(ReadFixture("api-errors/status-403-list-namespaces.json")),
            "namespaces is forbidden: User \"system:serviceaccount:monitoring:icinga-agent\" cannot list resource "
            "\"namespaces\" in API group \"\" at the cluster scope");
  // A Status that reports success has no failure to pass on, so it is simply an answer of the
  // wrong kind.
  EXPECT_EQ(ListError<kube::Pod>(R"({"kind":"Status","apiVersion":"v1","status":"Success"})"),
            "the server answered with kind \"Status\" where \"PodList\" was expected (get pods)");
  EXPECT_EQ(ListError<kube::Pod>("null"), "the server answered null where a PodList was expected (get pods)");
  // Null and an array are told apart: null has its own text, while an array fails at the step that
  // reads version and kind.
  EXPECT_EQ(ListError<kube::Pod>("[1]"),
            "couldn't get version/kind; json parse error: json: cannot unmarshal array into Go value of type struct { "
            "APIVersion string \"json:\\\"apiVersion,omitempty\\\"\"; Kind string \"json:\\\"kind,omitempty\\\"\" }");
  EXPECT_EQ(ListError<kube::Pod>(R"({"kind":5,"items":[]})"),
            "couldn't get version/kind; json parse error: json: cannot unmarshal number into Go struct field .kind of "
            "type string");
  // Only the throw is checked, not its text: a list must not be read as a single volume.
  EXPECT_THROW(DecodeObject<kube::PersistentVolume>(ReadFixture("pods/podlist-default-running.json"), "pv"),
               support::Error);
}

TEST(DecodeErrors, MalformedDocumentsUseGoParserText) {
  std::string list = ReadFixture("pods/podlist-kube-system-running-succeeded.json");
  // The cuts run from an empty body to one short of its last three bytes. All must give the same
  // text, so a truncated answer never yields the items read before the cut.
  for (size_t cut : {size_t{0}, size_t{1}, list.size() / 3, list.size() / 2, list.size() - 3}) {
    EXPECT_EQ(ListError<kube::Pod>(list.substr(0, cut)),
              "couldn't get version/kind; json parse error: unexpected end of JSON input")
        << "cut at " << cut;
  }
  EXPECT_EQ(ListError<kube::Pod>("<html><body>Bad Gateway</body></html>"),
            "couldn't get version/kind; json parse error: invalid character '<' looking for beginning of value");
  // Both items are valid by themselves; the missing comma between them is the fault, and it fails
  // the list rather than just the second item.
  EXPECT_EQ(ListError<kube::Pod>(PodList(R"({"metadata":{"name":"a"}} {"metadata":{}})")),
            "couldn't get version/kind; json parse error: invalid character '{' after array element");
  // A fault deep inside a field nobody reads still fails the whole list, as in Go.
  EXPECT_EQ(ListError<kube::Pod>(PodList(R"({"metadata":{"name":"a"},"spec":{"x":[tru]}})")),
            "couldn't get version/kind; json parse error: invalid character ']' in literal true (expecting 'e')");
}

// Items are read from simdjson's DOM where the DOM parser takes them; what it refuses (and
// Go accepts), or what its numbers cannot say, is read as it was before, on demand.
TEST(DecodeErrors, WhatTheDomParserRefusesReadsAsBefore) {
  // Gives the names, each followed by a semicolon, or the error text, so one column of the table
  // can hold either result.
  auto names = [](const std::string& item) {
    std::string body = R"({"kind":"NodeList","apiVersion":"v1","items":[)" + item + "]}";
    try {
      std::string out;
      for (const auto& node : DecodeList<kube::Node>(body, "nodes")) out += node.name + ";";
      return out;
    } catch (const support::Error& e) {
      // The conversion is needed: both returns must have the same type for the lambda's return
      // type to be deduced, and the other one is a std::string.
      return std::string(e.what());
    }
  };
  // 2000 levels is deeper than simdjson's default limit of 1024, but under the depth at which the
  // syntax check gives up, so the document still counts as valid.
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  // What decides is mostly whether the odd part is read. A lone surrogate in an annotation does no
  // harm, but in the name it fails the item; huge numbers and deep nesting under "spec" are
  // skipped, while the same nesting in a condition's reason gives the usual type error. Invalid
  // UTF-8 is the exception: it fails the whole answer even in a label, and no item is named. Of
  // two equal keys the last one wins, and escaped keys match their plain spelling.
  struct Case {
    std::string item;
    std::string result;  // the names read, or the error
  } cases[] = {
      {R"({"metadata":{"name":"a","annotations":{"x":"\ud800"}}})", "a;"},
      {R"({"metadata":{"name":"\ud800x"}})",
       "couldn't decode the answer: Problem while parsing a string (item 1 of the NodeList)"},
      {R"({"metadata":{"name":"a"},"spec":{"x":123456789012345678901234567890,"y":1e400}})", "a;"},
      {R"({"metadata":{"name":"a"},"spec":{"x":)" + deep + "}}", "a;"},
      {R"({"metadata":{"name":"a"},"status":{"conditions":[{"type":"Ready","reason":)" + deep + "}]}}",
       "json: cannot unmarshal array into Go struct field NodeCondition.items.status.conditions.reason of type "
       "string (Node \"a\")"},
      {"{\"metadata\":{\"name\":\"a\",\"labels\":{\"x\":\"\xff\"}}}",
       "couldn't decode the answer: The input is not valid UTF-8"},
      {R"({"metadata":{"name":"a","labels":{"x":")" + std::string(40000, 'y') + R"("}}})", "a;"},
      {R"({"metadata":{"name":"a","name":"b"}})", "b;"},
      {R"({"meta\u0064ata":{"n\u0061me":"esc"}})", "esc;"},
  };
  // The item is cut to 80 bytes in the message because some rows are thousands of bytes long.
  for (const auto& c : cases) EXPECT_EQ(names(c.item), c.result) << c.item.substr(0, 80);
}

}  // namespace
