#include "chart/chart_layers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/chart_scale.h"
#include "chart/layer_figures.h"
#include "chart/price_rows.h"

namespace {

// Grid lines of the log scale closer than this to the line below are left
// out, as the plain grid never puts them closer.
constexpr int kLeastGridSpacing = 15;
// Rows kept free between the volumes and the price scale's base line.
constexpr int kVolumeGap = 4;
// The readout stands on the rows above the highest bar.
constexpr int kReadoutRow = 1;
constexpr int kReadoutBottom = 14;

bool AnyBarLayer(const ChartLayers& layers) { return layers.averages || layers.volume; }

void DrawAverage(const State& s, plat::Canvas& canvas, int period, plat::Color colour) {
  const std::vector<double> averages = MovingAverages(s.ChartDays, s.Drawn.bars, period);
  canvas.pen = plat::Pen{colour, 1, plat::PenStyle::Solid};
  bool drawing = false;
  for (std::size_t k = 0; k < averages.size(); ++k) {
    if (std::isnan(averages[k])) {
      drawing = false;
      continue;
    }
    const int x = s.Drawn.left + static_cast<int>(k) * s.Drawn.step;
    const int y = PriceToRow(s, averages[k]);
    if (drawing) {
      canvas.lineTo(x, y);
    } else {
      canvas.moveTo(x, y);
      canvas.lineTo(x, y + 1);
      canvas.moveTo(x, y);
      drawing = true;
    }
  }
}

void DrawVolumes(const State& s, plat::Canvas& canvas) {
  const int axis = AxisRow(s);
  const int room = VolumeStripRoom(s, s.ChartWindowHeight) - kVolumeGap;
  const std::vector<int> heights = VolumeHeights(s.Drawn.bars, room);
  // Each volume covers the columns of its bar, which a pen as wide as the
  // step centres on the bar's x, and the rows above the axis.
  const int width = s.Drawn.step;
  canvas.brush = plat::Brush{kVolumeColour, false};
  for (std::size_t k = 0; k < heights.size(); ++k) {
    if (heights[k] <= 0) continue;
    const int left = s.Drawn.left + static_cast<int>(k) * width - width / 2;
    canvas.fillRect(left, axis - heights[k], left + width, axis);
  }
  canvas.brush = plat::Brush{plat::kBlack, false};
}

}  // namespace

plat::Color GridLabelColour(const std::string& label) {
  const std::size_t n = label.size();
  if (n >= 2 && label.compare(n - 2, 2, "00") == 0) return plat::kAqua;
  if (n >= 2 && label.compare(n - 2, 2, "50") == 0) return plat::kWhite;
  if (n >= 1 && label[n - 1] == '0') return plat::kSilver;
  return plat::kGray;
}

void KeepDrawnBars(State& s, const StockDays& table, DrawnBars drawn) {
  s.Drawn = std::move(drawn);
  // The readout needs each bar's volume, the strip all of them.
  AddBarVolumes(table, s.Drawn.bars);
}

void DrawLogGrid(State& s, plat::Canvas& canvas, const ChartArea& area) {
  canvas.pen = plat::Pen{plat::kSilver, 1, plat::PenStyle::Dot};
  if (s.GridStep <= 0) return;
  const std::int64_t step = s.GridStep;
  std::int64_t p = FirstGridPrice(s);
  int lastRow = s.BaseY + kLeastGridSpacing;
  for (; p <= s.ScaleTop; p += step) {
    const int row = PriceToRow(s, static_cast<double>(p) / 100);
    if (row > lastRow - kLeastGridSpacing) continue;
    lastRow = row;
    s.GridY = static_cast<std::int16_t>(row - 1);
    const std::string label = GridLabel(p);
    canvas.pen.color = GridLabelColour(label);
    canvas.moveTo(area.gridLeft, row);
    canvas.lineTo(area.gridRight, row);
    const int offset = s.GridY > 8 ? 11 : 3;
    canvas.textOut(area.leftLabelX, s.GridY - offset, label);
    canvas.textOut(area.rightLabelX, s.GridY - offset, label);
  }
}

void DrawLayers(State& s, plat::Canvas& canvas) {
  if (!AnyBarLayer(s.Layers) || s.Drawn.bars.empty()) return;
  if (s.Layers.volume) DrawVolumes(s, canvas);
  if (s.Layers.averages) {
    DrawAverage(s, canvas, s.Layers.averagePeriods[0], kShortAverageColour);
    DrawAverage(s, canvas, s.Layers.averagePeriods[1], kLongAverageColour);
  }
}

void DrawReadout(const State& s, plat::Canvas& canvas, const std::string& summary,
                 int lineEnd) {
  if (s.PointerX < 0 || s.PointerY < 0) return;
  const ChartArea area = ChartAreaOf(s);
  const int axis = AxisRow(s);
  const int textEnd = std::min(lineEnd, area.gridRight);
  const int k = s.PointerY <= axis ? BarAtX(s.Drawn, s.PointerX) : -1;
  std::string text = summary;
  if (k >= 0) {
    const ChartBar& bar = s.Drawn.bars[static_cast<std::size_t>(k)];
    text = ReadoutText(s.ChartDays, bar, false);
    if (area.gridLeft + canvas.textWidth(text) > textEnd) {
      text = ReadoutText(s.ChartDays, bar, true);
    }
    const int x = s.Drawn.left + k * s.Drawn.step;
    canvas.pen = plat::Pen{plat::kWhite, 1, plat::PenStyle::Dot};
    canvas.moveTo(x, kReadoutBottom + 1);
    canvas.lineTo(x, axis);
  }
  // What still does not fit is cut at its end, so that nothing is written
  // past the line's end.
  while (!text.empty() && area.gridLeft + canvas.textWidth(text) > textEnd) text.pop_back();
  canvas.pen = plat::Pen{plat::kBlack, 1, plat::PenStyle::Solid};
  canvas.brush = plat::Brush{plat::kBlack, false};
  canvas.fillRect(0, 0, std::min(lineEnd, s.ChartWindowWidth - 7), kReadoutBottom + 1);
  canvas.textOut(area.gridLeft, kReadoutRow, text);
}

std::string ChartKeysText() {
  return "Keys of the chart:\n"
         "M  moving averages of the close on or off\n"
         "V  volume strip on or off\n"
         "L  logarithmic price scale on or off\n"
         "W  day, week or month bars\n"
         "Practice mode:\n"
         "Right arrow or space  the next day\n"
         "B  buy at the newest close\n"
         "S  sell at the newest close\n"
         "Esc or Down  back to the main window\n"
         "F1 or ?  this list";
}
