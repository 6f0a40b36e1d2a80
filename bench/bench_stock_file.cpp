// Times the stock file line reader: writes a stock file of 5,000 trading days
// in a temporary folder, reads it to its end 200 times with the whole-head
// reader (the one the range scan uses) and prints lines per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/stock_file.h"
#include "main/state.h"

namespace {

constexpr int kLines = 5000;
constexpr int kPasses = 200;

void WriteSampleFile(State& state, const std::string& name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
  state.OutFile.assign(name);
  state.OutFile.rewrite();
  float close = 12.0f;
  for (int i = 0; i < kLines; ++i) {
    close += ((i * 7919) % 41 - 20) * 0.005f;
    if (close < 1.0f) close = 1.0f;
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", i % 28 + 1, kMonths[i / 28 % 12],
                  1990 + i / 336);
    WriteStockLine(state.OutFile, MakeStockLineHead("BHP", date), close * 1.02f, close * 0.98f,
                   close, 100000 + (i * 104729) % 5000000);
  }
  state.OutFile.close();
}

}  // namespace

int main() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kelvanto-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return EXIT_FAILURE;
  }
  const std::string name = pattern + "/BHP.stk";

  State state;
  WriteSampleFile(state, name);

  long long linesRead = 0;
  double checksum = 0;  // keeps the reads from being optimised away
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPasses; ++pass) {
    state.InFile.assign(name);
    state.InFile.reset();
    while (!state.InFile.eof()) {
      ReadStockLineWholeHead(state);
      checksum += state.HighPrice;
      ++linesRead;
    }
    state.InFile.close();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  std::printf("read %lld stock lines in %.3f s: %.0f lines/s (checksum %.1f)\n", linesRead,
              elapsed.count(), linesRead / elapsed.count(), checksum);
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return linesRead == static_cast<long long>(kLines) * kPasses ? EXIT_SUCCESS : EXIT_FAILURE;
}
