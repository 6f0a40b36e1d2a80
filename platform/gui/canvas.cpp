#include "platform/gui/canvas.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QImage>
#include <zlib.h>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gui/qt_bridge.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/save_file.h"

namespace plat {

namespace {

// A plain colour is its own red, green and blue; only the system's button
// face is looked up. (Every line and text drawn asks for its colours.)
QRgb rgbOf(Color color) {
  if (color == kBtnFace) return bridge::toQColor(color).rgb();
  return qRgb(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
              static_cast<int>(color & 0xFF));
}

// Text on the canvas is drawn without smoothing, like every other pixel of
// it, so that what the program draws lands exactly where it computed.
QFont canvasFont(const Font& font) {
  QFont qfont = bridge::toQFont(font);
  qfont.setStyleStrategy(QFont::NoAntialias);
  return qfont;
}

// Narrows [first, beyond) to the steps k for which start + k * step lies in
// [0, limit).
void ClipSteps(std::int64_t start, int step, std::int64_t limit, std::int64_t& first,
               std::int64_t& beyond) {
  if (step == 0) {
    if (start < 0 || start >= limit) beyond = first;
  } else if (step > 0) {
    first = std::max(first, -start);
    beyond = std::min(beyond, limit - start);
  } else {
    first = std::max(first, start - (limit - 1));
    beyond = std::min(beyond, start + 1);
  }
}

// A wide pen's line from (x, y0) to (x, y1), y0 != y1: every pixel whose
// centre lies within width / 2 of the segment, as the general test of each
// pixel finds them, handed to `fillRow(py, from, to)` a run of columns of
// one row at a time, cut to the image. Everything is counted in half
// pixels, where the centres and the segment's ends (on pixel edges for an
// even width) are whole numbers: (2 dx + odd)^2 + (2 dy)^2 <= width^2 is
// the test exactly.
template <class FillRow>
void DrawWideVerticalLine(int imageWidth, int imageHeight, int x, int y0, int y1, int width,
                          FillRow fillRow) {
  // In 64 bits: a row far off the image (a price beyond the scale) must not
  // overflow on its way to being left out.
  using Long = std::int64_t;
  const Long odd = width % 2 == 0 ? 1 : 0;  // centres lie half a pixel off the line
  const Long reach2 = Long{width} * width;
  const Long reach = (Long{width} + 1) / 2 + 1;
  // The columns within `room` (in squared half pixels) of the line's centre,
  // cut to the image: [from, to], empty when from > to.
  struct Span {
    Long from, to;
  };
  const auto spanWithin = [&](Long room) {
    const auto within = [&](Long px) {
      const Long dx = 2 * (px - x) + odd;
      return dx * dx <= room;
    };
    Long from = x - reach, to = x + reach;
    while (from <= to && !within(from)) ++from;
    while (to >= from && !within(to)) --to;
    return Span{std::max<Long>(from, 0), std::min<Long>(to, imageWidth - 1)};
  };
  // The body's rows lie strictly between the ends, moved half a pixel up for
  // an even width; beyond each end the nearest point of the segment is that
  // end, which rounds the line off row by row.
  const Long upper = std::min(y0, y1), lower = std::max(y0, y1);
  const Long firstBody = upper + (odd ? 0 : 1);
  const Long lastBody = lower - 1;
  const Span body = spanWithin(reach2);
  if (body.from > body.to) return;
  const Long top = std::max<Long>(upper - reach, 0);
  const Long bottom = std::min<Long>(lower + reach, Long{imageHeight} - 1);
  for (Long py = top; py <= bottom; ++py) {
    const Long dy = 2 * (py - (py < firstBody ? upper : lower)) + odd;
    const Span span = py >= firstBody && py <= lastBody ? body
                      : dy * dy <= reach2            ? spanWithin(reach2 - dy * dy)
                                                     : Span{1, 0};
    if (span.from <= span.to) {
      fillRow(static_cast<int>(py), static_cast<int>(span.from), static_cast<int>(span.to));
    }
  }
}

}  // namespace

Canvas::Canvas(QImage* image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed)) {}

