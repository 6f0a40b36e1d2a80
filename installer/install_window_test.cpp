/*
 * Presses the buttons of a real TInstalKvF and checks the files, messages and window state that
 * result. The fixture makes a package folder and a home folder, shows the window and lets its
 * activation run; tests then fill the package and call install(). A recording sink answers the
 * question and keeps the texts in order, and a fake clock counts the pauses without waiting. File
 * faults are injected through the hook, which must be cleared before the next test.
 */
#include "installer/install_window.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/copy_list.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

using plat::FileOp;
using plat::MessageRecord;

// The steps of kCopyList whose reportMissing is false; the other 9 of the 12 report a missing
// source.
constexpr const char* kSilentSteps[] = {"KelvantoS.ma_", "AMC.cs_", "BIL.cs_"};

class InstallerTest : public plat::testing::WorkingFolderTest {
 protected:
  // The base class comes first because it provides `folder`. Only the parent of `dest` is made, so
  // a test starts with a destination that the installer can create itself.
  void SetUp() override {
    WorkingFolderTest::SetUp();
    ::mkdir("package", 0777);
    ::mkdir("home", 0777);
    package = folder + "/package";
    dest = folder + "/home/Kelvanto";
    makeWindow(package);
  }
  // The hook goes first, so closing the window and clearing the folder cannot run into an injected
  // fault.
  void TearDown() override {
    plat::setFileFaultHook({});
    window.reset();
    WorkingFolderTest::TearDown();
  }

  // The old window is destroyed before the new one is built. Events are processed so that
  // activation fills the boxes, and the sink is emptied so that a test sees just its own messages.
  void makeWindow(const std::string& installerFolder) {
    window.reset();
    window = std::make_unique<TInstalKvF>(installerFolder, dest);
    window->show();
    plat::Application::processEvents();
    sink.clear();
  }

  // Puts the named package files in place, each with its own content; the
  // program is larger than one copy block.
  void writePackage(const std::vector<std::string>& names) {
    for (const std::string& name : names) writeFile("package/" + name, content(name));
  }
  void writeWholePackage() {
    std::vector<std::string> names;
    for (const CopyStep& step : kCopyList) names.push_back(step.source);
    writePackage(names);
  }
  // Starting with the name makes a mixed-up copy visible. The program has 14 + 5000 = 5014 bytes,
  // which takes two blocks of 2048 and one of 918.
  static std::string content(const std::string& name) {
    std::string text = name + "\r\n";
    if (name == "Kelvanto.ex_") {
      for (int i = 0; i < 5000; ++i) text += static_cast<char>(i % 256);
    }
    return text;
  }

  // The click returns when the handler has finished, so the outcome can be checked on the next
  // line.
  void install() { window->ButInstall.click(); }

  // The names must be given in copy-list order, because the result is compared with the messages
  // in sequence.
  std::vector<std::string> notFound(const std::string& source, std::vector<std::string> names) {
    std::vector<std::string> texts;
    for (const std::string& name : names) {
      texts.push_back(" The file " + plat::joinPath(source, name) + " not found!");
    }
    return texts;
  }
  // Takes the source from `package`, so it fits only a window that was started from there.
  std::string question(const std::string& to) const {
    return "Installing now\rfrom:   " + package + "\r" + "to:       " + to;
  }

  std::string package;
  std::string dest;
  std::unique_ptr<TInstalKvF> window;
};

TEST_F(InstallerTest, ActivationOffersTheInstallersFolderAndTheHomeFolder) {
  EXPECT_EQ(window->caption(), " Install  Kelvanto free version.");
  EXPECT_EQ(window->Edit1.text(), package);
  EXPECT_EQ(window->Edit2.text(), dest);
  EXPECT_EQ(window->Label8.caption(), "Accept or change the destination folder.");
  EXPECT_TRUE(window->ButInstall.focused());
  EXPECT_EQ(window->clientWidth(), 536);
  EXPECT_EQ(window->clientHeight(), 348);
  // Started from the root, the source box shows the root as the platform
  // writes it.
  makeWindow("/");
  EXPECT_EQ(window->Edit1.text(), "/");
}

