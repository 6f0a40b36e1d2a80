// Entry of the benchmark program: a headless application object for the
// chart window, message boxes recorded instead of shown, then Google
// Benchmark. "--smoke" shrinks every size a hundredfold for a quick check
// that each benchmark still runs; its figures mean nothing. Started with
// kTopUpChildFlag, it is a child process of the memory benchmark instead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/bench_support.h"
#include "platform/gui/application.h"
#include "platform/runtime/numbers.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], bench::kTopUpChildFlag) == 0) {
    return bench::RunTopUpChild(argv[2]);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      bench::SetSmokeRun(true);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  plat::Application app(argc, argv);
  plat::setScreenSizeForTesting(800, 600);
  plat::setRegionalSettings(plat::RegionalSettings{});
  bench::InstallMessageSink();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return bench::AnyBenchmarkFailed() ? EXIT_FAILURE : EXIT_SUCCESS;
}