// The pixels that a text's glyphs set, relative to the text's top-left
// corner, and its advance. Texts are drawn without smoothing, so a glyph
// pixel is either set in the font colour or left alone: a chart writes the
// same few dozen labels at every painting, each stamped from here instead of
// being laid out and rasterised again.
struct TextStamp {
  int advance = 0;
  // What it covers, cell and glyphs, from its top-left corner: left <= x <
  // right, top <= y < bottom.
  int left = 0, top = 0, right = 0, bottom = 0;
  // False when the glyphs came out with pixels partly covered (smoothing
  // that the font engine would not turn off): such a text is always drawn
  // by the toolkit.
  bool usable = false;
  std::vector<QPoint> pixels;
};

struct Canvas::FontCache {
  explicit FontCache(const Font& font)
      : font(font), qfont(canvasFont(font)), metrics(qfont) {}
  bool holds(const Font& other) const {
    return other.name == font.name && other.pixelHeight == font.pixelHeight &&
           other.bold == font.bold && other.italic == font.italic;
  }
  const TextStamp& stamp(const std::string& text) const;

  Font font;
  QFont qfont;
  QFontMetrics metrics;
  mutable std::unordered_map<std::string, TextStamp> stamps;
};

const TextStamp& Canvas::FontCache::stamp(const std::string& text) const {
  // Prices of many stocks pass through the grid labels: the cache starts
  // afresh now and then instead of growing without end.
  constexpr std::size_t kMostTexts = 4096;
  if (const auto found = stamps.find(text); found != stamps.end()) return found->second;
  if (stamps.size() >= kMostTexts) stamps.clear();

  TextStamp stamp;
  const QString shown = bridge::toQString(text);
  stamp.advance = metrics.horizontalAdvance(shown);
  // Glyphs may reach beyond their cell on every side.
  const int margin = metrics.height() + metrics.maxWidth();
  QImage scratch(stamp.advance + 2 * margin, metrics.height() + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  QPainter painter(&scratch);
  painter.setFont(qfont);
  painter.setPen(Qt::white);
  painter.drawText(margin, margin + metrics.ascent(), shown);
  painter.end();
  stamp.usable = true;
  for (int y = 0; y < scratch.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < scratch.width(); ++x) {
      const int alpha = qAlpha(row[x]);
      if (alpha == 255) {
        stamp.pixels.emplace_back(x - margin, y - margin);
      } else if (alpha != 0) {
        stamp.usable = false;
      }
    }
  }
  stamp.right = stamp.advance;
  stamp.bottom = metrics.height();
  for (const QPoint& p : stamp.pixels) {
    stamp.left = std::min(stamp.left, p.x());
    stamp.top = std::min(stamp.top, p.y());
    stamp.right = std::max(stamp.right, p.x() + 1);
    stamp.bottom = std::max(stamp.bottom, p.y() + 1);
  }
  return stamps.emplace(text, std::move(stamp)).first->second;
}

const Canvas::FontCache& Canvas::fontCache() const {
  if (!fontCache_ || !fontCache_->holds(font)) fontCache_ = std::make_shared<FontCache>(font);
  return *fontCache_;
}

struct Canvas::Blank {
  // Wide and low: grid lines run across the whole chart, bars are narrow
  // but close together.
  static constexpr int kTileWidth = 32;
  static constexpr int kTileHeight = 4;
  bool valid = false;
  QRect rect;
  QRgb rgb = 0;
  qint64 key = 0;
  int tilesAcross = 0;
  std::vector<std::uint8_t> dirty;  // one flag per tile of the image
};

void Canvas::checkBlank() {
  if (blank_ && blank_->valid && image_->cacheKey() != blank_->key) blank_->valid = false;
}

void Canvas::drewOn(int left, int top, int right, int bottom, bool direct) {
  if (!blank_ || !blank_->valid) return;
  if (!direct) {
    blank_->valid = false;
    return;
  }
  Blank& b = *blank_;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_->width());
  bottom = std::min(bottom, image_->height());
  if (right > left && bottom > top) {
    for (int ty = top / Blank::kTileHeight; ty <= (bottom - 1) / Blank::kTileHeight; ++ty) {
      std::uint8_t* row = b.dirty.data() + static_cast<std::size_t>(ty) * b.tilesAcross;
      std::fill(row + left / Blank::kTileWidth, row + (right - 1) / Blank::kTileWidth + 1, 1);
    }
  }
  b.key = image_->cacheKey();
}

