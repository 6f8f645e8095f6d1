#include "platform/machine/step_grid.h"

#include <gtest/gtest.h>

namespace {

// Waits of 15 ms called at the given times; the deadlines each one gets.
TEST(StepGrid, WaitsWithinAPeriodKeepTheGridLateOnesAndLeftOnesStartAnew) {
  struct Wait {
    double now;
    bool leaveFirst;
    double deadline;
  };
  const Wait waits[] = {
      {100.0, false, 115.0},  // the first: a period from now
      {117.0, false, 130.0},  // 2 ms of drawing after the deadline: still on the grid
      {130.0, false, 145.0},  // at once
      {160.0, false, 175.0},  // a whole period late: anew from now
      {176.0, true, 191.0},   // after a key's wait: anew, though within the period
      {190.0, false, 205.0},  // called before the last deadline (a wait cut short): anew
  };
  StepGrid<double> grid;
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.now);
    if (w.leaveFirst) grid.Leave();
    EXPECT_DOUBLE_EQ(grid.Next(w.now, 15.0), w.deadline);
  }
}

}  // namespace
