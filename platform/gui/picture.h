// A picture painted off any window, for the commands that save charts as
// images: the image of a client area, at the screen's pixel density, as a
// window's own image would be, with its canvas. Needs the toolkit's
// application object (either kind, application.h); from its thread only.
#pragma once

#include <memory>

#include "platform/gui/canvas.h"
#include "platform/gui/types.h"

namespace plat {

class Picture {
 public:
  // A picture of width x height client pixels, blank in `color`, its canvas
  // in the state of a new window's canvas.
  Picture(int width, int height, Color color);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  Canvas& canvas() { return *canvas_; }

  // Blank again in `color`, the canvas's pen, brush, font and position as
  // a new canvas has them: the next painting starts as on a new picture,
  // with the texts the canvas has already drawn kept ready.
  void blank(Color color);

 private:
  std::unique_ptr<QImage> image_;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace plat
