// The tables' common parts: both targets, and test names for the tables of
// cases: "desktop", "Name", "handheld_Name".
#pragma once

#include "program.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace firsttest {

inline auto bothTargets() {
  return ::testing::Values(Target::Handheld, Target::Desktop);
}

struct TargetNamed {
  std::string operator()(const ::testing::TestParamInfo<Target> &info) const {
    return targetName(info.param);
  }
};

struct RowNamed {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row> &info) const {
    return info.param.name;
  }
};

struct TargetAndRowNamed {
  template <typename Row>
  std::string operator()(
      const ::testing::TestParamInfo<std::tuple<Target, Row>> &info) const {
    return std::string(targetName(std::get<0>(info.param))) + "_" +
           std::get<1>(info.param).name;
  }
};

} // namespace firsttest
