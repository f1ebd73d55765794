// Figures for the library alone, on the in-memory back end:
//   - creating the main window from its stored form;
//   - appending to mLogger.Lines: cost per append at 100,000 and 1,000,000
//     lines (it must stay flat), and memory held per byte of text, counted
//     from outside the library by this program's own allocation functions.
// Prints Google Benchmark's table, then the ratios against their targets.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/unit1/unit1.h"
#include "gui/core/form_loader.h"
#include "gui/core/resources.h"
#include "tests/support/heap_count.h"

namespace {

void BM_CreateMainWindowFromStoredForm(benchmark::State& state) {
  const gui::TLResource* stored = gui::LazarusResources().Find("TFormMain");
  for (auto _ : state) {
    auto form = std::make_unique<TFormMain>();
    gui::LoadForm(*form, stored->content);
    benchmark::DoNotOptimize(form->mLogger);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stored->content.size()));
}
BENCHMARK(BM_CreateMainWindowFromStoredForm);

std::unique_ptr<TFormMain> LoadMainForm() {
  auto form = std::make_unique<TFormMain>();
  gui::LoadStoredForm(*form);
  return form;
}

// The same line shape as a press writes.
std::string TestLine(std::uint32_t tick) { return "TEST completed at " + std::to_string(tick); }

void BM_AppendLines(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto form = LoadMainForm();
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < count; ++i) form->mLogger->Lines().Add(TestLine(4000000000u + i));
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_AppendLines)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Seconds for `count` appends, in a fresh child process: every measurement
// starts from the same state, with memory the process has not touched yet,
// as a running program's log grows.
double AppendSecondsInFreshProcess(std::uint32_t count) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    auto form = LoadMainForm();
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t i = 0; i < count; ++i) form->mLogger->Lines().Add(TestLine(4000000000u + i));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool written = write(channel[1], &seconds, sizeof seconds) == sizeof seconds;
    _exit(written ? 0 : 1);
  }
  double seconds = 0;
  const bool read_all = read(channel[0], &seconds, sizeof seconds) == sizeof seconds;
  close(channel[0]);
  close(channel[1]);
  waitpid(child, nullptr, 0);
  if (!read_all) throw std::runtime_error("the measuring process failed");
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintTargets() {
  // Alternating rounds, medians, so that both sizes see the same machine.
  std::vector<double> small_runs, large_runs;
  for (int round = 0; round < 7; ++round) {
    small_runs.push_back(AppendSecondsInFreshProcess(100'000));
    large_runs.push_back(AppendSecondsInFreshProcess(1'000'000));
  }
  const double small = Median(small_runs);
  const double large = Median(large_runs);
  std::printf("\nappend 100,000 lines: %.1f ms; 1,000,000 lines: %.1f ms; ratio %.2f (target <= 11)\n", small * 1e3,
              large * 1e3, large / small);

  auto form = LoadMainForm();
  const std::size_t heap_before = heap_count::BytesInUse();
  std::size_t text_bytes = 0;
  for (std::uint32_t i = 0; i < 1'000'000; ++i) {
    const std::string line = TestLine(4000000000u + i);
    text_bytes += line.size();
    form->mLogger->Lines().Add(line);
  }
  const std::size_t held = heap_count::BytesInUse() - heap_before;
  std::printf("1,000,000 lines: %zu bytes of text, %zu bytes held; ratio %.2f (target <= 2)\n", text_bytes, held,
              static_cast<double>(held) / static_cast<double>(text_bytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTargets();
  return 0;
}
