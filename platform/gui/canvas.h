// Drawing on a window's own image: pen, brush, lines, filled rectangles and
// text, without antialiasing, so every pixel lands on the row and column the
// program computes.
//
// Coordinates are client pixels. On a high-density screen the image holds
// more pixels than that (its device pixel ratio): a pixel of a line then
// covers a block of image pixels, and texts are drawn at the image's full
// resolution. pixel(), width() and height() speak in client pixels.
//
// Line rule: lineTo draws from the current position to the end point and
// moves the current position there. A one-pixel pen leaves the end point out;
// dotted, it sets every other pixel starting with the first, and the pixels
// between take the brush colour unless the brush is clear. A pen wider than
// one pixel covers every pixel whose centre lies within width / 2 of the
// segment: round ends reaching past both end points, always solid; for an
// even width the extra pixel falls left of and above the centre line.
// Text rule: textOut puts the top-left corner of the text at (x, y), on an
// opaque background (the text's advance by the font's height) in the brush
// colour unless the brush is clear, and moves the current position to the
// text's end (x + width, y).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/types.h"

class QImage;

namespace plat {

enum class PenStyle { Solid, Dot };

struct Pen {
  Color color = kBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
};

struct Brush {
  Color color = kWhite;
  bool clear = false;  // no fill and transparent text background
};

class Canvas {
 public:
  // Draws on `image`, which must outlive the canvas. `changed` runs after each
  // drawing call so the window can schedule its repaint.
  Canvas(QImage* image, std::function<void()> changed);

  Pen pen;
  Brush brush;
  Font font;

  void moveTo(int x, int y);
  void lineTo(int x, int y);
  // Fills left <= x < right, top <= y < bottom with the brush colour.
  void fillRect(int left, int top, int right, int bottom);
  void textOut(int x, int y, const std::string& text);
  int textWidth(const std::string& text) const;
  int textHeight(const std::string& text) const;

  // The colour at (x, y); for tests.
  Color pixel(int x, int y) const;
  int width() const;
  int height() const;

  // Writes the image as a PNG file, at the image's full resolution: first under a temporary name beside it,
  // which then replaces `path`, so an existing picture is never left half
  // written. False when it can't be written.
  bool saveAsPng(const std::string& path) const;

  int penX() const { return x_; }
  int penY() const { return y_; }

 private:
  // The Qt font and its metrics for `font`, made again only when the font
  // has changed: a chart writes dozens of texts per painting in one font.
  struct FontCache;
  const FontCache& fontCache() const;
  // The image's first row where its pixels can be written directly (32-bit
  // RGB at one image pixel per canvas pixel), else nullptr.
  unsigned char* directRows() const;
  // Fills left <= x < right, top <= y < bottom, clipped to the image, on
  // rows from directRows().
  void fillDirect(unsigned char* rows, int left, int top, int right, int bottom, unsigned int rgb);

  // The rectangle filled last as a whole, known to hold its colour except
  // in the tiles that the canvas has drawn on since: filling it again in
  // that colour (a chart blanked before each painting) fills those tiles
  // only. Forgotten when anything but this canvas writes the image, which
  // the image's cache key tells.
  struct Blank;
  // Forgets the blank rectangle when someone else wrote the image.
  void checkBlank();
  // The canvas drew within left <= x < right, top <= y < bottom (image
  // pixels), directly; `direct` false: by the toolkit, which forgets it.
  void drewOn(int left, int top, int right, int bottom, bool direct);

  QImage* image_;
  std::function<void()> changed_;
  std::shared_ptr<Blank> blank_;
  int x_ = 0, y_ = 0;
  mutable std::shared_ptr<FontCache> fontCache_;
};

}  // namespace plat
