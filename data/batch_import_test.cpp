// The batch import as one routine: each history's messages come back under
// its own place among the paths, whichever thread imported it; what kept a
// history after its days were stored, and a failed flush, come back apart;
// every lane works with the caller's settings.
#include "data/batch_import.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/processors.h"
#include "data/history_import_fixture.h"
#include "platform/testing/test_support.h"

namespace {

class BatchImportTest : public HistoryImportFixture {
 protected:
  // A code of four letters for history `i`.
  static std::string CodeOf(int i) {
    return std::string("Q") + static_cast<char>('A' + i / 26 % 26) +
           static_cast<char>('A' + i % 26) + "X";
  }

  // `days` days of history `i`, newest first when `newestFirst`.
  static std::string HistoryOf(int i, int days, bool newestFirst) {
    std::vector<std::string> lines;
    for (int d = 0; d < days; ++d) {
      lines.push_back(CodeOf(i) + "," + std::to_string(10 + d) + " Jan 2004,1" +
                      std::to_string(d) + ".5,10.1,10.2," + std::to_string(1000 + i) + "\r\n");
    }
    std::string text;
    for (int d = 0; d < days; ++d) text += lines[newestFirst ? days - 1 - d : d];
    return text;
  }

  // The stock file that history `i` of `days` days makes.
  static std::string StockOf(int i, int days) {
    std::string text;
    for (int d = 0; d < days; ++d) {
      text += CodeOf(i) + "   " + std::to_string(10 + d) + "Jan2004  1" + std::to_string(d) +
              ".500  10.100  10.200  " + std::to_string(1000 + i) + "\r\n";
    }
    return text;
  }

  std::string pathOf(const std::string& name) const { return plat::joinPath(folder, name); }

};

// Enough new histories for lanes, where the processors allow them, with a
// faulty line in every seventh, a path not taken and a history that went:
// each message stands under its own path, in the order shown, and nowhere
// else.
TEST_F(BatchImportTest, EachHistorysMessagesComeBackUnderItsOwnPath) {
  constexpr int kHistories = 70;
  std::vector<std::string> paths;
  for (int i = 0; i < kHistories; ++i) {
    std::string text = HistoryOf(i, 3, false);
    if (i % 7 == 3) text += CodeOf(i) + ",20 Jan 2004,x,1,1,1\r\n";
    writeFile(CodeOf(i) + ".csv", text);
    paths.push_back(pathOf(CodeOf(i) + ".csv"));
  }
  paths.insert(paths.begin() + 10, std::string());
  paths.insert(paths.begin() + 20, pathOf("GONE.csv"));

  const BatchReport report = ImportHistoryBatch(s, paths);

  ASSERT_EQ(report.messages.size(), paths.size());
  ASSERT_EQ(report.kept.size(), paths.size());
  EXPECT_TRUE(report.ofTheBatch.empty());
  EXPECT_EQ(messages(), std::vector<std::string>{});
  for (std::size_t place = 0; place < paths.size(); ++place) {
    SCOPED_TRACE(paths[place]);
    EXPECT_TRUE(report.kept[place].empty());
    std::vector<std::string> texts;
    for (const plat::MessageRecord& record : report.messages[place]) texts.push_back(record.text);
    if (paths[place].empty()) {
      EXPECT_EQ(texts, std::vector<std::string>{});
      continue;
    }
    if (place == 20) {
      EXPECT_EQ(texts, std::vector<std::string>{"The file " + paths[place] +
                                                " does not exist any more!"});
      continue;
    }
    const int i = static_cast<int>(place) - (place > 20 ? 2 : place > 10 ? 1 : 0);
    EXPECT_EQ(readFile(CodeOf(i) + ".stk"), StockOf(i, 3));
    EXPECT_FALSE(plat::fileExists(CodeOf(i) + ".csv"));
    if (i % 7 == 3) {
      EXPECT_EQ(texts, std::vector<std::string>{"A faulty found in line: " + CodeOf(i) + "   20Jan2004 3"});
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{});
    }
  }
}