void Canvas::moveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

// One-pixel pens: Bresenham's line from the current position up to, not
// including, the end point. A dotted pen sets every other pixel, starting
// with the first; the pixels between take the brush colour unless the brush
// is clear (the background of a styled line, as on the original platform).
//
// Wider pens: every pixel whose centre lies within width / 2 of the segment,
// which gives round ends reaching width / 2 beyond both end points. For an
// even width the centre line runs along pixel edges, so the extra pixel falls
// to the left of and above the line. Wider pens are always solid.
namespace {

// Where lineTo puts its pixels: a window's image is 32-bit RGB, and its
// pixels are written straight into its rows (`rows`), as setPixel would
// write them but without its checks for every pixel; a chart draws a few
// hundred thousand of them per painting. Other images go through setPixel,
// a canvas pixel covering a block of image pixels on a high-density one.
struct LinePixels {
  QImage& image;
  uchar* rows;  // nullptr: through setPixel
  qsizetype rowBytes;
  int width;
  int height;
  qreal ratio;

  void plot(int px, int py, QRgb rgb) const {
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    if (rows != nullptr) {
      reinterpret_cast<QRgb*>(rows + py * rowBytes)[px] = 0xff000000 | rgb;
      return;
    }
    if (ratio == 1) {
      image.setPixel(px, py, rgb);
      return;
    }
    const int right = std::min(image.width(), qRound((px + 1) * ratio));
    const int bottom = std::min(image.height(), qRound((py + 1) * ratio));
    for (int y = qRound(py * ratio); y < bottom; ++y) {
      for (int x = qRound(px * ratio); x < right; ++x) image.setPixel(x, y, rgb);
    }
  }
};

// What a one-pixel pen draws: its colour, and for a dotted pen every second
// pixel left alone (`gaps` false) or set in the gap colour.
struct ThinInk {
  QRgb ink;
  QRgb gap;
  bool dotted;
  bool gaps;
};

// A bar, tick or grid line of a chart, one pixel wide: the pixels that
// DrawSlantedThinLine would set, stepped along the row or column from the
// first that lies on the image to the last, without a step of the line's
// arithmetic per pixel, and in a window's image written straight into its
// rows.
void DrawStraightThinLine(const LinePixels& out, int x0, int y0, int x, int y, const ThinInk& pen) {
  const int stepX = x > x0 ? 1 : (x < x0 ? -1 : 0);
  const int stepY = y > y0 ? 1 : (y < y0 ? -1 : 0);
  // Pixel k of the line lies at x0 + k * stepX, y0 + k * stepY; those
  // within the image are the k in [first, beyond). (In 64 bits: a bar's
  // end far off the image, a price beyond the scale, must not overflow.)
  std::int64_t first = 0;
  std::int64_t beyond = std::abs(std::int64_t{x} - x0) + std::abs(std::int64_t{y} - y0);
  ClipSteps(x0, stepX, out.width, first, beyond);
  ClipSteps(y0, stepY, out.height, first, beyond);
  if (first < beyond && out.rows != nullptr) {
    const QRgb inkPixel = 0xff000000 | pen.ink;
    const QRgb gapPixel = 0xff000000 | pen.gap;
    const qsizetype stride = stepX + stepY * (out.rowBytes / qsizetype{sizeof(QRgb)});
    QRgb* target =
        reinterpret_cast<QRgb*>(out.rows + (y0 + first * stepY) * out.rowBytes) + x0 + first * stepX;
    if (!pen.dotted) {
      for (std::int64_t k = first; k < beyond; ++k, target += stride) *target = inkPixel;
      return;
    }
    for (std::int64_t k = first; k < beyond; ++k, target += stride) {
      if (k % 2 == 0) {
        *target = inkPixel;
      } else if (pen.gaps) {
        *target = gapPixel;
      }
    }
    return;
  }
  for (std::int64_t k = first; k < beyond; ++k) {
    const int px = static_cast<int>(x0 + k * stepX);
    const int py = static_cast<int>(y0 + k * stepY);
    if (!pen.dotted || k % 2 == 0) {
      out.plot(px, py, pen.ink);
    } else if (pen.gaps) {
      out.plot(px, py, pen.gap);
    }
  }
}

// A bar or close mark of a chart, wider than one pixel.
void DrawWideVerticalBar(const LinePixels& out, int x0, int y0, int y, int width, QRgb ink) {
  const QRgb pixel = 0xff000000 | ink;
  DrawWideVerticalLine(out.width, out.height, x0, y0, y, width, [&](int py, int from, int to) {
    if (out.rows == nullptr) {
      for (int px = from; px <= to; ++px) out.plot(px, py, ink);
      return;
    }
    QRgb* const row = reinterpret_cast<QRgb*>(out.rows + py * out.rowBytes);
    for (int px = from; px <= to; ++px) row[px] = pixel;
  });
}

// Any other line one pixel wide, step by step (Bresenham), its end point
// left out.
void DrawSlantedThinLine(const LinePixels& out, int x0, int y0, int x, int y, const ThinInk& pen) {
  const int dx = std::abs(x - x0);
  const int dy = -std::abs(y - y0);
  const int stepX = x0 < x ? 1 : -1;
  const int stepY = y0 < y ? 1 : -1;
  int error = dx + dy;
  int px = x0;
  int py = y0;
  for (long count = 0; px != x || py != y; ++count) {
    if (!pen.dotted || count % 2 == 0) {
      out.plot(px, py, pen.ink);
    } else if (pen.gaps) {
      out.plot(px, py, pen.gap);
    }
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += stepX;
    }
    if (twice <= dx) {
      error += dx;
      py += stepY;
    }
  }
}

