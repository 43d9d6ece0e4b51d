// How fast a pod list is cut into items, decoded and judged, in bytes of JSON per second, on
// lists made from the sample pods with varied names, fed in pieces as the transport hands them.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/check_pods.h"
#include "fixtures.h"
#include "kube/api/decode.h"
#include "kube/api/objects.h"
#include "kube/http/item_scanner.h"

namespace {

constexpr size_t kPiece = 16 * 1024;  // about what libcurl hands over per write

// A compact PodList of count pods, as the API server sends it.
std::string PodList(size_t count) {
  std::vector<std::string> samples;
  for (const char* fixture : {"pods/podlist-default-running.json", "pods/podlist-pending-unschedulable.json",
                              "pods/podlist-kube-system-running-succeeded.json"}) {
    for (auto& item : kube::ScanList(testing_files::ReadFixture(fixture), 0).items) {
      std::string compact;
      bool inString = false;
      for (size_t i = 0; i < item.size(); ++i) {
        char c = item[i];
        if (inString && c == '\\') {
          compact += c;
          compact += item[++i];
          continue;
        }
        if (c == '"') inString = !inString;
        if (inString || (c != ' ' && c != '\n')) compact += c;
      }
      samples.push_back(compact);
    }
  }
  std::string body = R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"1"},"items":[)";
  for (size_t i = 0; i < count; ++i) {
    std::string item = samples[i % samples.size()];
    size_t name = item.find("\"name\":\"");
    if (name != std::string::npos) item.insert(name + 8, std::to_string(i) + "-");
    body += (i == 0 ? "" : ",") + item;
  }
  return body + "]}";
}

template <class Consume>
void FeedInPieces(const std::string& body, Consume&& consume) {
  for (size_t at = 0; at < body.size(); at += kPiece) consume(std::string_view(body).substr(at, kPiece));
}

void BM_ScanItems(benchmark::State& state) {
  std::string body = PodList(static_cast<size_t>(state.range(0)));
  struct Count : kube::ItemScanner::Handler {
    size_t items = 0;
    void ItemsBegin() override {}
    void Item(std::string_view) override { ++items; }
  } count;
  for (auto _ : state) {
    kube::ItemScanner scanner(&count);
    FeedInPieces(body, [&](std::string_view piece) { scanner.Feed(piece); });
    benchmark::DoNotOptimize(scanner.Finish());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_DecodeAndJudgePods(benchmark::State& state) {
  std::string body = PodList(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    kube::ListReader<kube::Pod> reader("pods");
    FeedInPieces(body, [&](std::string_view piece) { reader.Write(piece); });
    for (const auto& pod : reader.Finish()) lines += commands::JudgePod(pod, "default", true).has_value();
  }
  benchmark::DoNotOptimize(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["list_MiB"] = static_cast<double>(body.size()) / (1 << 20);
}

BENCHMARK(BM_ScanItems)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndJudgePods)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
