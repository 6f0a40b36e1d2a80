#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QImage>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "platform/gui/canvas.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

using Pixels = std::set<std::pair<int, int>>;

class CanvasTest : public testing::WorkingFolderTest {
 protected:
  CanvasTest() : image(40, 40, QImage::Format_RGB32), canvas(&image, [this] { ++changes; }) {
    image.fill(Qt::black);
    canvas.brush.color = kBlack;
  }

  // Every pixel of the colour.
  Pixels pixelsOf(Color color) const {
    Pixels found;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        if (canvas.pixel(x, y) == color) found.insert({x, y});
      }
    }
    return found;
  }

  void line(int x0, int y0, int x1, int y1) {
    canvas.moveTo(x0, y0);
    canvas.lineTo(x1, y1);
  }

  QImage image;
  Canvas canvas;
  int changes = 0;
};

std::string describe(const Pixels& pixels) {
  std::string text;
  for (auto [x, y] : pixels) text += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return text;
}

TEST_F(CanvasTest, OnePixelLinesLeaveOutTheEndPoint) {
  struct Case {
    int x0, y0, x1, y1;
    Pixels expected;
  };
  const Case cases[] = {
      {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      {6, 5, 2, 5, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
      {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
      {3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {7, 7, 7, 7, {}},
  };
  canvas.pen = Pen{kSilver, 1, PenStyle::Solid};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " +
                 std::to_string(c.x1) + "," + std::to_string(c.y1));
    image.fill(Qt::black);
    line(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(describe(pixelsOf(kSilver)), describe(c.expected));
    EXPECT_EQ(canvas.penX(), c.x1);
    EXPECT_EQ(canvas.penY(), c.y1);
  }
}

TEST_F(CanvasTest, DottedPenSetsEveryOtherPixelFromTheFirst) {
  image.fill(Qt::white);
  canvas.pen = Pen{kSilver, 1, PenStyle::Dot};
  canvas.brush = Brush{kBlack, false};
  line(10, 3, 17, 3);
  EXPECT_EQ(describe(pixelsOf(kSilver)), describe({{10, 3}, {12, 3}, {14, 3}, {16, 3}}));
  // The gaps take the brush colour, as a styled line's background does.
  EXPECT_EQ(describe(pixelsOf(kBlack)), describe({{11, 3}, {13, 3}, {15, 3}}));

  image.fill(Qt::white);
  canvas.brush.clear = true;
  line(10, 3, 15, 3);
  EXPECT_EQ(describe(pixelsOf(kSilver)), describe({{10, 3}, {12, 3}, {14, 3}}));
  EXPECT_TRUE(pixelsOf(kBlack).empty());
}

TEST_F(CanvasTest, WidePensAreCentredWithRoundEnds) {
  canvas.pen = Pen{kRed, 3, PenStyle::Solid};
  line(10, 10, 10, 14);
  Pixels three;
  for (int y = 10; y <= 14; ++y) three.insert({{9, y}, {10, y}, {11, y}});
  // The ends reach 1.5 pixels beyond both end points: one more row each.
  for (int x = 9; x <= 11; ++x) three.insert({{x, 9}, {x, 15}});
  EXPECT_EQ(describe(pixelsOf(kRed)), describe(three));

  // Wider, the ends are visibly round: the row beyond the end is narrower.
  image.fill(Qt::black);
  canvas.pen = Pen{kRed, 7, PenStyle::Solid};
  line(20, 20, 20, 25);
  Pixels red = pixelsOf(kRed);
  EXPECT_TRUE(red.count({17, 20}) && red.count({23, 20}) && !red.count({24, 20}));
  EXPECT_TRUE(red.count({19, 17}) && red.count({21, 17}) && !red.count({18, 17}));
  EXPECT_FALSE(red.count({20, 16}));
  EXPECT_TRUE(red.count({20, 28}) && !red.count({20, 29}));

  image.fill(Qt::black);
  canvas.pen = Pen{kRed, 2, PenStyle::Dot};  // wide pens are always solid
  line(20, 10, 20, 20);
  Pixels columns;
  for (auto [x, y] : pixelsOf(kRed)) columns.insert({x, 0});
  EXPECT_EQ(describe(columns), describe({{19, 0}, {20, 0}}));
  EXPECT_TRUE(pixelsOf(kRed).count({19, 15}) && pixelsOf(kRed).count({20, 15}));
}

TEST_F(CanvasTest, FillRectCoversLeftTopButNotRightBottom) {
  canvas.brush.color = kAqua;
  canvas.fillRect(2, 3, 5, 5);
  EXPECT_EQ(describe(pixelsOf(kAqua)),
            describe({{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}));

  image.fill(Qt::black);
  canvas.brush.clear = true;
  canvas.fillRect(0, 0, 10, 10);
  EXPECT_TRUE(pixelsOf(kAqua).empty());
}

TEST_F(CanvasTest, TextSitsWithItsTopLeftCornerAtThePointOnTheBrush) {
  QImage wide(200, 60, QImage::Format_RGB32);
  wide.fill(Qt::white);
  Canvas text(&wide, {});
  text.font = Font{"Times New Roman", 9, false, false, kSilver};
  text.brush.color = kBlack;
  text.textOut(20, 30, "1.20");

  const int width = text.textWidth("1.20");
  const int height = text.textHeight("1.20");
  ASSERT_GT(width, 0);
  ASSERT_GE(height, 9);
  // The background cell starts exactly at (20, 30).
  EXPECT_EQ(text.pixel(20, 30), kBlack);
  EXPECT_EQ(text.pixel(19, 30), kWhite);
  EXPECT_EQ(text.pixel(20, 29), kWhite);
  EXPECT_EQ(text.pixel(20 + width - 1, 30 + height - 1), kBlack);
  EXPECT_EQ(text.pixel(20 + width, 30), kWhite);
  EXPECT_EQ(text.pixel(20, 30 + height), kWhite);
  // The glyphs lie inside the cell, unsmoothed.
  int ink = 0;
  for (int y = 0; y < wide.height(); ++y) {
    for (int x = 0; x < wide.width(); ++x) {
      Color c = text.pixel(x, y);
      if (c == kSilver) {
        ++ink;
        EXPECT_TRUE(x >= 20 && x < 20 + width && y >= 30 && y < 30 + height) << x << "," << y;
      } else {
        EXPECT_TRUE(c == kBlack || c == kWhite) << std::hex << c;
      }
    }
  }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(text.penX(), 20 + width);
  EXPECT_EQ(text.penY(), 30);
}

TEST_F(CanvasTest, EveryDrawingReportsTheChange) {
  line(0, 0, 5, 0);
  canvas.fillRect(0, 0, 2, 2);
  canvas.textOut(0, 10, "x");
  EXPECT_EQ(changes, 3);
}

// On a high-density image (a screen scale of 2) the program still draws in
// client pixels: each pixel of a line covers a 2 x 2 block, fills and texts
// land where they would at scale 1, and the picture saved has every pixel.
TEST_F(CanvasTest, AHighDensityImageKeepsClientPixels) {
  QImage dense(80, 60, QImage::Format_RGB32);
  dense.setDevicePixelRatio(2);
  dense.fill(Qt::black);
  Canvas c(&dense, {});
  EXPECT_EQ(c.width(), 40);
  EXPECT_EQ(c.height(), 30);

  c.pen = Pen{kRed, 1, PenStyle::Solid};
  c.moveTo(3, 5);
  c.lineTo(6, 5);
  for (int x = 6; x < 12; ++x) {
    EXPECT_EQ(dense.pixel(x, 10) & 0xFFFFFF, kRed) << x;
    EXPECT_EQ(dense.pixel(x, 11) & 0xFFFFFF, kRed) << x;
  }
  EXPECT_EQ(dense.pixel(12, 10) & 0xFFFFFF, kBlack);  // the end point is left out
  EXPECT_EQ(c.pixel(5, 5), kRed);
  EXPECT_EQ(c.pixel(6, 5), kBlack);

  c.brush = Brush{kAqua, false};
  c.fillRect(10, 10, 12, 11);
  EXPECT_EQ(dense.pixel(20, 20) & 0xFFFFFF, kAqua);
  EXPECT_EQ(dense.pixel(23, 21) & 0xFFFFFF, kAqua);
  EXPECT_EQ(dense.pixel(24, 21) & 0xFFFFFF, kBlack);
  EXPECT_EQ(c.pixel(12, 10), kBlack);

  ASSERT_TRUE(c.saveAsPng("dense.png"));
  EXPECT_EQ(QImage(QStringLiteral("dense.png")).size(), QSize(80, 60));
}

// The PNG's colour type (byte 25, in the header chunk): 3 a palette, 2 RGB.
int PngColourType(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray head = file.read(26);
  return head.size() == 26 ? static_cast<unsigned char>(head[25]) : -1;
}

// A picture of up to 256 colours is saved with a palette, one of more as
// RGB; either way every pixel comes back as it was, the colours of a
// palette's last entry and of the first beyond it included.
TEST_F(CanvasTest, APictureIsSavedWithAPaletteWhereItsColoursAreFew) {
  struct Case {
    int colours;
    int colourType;
  };
  for (const Case& c : {Case{1, 3}, Case{12, 3}, Case{256, 3}, Case{257, 2}, Case{5000, 2}}) {
    SCOPED_TRACE(c.colours);
    QImage image(97, 61, QImage::Format_RGB32);
    // Colour k keeps one pixel of its own and runs on over the next few;
    // colour 0 is the background.
    const auto colour = [](int k) { return static_cast<Color>(0x102030 + k * 7); };
    image.fill(colour(0));
    Canvas canvas(&image, {});
    for (int k = 1; k < c.colours; ++k) {
      canvas.brush = Brush{colour(k), false};
      const int x = k % 97, y = (k / 97) % 61;
      canvas.fillRect(x, y, x + 1 + (k % 5), y + 1);
    }
    const QImage expected = image.convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(canvas.saveAsPng("few.png"));
    EXPECT_EQ(PngColourType("few.png"), c.colourType);
    const QImage saved(QStringLiteral("few.png"));
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB888) == expected);
  }
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// Texts are stamped from glyphs rasterised once: every pixel must come out as
// the toolkit draws the text itself (its cell filled with the brush, then the
// glyphs), at any place, over any background, cut at the image's edges.
TEST(CanvasTextStamps, DrawEveryPixelAsTheToolkitDoes) {
  const Font font{"Times New Roman", 9, false, false, kSilver};
  QFont qfont("Times New Roman");
  qfont.setPixelSize(9);
  qfont.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(qfont);

  struct Case {
    const char* text;
    int x, y;
    bool clearBrush;
  };
  const Case cases[] = {
      {"1.20", 20, 30, false},
      {"123.45", 4, 0, false},
      {"Okt", 100, 523, false},
      {"04", 102, 533, false},
      {"P r e s s   E s c   t o   e x i t", 334, 3, false},
      {"jfW|_gyQ", 7, 7, false},
      {"jfW|_gyQ", 7, 7, true},
      {"1.20", -5, -4, false},
      {"999.99", 150, 55, false},
      {"", 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    // A background of stripes shows any pixel set or left wrongly.
    QImage stamped(180, 60, QImage::Format_RGB32);
    for (int y = 0; y < stamped.height(); ++y) {
      for (int x = 0; x < stamped.width(); ++x) {
        stamped.setPixel(x, y, (x + y) % 3 == 0 ? 0xff204060 : 0xffa0a0a0);
      }
    }
    QImage drawn = stamped.copy();
    // The places beyond the small image move into it.
    const int x = c.x > 150 ? c.x % 150 : c.x;
    const int y = c.y > 50 ? c.y % 50 : c.y;

    Canvas canvas(&stamped, {});
    canvas.font = font;
    canvas.brush = Brush{kBlack, c.clearBrush};
    // Twice: the second time from the stamp made by the first.
    canvas.textOut(x, y, c.text);
    canvas.textOut(x, y, c.text);

    QPainter painter(&drawn);
    const QString shown = QString::fromLatin1(c.text);
    if (!c.clearBrush) {
      painter.fillRect(QRect(x, y, metrics.horizontalAdvance(shown), metrics.height()), Qt::black);
    }
    painter.setFont(qfont);
    painter.setPen(QColor(192, 192, 192));
    painter.drawText(x, y + metrics.ascent(), shown);
    painter.end();

    int differing = 0;
    for (int py = 0; py < drawn.height(); ++py) {
      for (int px = 0; px < drawn.width(); ++px) {
        if (stamped.pixel(px, py) != drawn.pixel(px, py)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(canvas.penX(), x + metrics.horizontalAdvance(shown));
  }
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A chart is blanked and drawn again at every painting, and only what was
// drawn since is blanked: round after round, with a write to the image from
// outside the canvas now and then, every pixel must be what a canvas that
// fills everything every time gives (the same drawing on an image of
// another format, which the toolkit fills).
TEST(CanvasBlanking, LeavesEveryPixelAsAWholeFillWould) {
  QImage fast(300, 200, QImage::Format_RGB32);
  QImage whole(300, 200, QImage::Format_ARGB32);
  fast.fill(Qt::darkGreen);
  whole.fill(Qt::darkGreen);
  Canvas a(&fast, {});
  Canvas b(&whole, {});
  std::uint32_t seed = 12345;
  const auto next = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  const Color colours[] = {kSilver, kGray, kAqua, kWhite, kLime, kRed};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (Canvas* c : {&a, &b}) {
      c->brush = Brush{kBlack, false};
      c->pen = Pen{kBlack, 2, PenStyle::Solid};
      c->fillRect(0, 0, 293, 172);
    }
    if (round % 5 == 4) {
      // Someone else draws into the image.
      fast.setPixel(10, 10, 0xff123456);
      whole.setPixel(10, 10, 0xff123456);
    }
    const std::uint32_t start = seed;
    for (Canvas* c : {&a, &b}) {
      seed = start;
      c->font = Font{"Times New Roman", 9, false, false, kSilver};
      for (int i = 0; i < 40; ++i) {
        c->pen = Pen{colours[next(6)], 1 + next(7), next(4) == 0 ? PenStyle::Dot : PenStyle::Solid};
        const int x = next(320) - 10;
        const int y = next(220) - 10;
        c->moveTo(x, y);
        switch (next(4)) {
          case 0:
            c->lineTo(x, y + next(80));  // a bar
            break;
          case 1:
            c->lineTo(x + next(200), y);  // a grid line
            break;
          case 2:
            c->textOut(x, y, std::to_string(next(100000) / 100.0).substr(0, 5));
            break;
          default:
            c->brush = Brush{colours[next(6)], false};
            c->fillRect(x, y, x + next(30), y + next(30));
            c->brush = Brush{kBlack, false};
            break;
        }
      }
    }
    int differing = 0;
    for (int y = 0; y < fast.height(); ++y) {
      for (int x = 0; x < fast.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
      }
    }
    ASSERT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// Wide vertical lines, bars and close marks of the chart, are drawn by a
// shorter way: every pixel must be the one that the distance of its centre
// to the segment gives, as for any other line.
TEST(CanvasWideLines, VerticalLinesCoverThePixelsWithinHalfTheWidth) {
  for (int width = 2; width <= 7; ++width) {
    for (int length = -6; length <= 6; ++length) {
      SCOPED_TRACE("width " + std::to_string(width) + ", length " + std::to_string(length));
      QImage image(40, 40, QImage::Format_RGB32);
      image.fill(Qt::black);
      Canvas canvas(&image, {});
      canvas.pen = Pen{kRed, width, PenStyle::Solid};
      canvas.moveTo(20, 18);
      canvas.lineTo(20, 18 + length);

      // Every pixel whose centre lies within width / 2 of the segment (for
      // an even width the centre line runs along pixel edges).
      const double radius = width / 2.0;
      const double offset = width % 2 == 0 ? 0.5 : 0.0;
      const double vy = length;
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
          const double sx = x + offset - 20;
          const double sy = y + offset - 18;
          const double t = vy != 0 ? std::clamp(sy * vy / (vy * vy), 0.0, 1.0) : 0.0;
          const double ey = sy - t * vy;
          const bool covered = sx * sx + ey * ey <= radius * radius;
          EXPECT_EQ(canvas.pixel(x, y) == kRed, covered) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A bar whose end lies far off the image (a price beyond the scale gives a
// row near the end of the int range) is drawn where it crosses the image,
// with no overflow on the way: every pixel whose centre lies within half the
// pen's width of the segment, and for a one-pixel pen every pixel from the
// start up to the end.
TEST(CanvasWideLines, LinesReachingFarOffTheImageAreDrawnWhereTheyCrossIt) {
  constexpr int kFar = std::numeric_limits<int>::max();
  struct Case {
    int y0, y1;
  };
  const Case cases[] = {{-kFar - 1, 20}, {20, kFar}, {kFar, -kFar - 1}, {-kFar - 1, -kFar + 5}};
  // A window's image is written straight into; an image of another format
  // (as on a high-density screen) pixel by pixel.
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    for (int width = 1; width <= 4; ++width) {
      for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(width) + " from " + std::to_string(c.y0) + " to " +
                     std::to_string(c.y1) + (format == QImage::Format_RGB32 ? "" : ", pixel by pixel"));
        QImage image(40, 40, format);
        image.fill(Qt::black);
        Canvas canvas(&image, {});
        canvas.pen = Pen{kRed, width, PenStyle::Solid};
        canvas.moveTo(20, c.y0);
        canvas.lineTo(20, c.y1);
        const double radius = width / 2.0;
        const double offset = width % 2 == 0 ? 0.5 : 0.0;
        const double top = std::min(c.y0, c.y1) - offset, bottom = std::max(c.y0, c.y1) - offset;
        for (int y = 0; y < 40; ++y) {
          for (int x = 0; x < 40; ++x) {
            bool covered;
            if (width == 1) {
              covered = x == 20 && (c.y0 < c.y1 ? y >= c.y0 && y < c.y1 : y <= c.y0 && y > c.y1);
            } else {
              const double sx = x + offset - 20;
              const double ey = y < top ? y - top : y > bottom ? y - bottom : 0;
              covered = sx * sx + ey * ey <= radius * radius;
            }
            EXPECT_EQ(canvas.pixel(x, y) == kRed, covered) << x << "," << y;
          }
        }
      }
    }
  }
}

// Lines along a row or a column are written straight into a window's image;
// drawn in either direction, dotted or not, over a clear brush or not, and
// running off the image, they set the pixels that the general line sets on
// an image of another format.
TEST(CanvasAxisLines, SetThePixelsOfTheGeneralLineInEveryDirection) {
  QImage fast(60, 50, QImage::Format_RGB32);
  QImage general(60, 50, QImage::Format_ARGB32);
  QImage rule(60, 50, QImage::Format_ARGB32);
  for (QImage* image : {&fast, &general, &rule}) image->fill(Qt::black);
  Canvas a(&fast, {});
  Canvas b(&general, {});
  Canvas r(&rule, {});
  std::uint32_t seed = 4711;
  const auto next = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  const auto rgb = [](Color c) {
    return qRgb(static_cast<int>((c >> 16) & 0xff), static_cast<int>((c >> 8) & 0xff),
                static_cast<int>(c & 0xff));
  };
  const Color colours[] = {kSilver, kGray, kAqua, kWhite, kLime, kRed};
  for (int i = 0; i < 400; ++i) {
    const Pen pen{colours[next(6)], 1 + next(7), next(2) == 0 ? PenStyle::Dot : PenStyle::Solid};
    const Brush brush{colours[next(6)], next(2) == 0};
    const int x = next(80) - 10;
    const int y = next(70) - 10;
    const int length = next(70) - 35;
    const bool down = next(2) == 0;
    for (Canvas* c : {&a, &b, &r}) {
      if (c == &r && pen.width == 1) continue;
      c->pen = pen;
      c->brush = brush;
      c->moveTo(x, y);
      c->lineTo(down ? x : x + length, down ? y + length : y);
    }
    if (pen.width == 1) {
      // A one-pixel pen by its rule: every pixel from the start up to the
      // end, a dotted one every other pixel from the first, the pixels
      // between in the brush colour unless the brush is clear.
      const int step = length > 0 ? 1 : -1;
      for (int k = 0; k < std::abs(length); ++k) {
        const int px = down ? x : x + k * step;
        const int py = down ? y + k * step : y;
        if (px < 0 || py < 0 || px >= rule.width() || py >= rule.height()) continue;
        if (pen.style != PenStyle::Dot || k % 2 == 0) {
          rule.setPixel(px, py, rgb(pen.color));
        } else if (!brush.clear) {
          rule.setPixel(px, py, rgb(brush.color));
        }
      }
    }
    int differing = 0, unlikeTheRule = 0;
    for (int py = 0; py < fast.height(); ++py) {
      for (int px = 0; px < fast.width(); ++px) {
        if (a.pixel(px, py) != b.pixel(px, py)) ++differing;
        if (a.pixel(px, py) != r.pixel(px, py)) ++unlikeTheRule;
      }
    }
    ASSERT_EQ(differing, 0) << "line " << i << " from " << x << "," << y << " by " << length
                            << (down ? " down" : " across") << ", width " << pen.width;
    ASSERT_EQ(unlikeTheRule, 0) << "line " << i << " from " << x << "," << y << " by " << length
                                << (down ? " down" : " across") << ", width " << pen.width;
  }
}

}  // namespace
}  // namespace plat
