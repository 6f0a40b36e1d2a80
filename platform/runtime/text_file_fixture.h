// The fixture of the text file layer's tests: a fresh working folder, and
// the readers' and errors' helpers the tests share.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/text_file.h"
#include "platform/testing/test_support.h"

namespace plat {

class TextFileTest : public testing::WorkingFolderTest {
 protected:
  // Every line of `name`, read with readLine until eof.
  std::vector<std::string> readAllLines(const std::string& name) {
    TextFile file;
    file.assign(name);
    file.reset();
    std::vector<std::string> lines;
    while (!file.eof()) lines.push_back(file.readLine());
    file.close();
    return lines;
  }

  // The code of the InOutError raised by `action`, or 0 when none is raised.
  template <typename Action>
  static int errorCode(Action&& action) {
    try {
      action();
    } catch (const InOutError& error) {
      return error.code();
    }
    return 0;
  }
};

}  // namespace plat
