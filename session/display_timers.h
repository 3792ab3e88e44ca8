// The drawing area's two display timers besides the blink timer: the rectangle flash, which inverts a
// rectangle on each tick and so shows it and restores it in turn, and the two-image animation, which
// draws one of two images at a place on each tick. Their state lives in the session; the event loop
// delivers the ticks (EventLoop::Timer::Flash and Animation).
#pragma once
#include "formats/raster_image.h"
#include "render/canvas.h"

namespace vk {

struct Session;

struct FlashState {
  PixelRect rect;
  int ticksLeft = 0;  // inversions still to come; even when the rectangle shows as it was
  int intervalMs = 0;
  bool inverted = false;  // the rectangle is inverted now
};

struct AnimationState {
  int x = 0, y = 0;
  int ticksLeft = 0;
  int intervalMs = 0;
  int next = 0;  // the image the next tick draws, 0 or 1
  RasterImage images[2];
};

struct DisplayTimers {
  FlashState flash;
  AnimationState animation;
};

// Flashes the rectangle (corners as the canvas's rectangle takes them) the given number of times, each
// flash an inversion and its restoring tick, one tick every intervalMs. A flash in progress ends first,
// its rectangle restored; repetitions or an interval below 1 only end it.
void startFlash(Session& s, const PixelRect& rect, int repetitions, int intervalMs);
void onFlashTimer(Session& s);

// Draws the two images in turn at (x, y), one every intervalMs, repetitions times in all. An animation
// in progress is stopped first; repetitions or an interval below 1, or an empty image, only stop it.
void startAnimation(Session& s, int x, int y, int repetitions, int intervalMs, RasterImage first,
                    RasterImage second);
void onAnimationTimer(Session& s);
// Stops the animation and releases its images.
void stopAnimation(Session& s);

}  // namespace vk
