// A batch's lanes store the same stock files whether the file system makes
// unnamed files or not (the file layer then takes its other way, which the
// fault seam forces here), and whatever file operation fails, a lane leaves
// its stock file whole or not at all and its history until its days are
// stored.
#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/batch_import.h"
#include "data/history_import.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"
#include "data/history_import_fixture.h"
#include "platform/testing/test_support.h"

namespace {

// A made-up history of `code`, `days` trading days, oldest first.
std::string LaneHistory(const std::string& code, int days) {
  std::string text;
  for (int i = 0; i < days; ++i) {
    const std::string price = std::to_string(10 + i % 7) + "." + std::to_string(10 + i % 89);
    text += code + "," + std::to_string(1 + i % 28) + " Jan " + std::to_string(2000 + i / 28) +
            "," + price + "," + price + "," + price + "," + std::to_string(1000 + i) + "\r\n";
  }
  return text;
}

constexpr int kHistories = 9;

std::string CodeOf(int i) { return "L" + std::to_string(100 + i); }

class LaneImportTest : public plat::testing::WorkingFolderTest,
                       public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    if (!GetParam()) withoutUnnamed_ = std::make_unique<plat::testing::WithoutUnnamedFiles>();
  }
  void TearDown() override {
    withoutUnnamed_.reset();
    WorkingFolderTest::TearDown();
  }
  static void WriteHistories() {
    for (int i = 0; i < kHistories; ++i) writeFile(CodeOf(i) + ".csv", LaneHistory(CodeOf(i), 20 + i));
  }
  // Every name of the working folder with its bytes.
  static std::map<std::string, std::string> Contents() {
    std::map<std::string, std::string> contents;
    for (const std::string& name : plat::listFiles("", "*")) contents[name] = readFile(name);
    return contents;
  }

 private:
  std::unique_ptr<plat::testing::WithoutUnnamedFiles> withoutUnnamed_;
};

// The lanes' batch leaves the folder byte for byte as imports one at a time
// leave it: every history gone, its stock file there, nothing else.
TEST_P(LaneImportTest, LanesStoreWhatImportsOneAtATimeStore) {
  State s;
  UseImportSettings(s);
  WriteHistories();
  for (int i = 0; i < kHistories; ++i) {
    s.CurrentFileName = CodeOf(i) + ".csv";
    ImportHistoryFile(s, {});
  }
  const std::map<std::string, std::string> alone = Contents();
  ASSERT_EQ(alone.size(), static_cast<std::size_t>(kHistories));
  for (const auto& [name, bytes] : alone) plat::deleteFile(name);

  WriteHistories();
  {
    HistoryBatch batch;
    plat::FolderNames names;
    ASSERT_TRUE(names.open(""));
    for (int i = 0; i < kHistories; ++i) {
      State lane;
      UseImportSettings(lane);
      lane.CurrentFileName = CodeOf(i) + ".csv";
      EXPECT_TRUE(ImportHistoryInLane(lane, batch, 1 + i % kBatchLanes, names));
    }
    const BatchOutcome outcome = FinishHistoryBatch(batch);
    EXPECT_FALSE(outcome.flushFailure);
    for (const std::exception_ptr& kept : outcome.kept) EXPECT_FALSE(kept);
  }
  EXPECT_EQ(Contents(), alone);
  EXPECT_TRUE(messages().empty());
}

// Whichever file operation of a lane's import fails, the stock file is
// whole or missing, the history stays unless its stock file is whole, and
// what the lane left under its temporary name is cleared away by the next
// batch's start.
TEST_P(LaneImportTest, AFailingOperationLeavesTheStockFileWholeOrMissing) {
  State s;
  UseImportSettings(s);
  const std::string history = LaneHistory("L100", 40);
  std::string whole;
  {
    writeFile("L100.csv", history);
    s.CurrentFileName = "L100.csv";
    ImportHistoryFile(s, {});
    whole = readFile("L100.stk");
    ASSERT_FALSE(whole.empty());
  }
  const int runs = plat::testing::ForEachFailingOperation(
      [&] {
        for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
        writeFile("L100.csv", history);
      },
      [&] {
        HistoryBatch batch;
        State lane;
        UseImportSettings(lane);
        lane.CurrentFileName = "L100.csv";
        plat::FolderNames names;
        names.open("");
        ImportHistoryInLane(lane, batch, 2, names);
        const BatchOutcome outcome = FinishHistoryBatch(batch);
        if (outcome.flushFailure) std::rethrow_exception(outcome.flushFailure);
        for (const std::exception_ptr& kept : outcome.kept) {
          if (kept) std::rethrow_exception(kept);
        }
      },
      [&](const plat::testing::FaultRun& run) {
        SCOPED_TRACE(run.describe());
        RemoveLaneTemporaries(s, "");
        const bool stored = plat::fileExists("L100.stk");
        EXPECT_EQ(stored ? readFile("L100.stk") : readFile("L100.csv"), stored ? whole : history);
        std::vector<std::string> names = plat::listFiles("", "*");
        for (const std::string& name : names) {
          EXPECT_TRUE(name == "L100.csv" || name == "L100.stk") << name;
        }
        EXPECT_FALSE(names.empty());
      });
  EXPECT_GT(runs, 3);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutUnnamedFiles, LaneImportTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Unnamed" : "Named");
                         });

}  // namespace
