// Times the daily top-up of a whole market: 2,000 stocks, each with a stock
// file of 250 days and a line in a 2,000-line stock list. Tops them up once
// from a CW file (codes on every line) and once from a CT file (names only,
// each looked up in the stock list), several rounds each, and prints the
// time per top-up of each kind and their ratio. The name-keyed top-up should
// take about as long as the code-keyed one (within 2x). The floor is the
// time it takes only to append one line to each of the 2,000 stock files;
// the top-up, with its journal and its one flush to the disk, should stay
// close to it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/daily_topup.h"
#include "main/state.h"
#include "platform/gui/application.h"

namespace {

constexpr int kStocks = 2000;
constexpr int kStoredDays = 250;
constexpr int kRounds = 5;

std::string Code(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "K%04d", i);
  return code;
}

std::string Name(int i) {
  char name[40];
  std::snprintf(name, sizeof name, "KELVANTO SAMPLE CO %04d LTD", i);
  return name;
}

std::string Price(int cents) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
  return text;
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteMarket() {
  std::string list;
  for (int i = 0; i < kStocks; ++i) {
    std::string stock;
    for (int day = 0; day < kStoredDays; ++day) {
      stock += Code(i) + "  01Jan2001   " + Price(1000 + day) + "   " + Price(990 + day) + "   " +
               Price(995 + day) + "  100000\r\n";
    }
    WriteBytes(Code(i) + ".stk", stock);
    std::string name = Name(i);
    name.resize(30, ' ');
    list += Code(i) + name + " " + std::to_string(100000 + i) + "\r\n";
  }
  WriteBytes("Kelvanto.lst", list);
}

std::string WatchFile() {
  std::string file = "Stock  Last  Bid  Ask  Chg  Open  High  Low  Volume\r\n";
  for (int i = 0; i < kStocks; ++i) {
    file += Code(i) + "  12.40 12.45 " + Price(1200 + i) + " 0.05 12.35 " + Price(1250 + i) + " " +
            Price(1150 + i) + " 1,500,000\r\n";
  }
  return file;
}

std::string Top50File() {
  std::string file = "Securities   Last  High  Low  Close\r\n";
  for (int i = 0; i < kStocks; ++i) {
    file += Name(i) + "   12.35 " + Price(1250 + i) + " " + Price(1150 + i) + " " +
            Price(1200 + i) + "\r\n";
  }
  return file;
}

// Seconds per top-up of `name`, written afresh with `content` each round.
double TimeTopUps(State& s, const std::string& name, const std::string& content) {
  std::chrono::duration<double> total{0};
  for (int round = 0; round < kRounds; ++round) {
    WriteBytes(name, content);
    s.CurrentFileName = std::filesystem::absolute(name).string();
    const auto start = std::chrono::steady_clock::now();
    TopUpDailyFile(s);
    total += std::chrono::steady_clock::now() - start;
  }
  return total.count() / kRounds;
}

// Seconds per round of appending one stock line to every stock file, with
// nothing else: the floor of a top-up.
double TimeBareAppends() {
  std::chrono::duration<double> total{0};
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStocks; ++i) {
      std::ofstream(Code(i) + ".stk", std::ios::binary | std::ios::app)
          << Code(i) << "  05Okt2001  12.500  12.200  12.300  1500000\r\n";
    }
    total += std::chrono::steady_clock::now() - start;
  }
  return total.count() / kRounds;
}

}  // namespace

int main() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kelvanto-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return EXIT_FAILURE;
  }
  std::filesystem::current_path(pattern);
  plat::RecordingSink sink;  // no message is expected; count any that come
  plat::setMessageSink(&sink);

  State s;
  s.StockExt = ".stk";
  s.DailyPrefix = "C";
  s.HeaderWord = "Stock";
  s.StockListFileName = "Kelvanto.lst";
  WriteMarket();

  const double watch = TimeTopUps(s, "cw1.txt", WatchFile());
  const double top50 = TimeTopUps(s, "ct.txt", Top50File());
  const double floor = TimeBareAppends();

  // Every stock file must have gained one line per top-up.
  int wrong = 0;
  for (int i = 0; i < kStocks; ++i) {
    std::ifstream in(Code(i) + ".stk", std::ios::binary);
    const auto lines = std::count(std::istreambuf_iterator<char>(in), {}, '\n');
    if (lines != kStoredDays + 3 * kRounds) ++wrong;
  }

  std::printf("top-up of %d stocks: CW %.3f s, CT %.3f s; CT/CW = %.2f\n", kStocks, watch, top50,
              top50 / watch);
  std::printf("one line appended to each stock file alone: %.3f s; CW/that = %.2f\n", floor,
              watch / floor);
  std::printf("messages shown: %zu, stock files with a wrong line count: %d\n",
              sink.records.size(), wrong);
  plat::setMessageSink(nullptr);
  std::filesystem::current_path("/");
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return sink.records.empty() && wrong == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
