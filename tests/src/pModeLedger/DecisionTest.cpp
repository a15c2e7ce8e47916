// The operating mode decided from the manual-enable flag and the task status, for every pair of
// values around the decision's edges.
#include <string>
#include <vector>

#include "ModeLedgerFixture.h"

namespace {

using ModeLedgerDecision = ModeLedgerFixture;

TEST_F(ModeLedgerDecision, TableOfFlagAndTaskStatus) {
  const std::vector<int> statuses{0, 1, 2, 3, 5};
  struct Row {
    double flag;
    std::vector<std::string> records;  // for the statuses above
  };
  const std::string on = modeText(4);
  const std::vector<std::string> off{modeText(2), modeText(0), kNull, modeText(3), kNull};
  const std::vector<std::string> none(statuses.size(), kNull);
  const std::vector<Row> table{
      {1, std::vector<std::string>(statuses.size(), on)},
      {0, off},
      {0.5, none},
      {1.0000005, std::vector<std::string>(statuses.size(), on)},  // 1 within 1e-6
      {0.0000005, off},                                            // 0 within 1e-6
      {-0.0000005, off},
      {1.000002, none},
  };
  for (const Row& row : table) {
    for (size_t column = 0; column < statuses.size(); ++column) {
      SCOPED_TRACE("flag " + std::to_string(row.flag) + ", status " +
                   std::to_string(statuses[column]));
      const auto posted = records({flag(row.flag), task(status(statuses[column]))});
      ASSERT_EQ(posted.size(), 2u);
      EXPECT_EQ(posted[1], row.records[column]);
    }
  }
}

}  // namespace
