// Tables of named cases: every row of a parameterised table carries a `name`, and the test
// is named by it alone, so the list of tests is the same from build to build and shows no
// bytes of the row. Each table's case struct has a PrintTo that prints the name too.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace okikae::test_support {

// GoogleTest's name generator for a table whose rows have a `name`.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace okikae::test_support
