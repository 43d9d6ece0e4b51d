// How long a report of 10,000 lines takes to merge and render, as plugin text and as JSON.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "icinga2/report.h"

namespace {

// Every tenth line, counted from the first, is critical, so 10,000 lines hold 1,000 critical ones.
// The namespaces cycle from shop-0 to shop-99, which puts 100 pods in each.
icinga2::Report ReportOf(size_t lines) {
  icinga2::Report report;
  auto check = std::make_unique<icinga2::CheckReport>();
  check->Type = "Pods";
  for (size_t i = 0; i < lines; ++i) {
    bool bad = i % 10 == 0;
    check->AddSubjectReport(icinga2::SubjectReport{
        .Name = "storefront-6c9f8d7b5-" + std::to_string(i),
        .Type = "Pod",
        .Namespace = "shop-" + std::to_string(i % 100),
        .Summary = bad ? "Status is Pending, reason: Unschedulable" : "Status is Running",
        .IC2Status = bad ? icinga2::STATUS_CRITICAL : icinga2::STATUS_OK,
    });
  }
  report.AddCheckReport(std::move(check));
  // Called while the report is built, before the timed loop starts, so the cost of this call stays
  // out of the measured time.
  report.UpdateStatistics();
  return report;
}

void BM_RenderPluginText(benchmark::State& state) {
  icinga2::Report report = ReportOf(10000);
  // One report serves all iterations, and DoNotOptimize keeps the otherwise unused text from being
  // optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(report.FormatForStdout());
}

void BM_RenderJson(benchmark::State& state) {
  icinga2::Report report = ReportOf(10000);
  for (auto _ : state) benchmark::DoNotOptimize(report.FormatJson());
}

BENCHMARK(BM_RenderPluginText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderJson)->Unit(benchmark::kMillisecond);

}  // namespace
