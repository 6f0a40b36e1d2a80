// The chart's place in its window: where the grid and its labels lie, where
// the base line runs and how high the chart may rise. The grid, the bars,
// the scale and the practice trades all take their positions from here, so
// that they agree on every window size.
//
// On an 800 x 600 screen (an outer window of 800 x 572) the grid runs from
// x = 30 to 761, its labels stand at x = 4 and 768, the base line lies on
// row 515, 57 rows above the window's bottom, and the chart rises at most to
// row 15. A taller window keeps the base line 57 rows above its bottom and
// the top row at 15. Labels of more than six characters ("1000.00" and
// wider) move the grid's ends inward, so that they stand clear of the bars
// and inside the window.
//
// With the volume strip on, the bottom fifth of the chart's height holds
// the volumes: the time axis stays where it was and the price scale's base
// line moves up above the strip.
//
// Plain functions of their arguments; may be called from several threads.
#pragma once

#include "state/state.h"

struct ChartArea {
  int gridLeft = 30;      // x of the first bar and of the grid lines' start
  int gridRight = 761;    // x where the grid lines end, excluded
  int leftLabelX = 4;     // x of the labels left of the grid
  int rightLabelX = 768;  // x of the labels right of the grid
  int baseY = 515;        // row of the price scale's base line
  int axisY = 515;        // row of the time axis, with the month labels under it
  int topY = 15;          // highest row that the top of the scale reaches
};

// The area of a chart window of the outer size windowWidth x windowHeight,
// for the scale that `state` holds (its labels' width).
ChartArea ChartAreaFor(const State& state, int windowWidth, int windowHeight);

// The area of the chart window at the size its activation gave it
// (ChartWindowWidth x ChartWindowHeight).
ChartArea ChartAreaOf(const State& state);

// Rows between the time axis and the price scale's base line: the volume
// strip's height when the strip is on, else 0.
int VolumeStripRoom(const State& state, int windowHeight);

// The row of the time axis for the base line that `state` holds.
int AxisRow(const State& state);
