/*
 * Turns keys and pointer moves in the chart window into changes of the shared state record, and
 * asks for a repaint where the picture would differ. Layer keys change one field of Layers, then
 * save and repaint through a common helper. Practice keys are passed on as the shift state that a
 * chart click would carry. A key taken on key-down is zeroed; others go back unchanged.
 */
#include "chart/chart_keys.h"

#include "chart/chart_layers.h"
#include "chart/chart_scale.h"
#include "chart/layer_figures.h"
#include "chart/practice_trading.h"
#include "data/layer_choice.h"
#include "platform/runtime/messages.h"

namespace {

void PracticeByKey(State& s, plat::Form& chart, plat::ShiftState shift) {
  PracticeKey(s, chart, shift);
  EndOfChartClick(s);
}

// The chosen layers are kept at once, so that a later start finds them.
void LayersChanged(State& s, plat::Form& chart, bool rescale) {
  SaveChartLayers(s);
  // The volume strip takes its room from the price scale.
  if (rescale) ChooseScale(s);
  chart.invalidate();
}

}  // namespace

bool ChartKeyDown(State& s, plat::Form& chart, int& key, plat::ShiftState shift) {
  if (shift.ctrl || shift.alt) return false;
  const bool practice = PracticeModeOn(s);
  switch (key) {
    case kVkM:
      s.Layers.averages = !s.Layers.averages;
      LayersChanged(s, chart, false);
      break;
    case kVkV:
      s.Layers.volume = !s.Layers.volume;
      LayersChanged(s, chart, true);
      break;
    case kVkL:
      s.Layers.logScale = !s.Layers.logScale;
      LayersChanged(s, chart, false);
      break;
    case kVkW:
      // Day goes to Week, Week to Month, and any other value back to Day.
      s.Layers.bars = s.Layers.bars == LayerBars::Day    ? LayerBars::Week
                      : s.Layers.bars == LayerBars::Week ? LayerBars::Month
                                                         : LayerBars::Day;
      LayersChanged(s, chart, false);
      break;
    case kVkF1:
      plat::showMessage(ChartKeysText());
      break;
    case plat::kVkRight:
    case kVkSpace:
      if (!practice) return false;
      PracticeByKey(s, chart, plat::ShiftState{});
      break;
    case kVkB:
    case kVkS: {
      if (!practice) return false;
      plat::ShiftState trade;
      // B stands for a Ctrl-click, which buys, and S for an Alt-click, which sells.
      trade.ctrl = key == kVkB;
      trade.alt = key == kVkS;
      PracticeByKey(s, chart, trade);
      break;
    }
    default:
      return false;
  }
  key = 0;
  return true;
}

void ChartKeyPress(State&, char& key) {
  if (key != kCharKeys) return;
  key = 0;
  plat::showMessage(ChartKeysText());
}

void ChartPointerMoved(State& s, plat::Form& chart, int x, int y) {
  // The old bar and side of the axis must be worked out before PointerX and PointerY are
  // overwritten.
  const int before = s.PointerX < 0 ? -2 : BarAtX(s.Drawn, s.PointerX);
  const bool wasAway = s.PointerX < 0 || s.PointerY > AxisRow(s);
  s.PointerX = x;
  s.PointerY = y;
  const int now = x < 0 ? -2 : BarAtX(s.Drawn, x);
  const bool away = x < 0 || y > AxisRow(s);
  // A file with a faulty line says so at every painting: the pointer alone
  // brings no more of those messages.
  if (s.ChartDays.fault) return;
  // With the axis on row 515, moving from row 510 to 520 over one bar still repaints, because away
  // changes.
  if (now != before || away != wasAway) chart.invalidate();
}
