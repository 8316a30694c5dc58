// The readable name of a parameterised test case: the `name` of its row in
// the table of cases, so that a failure names what the row checks.
//
//   INSTANTIATE_TEST_SUITE_P(Files, ReadWhole, testing::ValuesIn(ReadCases), vemra::test::CaseName());
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace vemra::test {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace vemra::test
