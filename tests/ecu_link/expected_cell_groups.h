// The cell records of a full calibration transfer in their groups, as the tests expect the
// lines to interleave them: within a group, cell by cell, one line for each tag.
#pragma once

#include <string>
#include <vector>

namespace k29::test {

struct ExpectedCellGroup {
  int cells;
  std::vector<std::string> tags;
};

inline const std::vector<ExpectedCellGroup>& ExpectedCellGroups() {
  static const std::vector<ExpectedCellGroup> groups = {
      {216, {"inj", "ign", "pwm", "apw", "ap2", "lab"}},
      {18, {"wci", "exi", "wcg", "bcg", "wcb", "abt", "acg"}},
      {72, {"btp"}},
      {5, {"acc", "acx", "acm", "acs"}},
      {10, {"ini", "igi", "ilm"}},
      {12, {"inw", "idr", "aco", "idp", "ips"}},
      {16, {"jwt", "gwt", "iem"}},
  };
  return groups;
}

}  // namespace k29::test