// A line of a pen wider than one pixel: every pixel whose centre lies
// within half the pen's width of the segment, so that its ends are round.
void DrawWideLine(const LinePixels& out, int x0, int y0, int x, int y, int width, QRgb ink) {
  const double radius = width / 2.0;
  const double offset = width % 2 == 0 ? 0.5 : 0.0;
  const double ax = x0, ay = y0;
  const double vx = static_cast<double>(x) - x0, vy = static_cast<double>(y) - y0;
  const double length2 = vx * vx + vy * vy;
  // The pixels within reach, cut to the image (in 64 bits: an end may lie
  // far off it).
  const std::int64_t reach = static_cast<std::int64_t>(std::ceil(radius)) + 1;
  const int left = static_cast<int>(std::max<std::int64_t>(0, std::int64_t{std::min(x0, x)} - reach));
  const int right = static_cast<int>(
      std::min<std::int64_t>(out.width - 1, std::int64_t{std::max(x0, x)} + reach));
  const int top = static_cast<int>(std::max<std::int64_t>(0, std::int64_t{std::min(y0, y)} - reach));
  const int bottom = static_cast<int>(
      std::min<std::int64_t>(out.height - 1, std::int64_t{std::max(y0, y)} + reach));
  const double radius2 = radius * radius;
  for (int py = top; py <= bottom; ++py) {
    const double sy = py + offset - ay;
    // Across a horizontal line the distance is sy itself; a row beyond the
    // radius holds no pixel of it.
    if (vy == 0 && sy * sy > radius2) continue;
    for (int px = left; px <= right; ++px) {
      const double sx = px + offset - ax;
      const double t = length2 > 0 ? std::clamp((sx * vx + sy * vy) / length2, 0.0, 1.0) : 0.0;
      const double ex = sx - t * vx;
      const double ey = sy - t * vy;
      if (ex * ex + ey * ey <= radius2) out.plot(px, py, ink);
    }
  }
}