// No answer is queued, and the sink then answers yes. The question being the sole record proves
// that nothing was reported missing.
TEST_F(InstallerTest, AWholeRunCopiesEveryFileIntoANewFolderAndCloses) {
  writeWholePackage();
  install();
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, MessageRecord::Kind::Question);
  EXPECT_EQ(sink.records[0].text, question(dest));
  for (const CopyStep& step : kCopyList) {
    SCOPED_TRACE(step.dest);
    EXPECT_EQ(readFile("home/Kelvanto/" + std::string(step.dest)), content(step.source));
  }
  EXPECT_EQ(plat::listFiles(dest, "*").size(), kCopyList.size());  // nothing else left
  struct stat program, manual;
  ASSERT_EQ(::stat((dest + "/Kelvanto.exe").c_str(), &program), 0);
  ASSERT_EQ(::stat((dest + "/Kelvanto.man").c_str(), &manual), 0);
  // Just the step marked as the program gets the execute bit; the manual must have none for owner,
  // group or others.
  EXPECT_NE(program.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(manual.st_mode & 0111, 0u);
  // One second per file, then two progress steps and two more waits.
  EXPECT_EQ(fakeClock.sleeps(), 16u);
  // The fake clock starts at 1000000 and advances 16 times 1000 ms.
  EXPECT_EQ(fakeClock.tickCount(), 1000000u + 16000u);
  EXPECT_EQ(window->Label8.caption(), "Closing Install");
  EXPECT_EQ(window->Label8.font().color, plat::kLime);
  EXPECT_EQ(window->Label8.font().pixelHeight, 19);
  // No box opens after the question, so no activation resets the paths and the last step's names
  // remain.
  EXPECT_EQ(window->Edit1.text(), package + "/Readme.txt");
  EXPECT_EQ(window->Edit2.text(), dest + "/Readme.1st");
  EXPECT_FALSE(window->visible());
}

TEST_F(InstallerTest, ADestinationWhoseParentIsMissingIsRefused) {
  writeWholePackage();
  const std::string refused = folder + "/missing/Kelvanto";
  window->Edit2.setText(refused);
  install();
  EXPECT_EQ(messages(), std::vector<std::string>{"Could not create the Folder:   " + refused +
                                                 "\rPlease choose another destination Folder."});
  // Empty rather than the default: the box is cleared after the activation that the message
  // causes.
  EXPECT_EQ(window->Edit2.text(), "");
  EXPECT_TRUE(window->Edit2.focused());
  EXPECT_EQ(window->Edit1.text(), package);
  EXPECT_TRUE(window->visible());
  // Only the last level of a destination is created, so the missing parent stays missing.
  EXPECT_FALSE(plat::directoryExists(folder + "/missing"));
  EXPECT_EQ(fakeClock.sleeps(), 0u);
}

