// Fuzz target: the file of the chart's chosen layers as the user may leave
// it, and the periods of --ma. Reading any text must end without a crash,
// change no file, and leave every layer on, off or at a period from 2 to
// 500; what it reads must write back as it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/layer_choice.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime/errors.h"

namespace {

bool PeriodsHeld(const ChartLayers& layers) {
  for (const std::int32_t period : layers.averagePeriods) {
    if (period < kShortestAverage || period > kLongestAverage) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(kLayersFileName, text);
  const fuzz::Files before = fuzz::ReadFolder();

  State s;
  try {
    LoadChartLayers(s);
  } catch (const plat::PlatformError&) {
    // Shown by the event dispatch; the program goes on.
  }
  fuzz::Check(PeriodsHeld(s.Layers), "a period of the averages out of its bounds");
  fuzz::Check(fuzz::ReadFolder() == before, "reading the layers changed a file");
  ChartLayers again;
  ReadLayersText(LayersText(s.Layers), again);
  fuzz::Check(LayersText(again) == LayersText(s.Layers), "the layers did not read back");

  ChartLayers periods;
  if (ReadAveragePeriods(text, periods)) {
    fuzz::Check(PeriodsHeld(periods), "--ma took a period out of its bounds");
  }
  fuzz::CheckNothingWrittenOutside();
  return 0;
}
