// How fast a pod list is inflated, cut into items, decoded and judged, in bytes of JSON per
// second, on lists made from the sample pods with varied names, fed in pieces as the transport
// hands them; each stage beside the way it was done before (zlib, Go's scanner on every byte).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "commands/check_pods.h"
#include "fixtures.h"
#include "kube/api/decode.h"
#include "kube/api/objects.h"
#include "kube/http/body_decoder.h"
#include "kube/http/item_scanner.h"
#include "support/json_syntax.h"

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

// The list gzipped as the simulated cluster sends it (level 1).
std::string Gzipped(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inflating with zlib as libcurl did: 16 KiB of output at a time.
void BM_InflateZlib(benchmark::State& state) {
  std::string body = PodList(static_cast<size_t>(state.range(0)));
  std::string gzip = Gzipped(body);
  std::string out(16 * 1024, '\0');
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, 15 + 32);
    size_t total = 0;
    FeedInPieces(gzip, [&](std::string_view piece) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      z.avail_in = static_cast<uInt>(piece.size());
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        inflate(&z, Z_BLOCK);
        total += out.size() - z.avail_out;
      } while (z.avail_in > 0 || z.avail_out == 0);
    });
    inflateEnd(&z);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_InflateIsal(benchmark::State& state) {
  std::string body = PodList(static_cast<size_t>(state.range(0)));
  std::string gzip = Gzipped(body);
  for (auto _ : state) {
    kube::BodyDecoder decoder(std::string("gzip"));
    size_t total = 0;
    FeedInPieces(gzip, [&](std::string_view piece) {
      decoder.Decode(piece, [&](std::string_view out) {
        total += out.size();
        return true;
      });
    });
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// The syntax checked as before: Go's scanner on every byte.
void BM_CheckEveryByte(benchmark::State& state) {
  std::string body = PodList(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    support::JsonScanner scanner;
    FeedInPieces(body, [&](std::string_view piece) { scanner.Feed(piece); });
    benchmark::DoNotOptimize(scanner.Finish());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// The items cut out by the structural scan, Go's scanner only on the envelope.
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

BENCHMARK(BM_InflateZlib)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateIsal)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEveryByte)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanItems)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndJudgePods)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