TEST_F(InstallerTest, AnExistingFolderIsReusedAndItsFilesReplaced) {
  writeWholePackage();
  ::mkdir(dest.c_str(), 0777);
  // Longer than the new content, so a leftover tail would show if the file were overwritten in
  // place.
  writeFile("home/Kelvanto/Kelvanto.man", "an older manual, longer than the new one");
  // This name is not in the copy list; the user's own data must come through an installation
  // unchanged.
  writeFile("home/Kelvanto/BHP.stk", "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  window->Edit2.setText(dest + "/");  // a trailing separator changes nothing
  install();
  // The question repeats the folder as typed, with its trailing separator.
  EXPECT_EQ(messages(), std::vector<std::string>{question(dest + "/")});
  EXPECT_EQ(readFile("home/Kelvanto/Kelvanto.man"), content("Kelvanto.ma_"));
  EXPECT_EQ(readFile("home/Kelvanto/BHP.stk"),
            "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  EXPECT_EQ(plat::listFiles(dest, "*").size(), kCopyList.size() + 1);
}

// The one queued answer is No, which closes the window before the first progress step.
TEST_F(InstallerTest, NoInTheQuestionClosesWithNothingCopied) {
  writeWholePackage();
  sink.answers.push_back(false);
  install();
  EXPECT_EQ(messages(), std::vector<std::string>{question(dest)});
  EXPECT_FALSE(window->visible());
  EXPECT_TRUE(plat::directoryExists(dest));  // made before the question, and kept
  EXPECT_TRUE(plat::listFiles(dest, "*").empty());
  EXPECT_EQ(fakeClock.sleeps(), 0u);
}

// Twelve steps less the three silent ones leave nine reports, which follow the question in
// copy-list order.
TEST_F(InstallerTest, APackageWithoutItsFilesReportsNineAndEnds) {
  install();
  std::vector<std::string> expected{question(dest)};
  for (const std::string& text :
       notFound(package, {"Kelvanto.ex_", "Kelvanto.ma_", "AGL.cs_", "BHP.cs_", "ct.tx_",
                          "Kelvanto.ls_", "Kelvanto.sw_", "file_id.diz", "Readme.txt"})) {
    expected.push_back(text);
  }
  EXPECT_EQ(messages(), expected);
  EXPECT_TRUE(plat::listFiles(dest, "*").empty());
  // The same 16 pauses as in a full run, since progress is shown before the installer looks for
  // the file.
  EXPECT_EQ(fakeClock.sleeps(), 16u);
  EXPECT_FALSE(window->visible());
  // After the last box the activation put the start values back; the final
  // steps show the paths it left.
  EXPECT_EQ(window->Edit1.text(), package);
  EXPECT_EQ(window->Edit2.text(), package);
}

// Joining the root and a name must give one separator, not two. The first message is the question,
// so the first missing file is at index 1.
TEST_F(InstallerTest, FromTheRootTheSourcesAreLookedForThere) {
  makeWindow("/");
  window->Edit2.setText(dest);
  sink.answers = {true};
  install();
  ASSERT_GE(messages().size(), 2u);
  EXPECT_EQ(messages()[1], " The file /Kelvanto.ex_ not found!");
}

TEST_F(InstallerTest, TheSilentStepsSkipTheirMissingFilesWithoutAWord) {
  writeWholePackage();
  for (const char* name : kSilentSteps) plat::deleteFile("package/" + std::string(name));
  install();
  EXPECT_EQ(messages(), std::vector<std::string>{question(dest)});
  // The three silent files are absent and the other nine are copied.
  EXPECT_EQ(plat::listFiles(dest, "*").size(), kCopyList.size() - 3);
  EXPECT_FALSE(plat::fileExists(dest + "/AMC.csv"));
}

// The file exists, so the installer does not call it missing; opening it fails, and the message
// comes from the copy routine. The run then carries on to the end.
TEST_F(InstallerTest, AnUnreadableSourceIsReportedAndTheRunGoesOn) {
  writeWholePackage();
  plat::setFileFaultHook([](FileOp op, const std::string& path) {
    if (op == FileOp::OpenRead && path.find("AGL.cs_") != std::string::npos) {
      throw plat::InOutError(plat::kAccessDenied);
    }
  });
  install();
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            question(dest), "The File " + package + "/AGL.cs_ not founf."}));
  EXPECT_FALSE(plat::fileExists(dest + "/AGL.csv"));
  EXPECT_TRUE(plat::fileExists(dest + "/Readme.1st"));
  EXPECT_FALSE(window->visible());
}

TEST_F(InstallerTest, AShortWriteStopsTheRunWithAnErrorAndKeepsTheOlderCopy) {
  writeWholePackage();
  ::mkdir(dest.c_str(), 0777);
  writeFile("home/Kelvanto/BHP.csv", "older history");
  plat::setFileFaultHook([](FileOp op, const std::string& path) {
    // The path being written is "BHP.csv.~new", which contains this text; the source "BHP.cs_"
    // does not.
    if (op == FileOp::Write && path.find("BHP.csv") != std::string::npos) {
      throw plat::InOutError(plat::kDiskFull);
    }
  });
  install();
  // The question and then the error: the exception that leaves the click handler ends up as an
  // error box.
  ASSERT_EQ(sink.records.size(), 2u);
  EXPECT_EQ(sink.records[1].kind, MessageRecord::Kind::Error);
  EXPECT_EQ(sink.records[1].text, "Disk full");
  EXPECT_EQ(readFile("home/Kelvanto/BHP.csv"), "older history");
  // AGL is the fourth step, BHP the sixth and ct.txt the eighth, so the first is complete and the
  // last not begun.
  EXPECT_EQ(readFile("home/Kelvanto/AGL.csv"), content("AGL.cs_"));  // copied before it
  EXPECT_FALSE(plat::fileExists(dest + "/ct.txt"));                  // never reached
  EXPECT_EQ(plat::listFiles(dest, "*.~new").size(), 0u);
  // The window stays open for another try, never claiming success.
  EXPECT_TRUE(window->visible());
  // The activation after the error box has put the start text back in place of the progress text.
  EXPECT_EQ(window->Label8.caption(), "Accept or change the destination folder.");
}

