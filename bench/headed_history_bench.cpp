// The history import of a download with a header line naming its columns
// (ISO dates, open and adjusted close columns, as download pages give them)
// against the import of the same days written in the import's own layout:
// reading the header's layout must cost little beyond what the import does
// for every history.
#include <benchmark/benchmark.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "data/history_import.h"
#include "platform/runtime/file_system.h"
#include "state/state.h"

namespace {

// Fifty years of trading days.
constexpr int kDays = 12600;

// The fields of a comma-separated line, quotes dropped.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) {
    std::erase(field, '"');
    fields.push_back(field);
  }
  return fields;
}

// "2004-01-02" of "02 Jan 2004".
std::string IsoDate(const std::string& date) {
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int month = static_cast<int>(kMonths.find(date.substr(3, 3))) / 3 + 1;
  return date.substr(7, 4) + (month < 10 ? "-0" : "-") + std::to_string(month) + "-" +
         date.substr(0, 2);
}

// The days of `history` (the import's own layout) as a download page writes
// them: "Date,Open,High,Low,Close,Adj Close,Volume", oldest day first.
std::string HeadedText(const std::string& history) {
  std::string text = "Date,Open,High,Low,Close,Adj Close,Volume\r\n";
  std::istringstream in(history);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 6 || f[0] == "Stock") continue;
    text += IsoDate(f[1]) + "," + f[4] + "," + f[2] + "," + f[3] + "," + f[4] + "," + f[4] +
            "," + f[5] + "\r\n";
  }
  return text;
}

void BM_HeadedHistoryImport(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int days = bench::Scaled(kDays);
  const std::string own = bench::HistoryText("BHP", days);
  const std::string headed = HeadedText(own);
  State s;
  s.StockExt = ".stk";
  s.ReverseOption = "Noreverse";
  const auto import = [&](const char* name) {
    s.CurrentFileName = name;
    ImportHistoryFile(s, [](const std::string&) {});
    if (s.LineCount != days) throw std::runtime_error("the import lost lines");
  };

  bench::Pairing pairing;
  pairing.goal = 1.5;
  pairing.prepare = [&] {
    // Every round imports both histories into new stock files.
    bench::WriteBytes("BHP.csv", headed);
    bench::WriteBytes("OWN.csv", own);
    plat::deleteFile("BHP.stk");
    plat::deleteFile("OWN.stk");
  };
  pairing.subject = [&] { import("BHP.csv"); };
  pairing.floor = [&] { import("OWN.csv"); };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(days) + " days");
}
BENCHMARK(BM_HeadedHistoryImport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
