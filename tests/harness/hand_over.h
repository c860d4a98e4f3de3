// Tests of the handheld's hand-over to the device's menu program, whose
// stand-in runs in a private mount namespace (Options::menu). Where no such
// namespace can be had they are skipped, but not in CI
// (FIRSTTEST_REQUIRE_NAMESPACE).
#pragma once

#include "program.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace firsttest {

class HandOverTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!menuStubCanRun() && getenv("FIRSTTEST_REQUIRE_NAMESPACE") != nullptr) {
      FAIL() << "no private mount namespace, and CI needs the hand-over tested";
    }
    if (!menuStubCanRun()) {
      GTEST_SKIP() << "no private mount namespace with an overlay on /usr "
                      "here; the hand-over is not tested";
    }
  }
  static Result runWithMenu(Options options) {
    options.menu = true;
    return run(options);
  }
};

} // namespace firsttest