TEST_F(InstallerTest, InfoShowsTheTextAndAMousePressHidesIt) {
  const std::vector<std::string> text = InformationText(dest);
  // An ASSERT, because the lines below index up to entry 17.
  ASSERT_EQ(text.size(), 18u);
  EXPECT_EQ(text[4], dest + "  (change the folder name to suit)");
  EXPECT_EQ(text[10], "and not touch any system settings.");
  EXPECT_EQ(text[17], " ");
  EXPECT_EQ(window->Memo1.lines(), text);
  EXPECT_FALSE(window->Memo1.visible());
  EXPECT_FALSE(window->Label9.visible());

  // A QPlainTextEdit receives its mouse presses on the viewport, so a click sent to the outer
  // widget would not test what a user does.
  auto* viewport = static_cast<QPlainTextEdit*>(window->Memo1.widget())->viewport();
  for (QWidget* pressed : {viewport, window->Label9.widget()}) {
    window->ButInfo.click();
    EXPECT_TRUE(window->Memo1.visible());
    EXPECT_TRUE(window->Label9.visible());
    // The point must lie inside both controls; Label9 is just 13 pixels high, so 5 fits.
    QTest::mouseClick(pressed, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_FALSE(window->Memo1.visible());
    EXPECT_FALSE(window->Label9.visible());
  }
  // The press puts away the text and its hint but leaves the installer open.
  EXPECT_TRUE(window->visible());
}

TEST_F(InstallerTest, ExitClosesAtOnce) {
  window->ButExit.click();
  EXPECT_FALSE(window->visible());
  EXPECT_TRUE(messages().empty());
  // The folder is made by Install, so leaving by Exit creates nothing.
  EXPECT_FALSE(plat::directoryExists(dest));
}

// Closing at once would end the window in the middle of the list, so the request is made at the
// first file and visibility is sampled at the last.
TEST_F(InstallerTest, ACloseRequestDuringTheCopyRunWaitsForItsEnd) {
  writeWholePackage();
  // The window manager's close button, pressed while the program file is
  // copied; the progress steps let the window repaint, and so take events.
  bool shownAtTheLastFile = false;
  plat::setFileFaultHook([&](FileOp op, const std::string& path) {
    // Opening for reading happens once per copied source, which makes it a marker for the start of
    // that file's copy.
    if (op != FileOp::OpenRead) return;
    if (path.find("Kelvanto.ex_") != std::string::npos) window->requestClose();
    if (path.find("Readme.txt") != std::string::npos) shownAtTheLastFile = window->visible();
  });
  install();
  EXPECT_TRUE(shownAtTheLastFile);
  for (const CopyStep& step : kCopyList) {
    SCOPED_TRACE(step.dest);
    EXPECT_EQ(readFile("home/Kelvanto/" + std::string(step.dest)), content(step.source));
  }
  EXPECT_EQ(window->Label8.caption(), "Closing Install");
  // Gives a request that is still waiting its turn; the window must be closed afterwards either
  // way.
  plat::Application::processEvents();
  EXPECT_FALSE(window->visible());
}

TEST_F(InstallerTest, ACloseRequestWhileIdleEndsTheInstallerAsExitDoes) {
  window->requestClose();
  // The request is carried out when events are processed, not inside requestClose.
  plat::Application::processEvents();
  EXPECT_FALSE(window->visible());
  EXPECT_TRUE(sink.records.empty());
}

}  // namespace