// An int of a 64-bit count, cut to the int range.
int ClampedToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void Canvas::lineTo(int x, int y) {
  checkBlank();
  const int x0 = x_;
  const int y0 = y_;
  const LinePixels out{*image_, directRows(), image_->bytesPerLine(), width(), height(),
                       image_->devicePixelRatio()};
  const QRgb ink = rgbOf(pen.color);
  const bool dotted = pen.style == PenStyle::Dot;
  if (pen.width <= 1 && (x == x0 || y == y0)) {
    DrawStraightThinLine(out, x0, y0, x, y, {ink, rgbOf(brush.color), dotted, dotted && !brush.clear});
  } else if (x == x0 && y != y0) {
    DrawWideVerticalBar(out, x0, y0, y, pen.width, ink);
  } else if (pen.width <= 1) {
    DrawSlantedThinLine(out, x0, y0, x, y, {ink, rgbOf(brush.color), dotted, !brush.clear});
  } else {
    DrawWideLine(out, x0, y0, x, y, pen.width, ink);
  }
  // Every pixel set lies within the pen's reach of the segment (counted in
  // 64 bits and cut to the int range: an end may lie far off the image).
  const std::int64_t reach = pen.width / 2 + 2;
  drewOn(ClampedToInt(std::int64_t{std::min(x0, x)} - reach),
         ClampedToInt(std::int64_t{std::min(y0, y)} - reach),
         ClampedToInt(std::int64_t{std::max(x0, x)} + reach + 1),
         ClampedToInt(std::int64_t{std::max(y0, y)} + reach + 1), out.rows != nullptr);
  x_ = x;
  y_ = y;
  if (changed_) changed_();
}

uchar* Canvas::directRows() const {
  return image_->devicePixelRatio() == 1 && image_->format() == QImage::Format_RGB32
             ? image_->bits()
             : nullptr;
}

void Canvas::fillDirect(uchar* rows, int left, int top, int right, int bottom, QRgb rgb) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_->width());
  bottom = std::min(bottom, image_->height());
  if (right <= left) return;
  const qsizetype rowBytes = image_->bytesPerLine();
  for (int y = top; y < bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(rows + y * rowBytes);
    std::fill(row + left, row + right, 0xff000000 | rgb);
  }
}

void Canvas::fillRect(int left, int top, int right, int bottom) {
  if (brush.clear || right <= left || bottom <= top) return;
  checkBlank();
  // A window's image is filled where it lies, as the toolkit would fill it.
  if (uchar* rows = directRows()) {
    const QRgb rgb = rgbOf(brush.color);
    const QRect rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & image_->rect();
    if (blank_ && blank_->valid && blank_->rect == rect && blank_->rgb == rgb) {
      // Only the tiles drawn on since the last time hold other colours.
      Blank& b = *blank_;
      constexpr int kWidth = Blank::kTileWidth;
      constexpr int kHeight = Blank::kTileHeight;
      const int tilesDown = static_cast<int>(b.dirty.size()) / b.tilesAcross;
      for (int ty = 0; ty < tilesDown; ++ty) {
        std::uint8_t* flags = b.dirty.data() + static_cast<std::size_t>(ty) * b.tilesAcross;
        for (int tx = 0; tx < b.tilesAcross;) {
          if (flags[tx] == 0) {
            ++tx;
            continue;
          }
          const int first = tx;
          while (tx < b.tilesAcross && flags[tx] != 0) flags[tx++] = 0;
          fillDirect(rows, std::max(left, first * kWidth), std::max(top, ty * kHeight),
                     std::min(right, tx * kWidth), std::min(bottom, (ty + 1) * kHeight), rgb);
        }
      }
      b.key = image_->cacheKey();
    } else if (!blank_ || !blank_->valid ||
               static_cast<qint64>(rect.width()) * rect.height() >=
                   static_cast<qint64>(blank_->rect.width()) * blank_->rect.height()) {
      // The largest fill becomes the blank rectangle.
      fillDirect(rows, left, top, right, bottom, rgb);
      if (!blank_) blank_ = std::make_shared<Blank>();
      Blank& b = *blank_;
      b.valid = !rect.isEmpty();
      b.rect = rect;
      b.rgb = rgb;
      b.tilesAcross = (image_->width() + Blank::kTileWidth - 1) / Blank::kTileWidth;
      b.dirty.assign(static_cast<std::size_t>(b.tilesAcross) *
                         ((image_->height() + Blank::kTileHeight - 1) / Blank::kTileHeight),
                     0);
      b.key = image_->cacheKey();
    } else {
      fillDirect(rows, left, top, right, bottom, rgb);
      drewOn(left, top, right, bottom, true);
    }
    if (changed_) changed_();
    return;
  }
  drewOn(left, top, right, bottom, false);
  QPainter painter(image_);
  painter.fillRect(QRect(left, top, right - left, bottom - top), bridge::toQColor(brush.color));
  painter.end();
  if (changed_) changed_();
}

