#pragma once
// Something that shows video frames (the Player, the hover preview): the newest frame as an image
// over the engine's own pixels, and the sizes its frames are shown at, from which the render size
// follows. VideoFrameItem draws a FrameSource; several may draw one at once (the page, the mini
// player, the picture-in-picture window).
//
// Thread safety: UI thread; frame_image() also from the scene graph's sync step (the UI thread is
// blocked then).

#include "player/mpv/Engine.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>

#include <memory>

namespace kelvarin::ui {

// The frame as a QImage::Format_RGB32 image over its own buffer (the engine's pixels are blue,
// green, red and an opaque alpha, which is that layout): nothing is copied. The image keeps the
// frame alive. A null image for no frame.
QImage frame_image(std::shared_ptr<const player::VideoFrame> frame);

class FrameSource : public QObject {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  using QObject::QObject;

  virtual QImage frame_image() const = 0;
  // Changes whenever frame_image() shows a new frame; 0 while there is none.
  virtual quint64 frame_id() const = 0;
  // How large `view` (an item that draws this source) shows the picture, in logical pixels, and its
  // device pixel ratio; a width or height of 0 while it shows none (hidden, or gone).
  virtual void set_display_size(const void* view, double width, double height, double device_pixel_ratio) = 0;
  // The black `view` lays over the picture, as an alpha (0: none; 0 too while it shows none). A
  // source that can renders its frames with that black laid over while every view that shows it
  // asks for the same; frame_shade() is the alpha the current frame has. This one cannot.
  virtual void set_display_shade(const void* view, uint8_t alpha) {
    (void)view;
    (void)alpha;
  }
  virtual uint8_t frame_shade() const { return 0; }
  // The pictures `view` has laid over the picture after its black (none: nullptr), in the frames'
  // pixels: likewise rendered into the frames while every view that shows it asks for the same;
  // frame_overlay() is the id of the one the current frame has (0: none). This one cannot.
  virtual void set_display_overlay(const void* view, std::shared_ptr<const player::FrameOverlay> overlay) {
    (void)view;
    (void)overlay;
  }
  virtual uint64_t frame_overlay() const { return 0; }
  // The overlay changed in place (a progress line's played part): a picture that is not being
  // rendered anew is rendered again.
  virtual void overlay_moved() {}

 Q_SIGNALS:
  void frameChanged();
};

}  // namespace kelvarin::ui
