// The application object of a page test program: made before the first
// test and torn down after the last, so that the font caches are released
// before the leak check. Programs that make their own application leave
// this header out.
#pragma once

#include <QApplication>

#include <memory>

#include <gtest/gtest.h>

namespace qm27::testing {

// One application for the whole run, torn down at the end so that the font
// caches are released before the leak check.
class PageTestApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "qm27_page_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kPageTestApplication =
    ::testing::AddGlobalTestEnvironment(new PageTestApplication);

}  // namespace qm27::testing