// The text's cell (its advance by the font's full height) is filled with the
// brush first; the current position then moves to the text's end, as the
// original canvas did.
void Canvas::textOut(int x, int y, const std::string& text) {
  checkBlank();
  const FontCache& cache = fontCache();
  if (uchar* rows = directRows()) {
    const TextStamp& stamp = cache.stamp(text);
    if (stamp.usable) {
      const int height = cache.metrics.height();
      if (!brush.clear) fillDirect(rows, x, y, x + stamp.advance, y + height, rgbOf(brush.color));
      const QRgb ink = 0xff000000 | rgbOf(font.color);
      const qsizetype rowBytes = image_->bytesPerLine();
      const int imageWidth = image_->width();
      const int imageHeight = image_->height();
      for (const QPoint& p : stamp.pixels) {
        const int px = x + p.x();
        const int py = y + p.y();
        if (px < 0 || py < 0 || px >= imageWidth || py >= imageHeight) continue;
        reinterpret_cast<QRgb*>(rows + py * rowBytes)[px] = ink;
      }
      drewOn(x + stamp.left, y + stamp.top, x + stamp.right, y + stamp.bottom, true);
      moveTo(x + stamp.advance, y);
      if (changed_) changed_();
      return;
    }
  }
  const QFont& qfont = cache.qfont;
  const QFontMetrics& metrics = cache.metrics;
  QString shown = bridge::toQString(text);
  int advance = metrics.horizontalAdvance(shown);
  QPainter painter(image_);
  if (!brush.clear) {
    painter.fillRect(QRect(x, y, advance, metrics.height()), bridge::toQColor(brush.color));
  }
  painter.setFont(qfont);
  painter.setPen(bridge::toQColor(font.color));
  painter.drawText(x, y + metrics.ascent(), shown);
  painter.end();
  drewOn(0, 0, 0, 0, false);
  moveTo(x + advance, y);
  if (changed_) changed_();
}

int Canvas::textWidth(const std::string& text) const {
  return fontCache().metrics.horizontalAdvance(bridge::toQString(text));
}

int Canvas::textHeight(const std::string&) const { return fontCache().metrics.height(); }

Color Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return kBlack;
  const qreal ratio = image_->devicePixelRatio();
  return image_->pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)) & 0xFFFFFF;
}

int Canvas::width() const { return qRound(image_->width() / image_->devicePixelRatio()); }

int Canvas::height() const { return qRound(image_->height() / image_->devicePixelRatio()); }