// The histories come newest day first and the settings say so: every lane
// turns them round as the caller's own imports do.
TEST_F(BatchImportTest, EveryLaneWorksWithTheCallersSettings) {
  constexpr int kHistories = 80;
  s.ReverseOption = "Reverse";
  std::vector<std::string> paths;
  for (int i = 0; i < kHistories; ++i) {
    writeFile(CodeOf(i) + ".csv", HistoryOf(i, 4, true));
    paths.push_back(pathOf(CodeOf(i) + ".csv"));
  }
  // The threads that wrote stock files: more than one where lanes can run.
  std::mutex lock;
  std::set<const void*> writers;  // each thread's own `mark`
  plat::setFileFaultHook([&](plat::FileOp op, const std::string& path) {
    if (op != plat::FileOp::Write || path.ends_with(".csv")) return;
    const std::lock_guard<std::mutex> held(lock);
    thread_local const char mark = 0;
    writers.insert(&mark);
  });
  const BatchReport report = ImportHistoryBatch(s, paths);
  plat::setFileFaultHook({});
  EXPECT_EQ(writers.size() > 1, plat::processorsAvailable() > 1);
  for (int i = 0; i < kHistories; ++i) {
    EXPECT_EQ(readFile(CodeOf(i) + ".stk"), StockOf(i, 4)) << CodeOf(i);
    EXPECT_TRUE(report.messages[static_cast<std::size_t>(i)].empty()) << CodeOf(i);
  }
}

// A history that can't be deleted once its days are on the disk stays, and
// the error box that says so comes back under its path; a failed flush
// keeps every history it was to cover and comes back as the batch's own.
TEST_F(BatchImportTest, WhatKeptAHistoryComesBackApartFromItsImport) {
  constexpr int kHistories = 40;
  const auto prepare = [&] {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    std::vector<std::string> paths;
    for (int i = 0; i < kHistories; ++i) {
      writeFile(CodeOf(i) + ".csv", HistoryOf(i, 2, false));
      paths.push_back(pathOf(CodeOf(i) + ".csv"));
    }
    return paths;
  };
  std::vector<std::string> paths = prepare();
  const std::string undeletable = paths[17];
  plat::setFileFaultHook([&](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Delete && path == undeletable) throw plat::InOutError(plat::kAccessDenied);
  });
  BatchReport report = ImportHistoryBatch(s, paths);
  plat::setFileFaultHook({});
  for (std::size_t place = 0; place < paths.size(); ++place) {
    EXPECT_TRUE(report.messages[place].empty()) << place;
    EXPECT_EQ(readFile(CodeOf(static_cast<int>(place)) + ".stk"),
              StockOf(static_cast<int>(place), 2));
    EXPECT_EQ(plat::fileExists(paths[place]), place == 17) << place;
    if (place == 17) {
      ASSERT_EQ(report.kept[place].size(), 1u);
      EXPECT_EQ(report.kept[place][0].kind, plat::MessageRecord::Kind::Error);
      EXPECT_NE(report.kept[place][0].text.find(CodeOf(17) + ".csv"), std::string::npos)
          << report.kept[place][0].text;
    } else {
      EXPECT_TRUE(report.kept[place].empty()) << place;
    }
  }
  EXPECT_TRUE(report.ofTheBatch.empty());

  paths = prepare();
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Flush) throw plat::InOutError(plat::kDiskFull);
  });
  report = ImportHistoryBatch(s, paths);
  plat::setFileFaultHook({});
  ASSERT_EQ(report.ofTheBatch.size(), 1u);
  EXPECT_EQ(report.ofTheBatch[0].kind, plat::MessageRecord::Kind::Error);
  for (std::size_t place = 0; place < paths.size(); ++place) {
    EXPECT_TRUE(report.kept[place].empty()) << place;
    EXPECT_TRUE(plat::fileExists(paths[place])) << place;
    EXPECT_EQ(readFile(CodeOf(static_cast<int>(place)) + ".stk"),
              StockOf(static_cast<int>(place), 2));
  }
}

}  // namespace