namespace {

// Appends a PNG chunk: its length, type, data and the checksum of type and
// data.
void AppendChunk(std::string& png, const char (&type)[5], const unsigned char* data,
                 std::size_t size) {
  const auto appendWord = [&png](std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((word >> shift) & 0xFF);
  };
  appendWord(static_cast<std::uint32_t>(size));
  png.append(type, 4);
  png.append(reinterpret_cast<const char*>(data), size);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  appendWord(static_cast<std::uint32_t>(crc));
}

// The picture as an 8-bit palette PNG of its colours, exactly, when it has
// at most 256 of them; false (and `png` left empty) otherwise. A chart holds
// a dozen colours in long runs: its rows are deflated at zlib's fastest
// level, which takes a fraction of the time of the toolkit's 24-bit writer
// at its default level and gives as many bytes (11 KB a chart).
bool PalettePng(const QImage& image, std::string& png) {
  const QImage rgb = image.format() == QImage::Format_RGB32
                         ? image
                         : image.convertToFormat(QImage::Format_RGB32);
  const int width = rgb.width();
  const int height = rgb.height();
  if (width <= 0 || height <= 0) return false;
  // Each row: the filter type 0 (none), then one palette index a pixel.
  const std::size_t rowBytes = static_cast<std::size_t>(width) + 1;
  std::vector<unsigned char> rows(rowBytes * static_cast<std::size_t>(height));
  std::vector<QRgb> colours;
  // Runs of one colour are the rule (the background, grid lines), but where
  // a day's bar is a pixel wide the colour changes at every pixel: the last
  // colour found is tried first, then a slot chosen by the colour's hash,
  // and only then the palette, in the order the colours were met.
  constexpr int kSlotBits = 10;
  struct Slot {
    QRgb colour = 0;
    int index = -1;
  };
  std::array<Slot, std::size_t{1} << kSlotBits> byHash{};
  QRgb last = 0;
  int lastIndex = -1;
  for (int y = 0; y < height; ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    unsigned char* to = rows.data() + rowBytes * static_cast<std::size_t>(y);
    *to++ = 0;
    for (int x = 0; x < width; ++x) {
      const QRgb colour = from[x] & 0xFFFFFF;
      if (lastIndex < 0 || colour != last) {
        Slot& slot = byHash[(colour * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (slot.index >= 0 && slot.colour == colour) {
          lastIndex = slot.index;
        } else {
          lastIndex = static_cast<int>(std::find(colours.begin(), colours.end(), colour) -
                                       colours.begin());
          if (lastIndex == static_cast<int>(colours.size())) {
            if (colours.size() == 256) return false;
            colours.push_back(colour);
          }
          slot = Slot{colour, lastIndex};
        }
        last = colour;
      }
      to[x] = static_cast<unsigned char>(lastIndex);
    }
  }
  // Rows below the first are stored as their difference to the row above
  // (the filter "up"): a chart's rows mostly repeat the one above, which
  // then deflates as runs of zeros, faster and smaller.
  for (int y = height - 1; y > 0; --y) {
    unsigned char* row = rows.data() + rowBytes * static_cast<std::size_t>(y);
    const unsigned char* above = row - rowBytes;
    row[0] = 2;
    for (std::size_t x = 1; x < rowBytes; ++x) row[x] = static_cast<unsigned char>(row[x] - above[x]);
  }

  std::vector<unsigned char> packed(compressBound(static_cast<uLong>(rows.size())));
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  stream.next_in = rows.data();
  stream.avail_in = static_cast<uInt>(rows.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int deflated = deflate(&stream, Z_FINISH);
  const std::size_t packedSize = stream.total_out;
  deflateEnd(&stream);
  if (deflated != Z_STREAM_END) return false;

  png.assign("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>((static_cast<std::uint32_t>(width) >> (24 - 8 * i)) & 0xFF);
    header[4 + i] =
        static_cast<unsigned char>((static_cast<std::uint32_t>(height) >> (24 - 8 * i)) & 0xFF);
  }
  header[8] = 8;  // bits per index
  header[9] = 3;  // a palette image
  AppendChunk(png, "IHDR", header, sizeof header);
  std::vector<unsigned char> palette;
  for (QRgb colour : colours) {
    palette.push_back(static_cast<unsigned char>(qRed(colour)));
    palette.push_back(static_cast<unsigned char>(qGreen(colour)));
    palette.push_back(static_cast<unsigned char>(qBlue(colour)));
  }
  AppendChunk(png, "PLTE", palette.data(), palette.size());
  AppendChunk(png, "IDAT", packed.data(), packedSize);
  AppendChunk(png, "IEND", nullptr, 0);
  return true;
}

}  // namespace

bool Canvas::saveAsPng(const std::string& path) const {
  // Without alpha: the picture holds exactly the window's pixels, in a
  // palette where they are few, else as RGB.
  std::string png;
  if (!PalettePng(*image_, png)) {
    const QImage picture = image_->convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return false;
    png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  try {
    SaveFile out;
    out.open(path, {.scratchName = path + ".part"});
    out.write(png);
    out.commit({.replace = true, .flush = true});
  } catch (const InOutError&) {
    return false;
  }
  return true;
}

}  // namespace plat
