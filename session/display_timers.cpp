#include "session/display_timers.h"

#include <utility>

#include "session/session.h"

namespace vk {

namespace {

using Timer = platform::EventLoop::Timer;

// One inversion with the inverting pen, outline and fill alike, so every pixel of the rectangle is
// inverted exactly once and a second inversion gives back the very same bytes. The canvas's pen and
// brush, which scripts set, are left as they were.
void invert(Canvas& c, const PixelRect& r) {
  const Pen pen = c.pen();
  const Brush brush = c.brush();
  c.setPen({0, 1, PenStyle::Solid, RasterOp::Not});
  c.setBrush({0, BrushStyle::Solid});
  c.rectangle(r.left, r.top, r.right, r.bottom);
  c.setPen(pen);
  c.setBrush(brush);
}

PixelImage view(const RasterImage& image) {
  return {image.pixels.data(), image.width, image.height, image.width};
}

bool drawable(const RasterImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

}  // namespace

void startFlash(Session& s, const PixelRect& rect, int repetitions, int intervalMs) {
  FlashState& f = s.displayTimers.flash;
  if (f.inverted) invert(s.render.screen, f.rect);
  f = FlashState{};
  if (repetitions < 1 || intervalMs < 1) {
    s.toolkit.setTimer(Timer::Flash, 0);
    return;
  }
  // Twice the repetitions, kept within an int: a flash that long never ends in practice anyway.
  f = {rect, repetitions > (1 << 29) ? 1 << 30 : repetitions * 2, intervalMs, false};
  s.toolkit.setTimer(Timer::Flash, intervalMs);
}

void onFlashTimer(Session& s) {
  FlashState& f = s.displayTimers.flash;
  if (f.ticksLeft <= 0) {
    s.toolkit.setTimer(Timer::Flash, 0);
    return;
  }
  invert(s.render.screen, f.rect);
  f.inverted = !f.inverted;
  --f.ticksLeft;
  // The interval is applied anew at each tick; the last tick stops the timer.
  s.toolkit.setTimer(Timer::Flash, f.ticksLeft > 0 ? f.intervalMs : 0);
}

void startAnimation(Session& s, int x, int y, int repetitions, int intervalMs, RasterImage first,
                    RasterImage second) {
  stopAnimation(s);
  if (repetitions < 1 || intervalMs < 1 || !drawable(first) || !drawable(second)) return;
  AnimationState& a = s.displayTimers.animation;
  a.x = x;
  a.y = y;
  a.ticksLeft = repetitions;
  a.intervalMs = intervalMs;
  a.next = 0;
  a.images[0] = std::move(first);
  a.images[1] = std::move(second);
  s.toolkit.setTimer(Timer::Animation, intervalMs);
}

void onAnimationTimer(Session& s) {
  AnimationState& a = s.displayTimers.animation;
  if (a.ticksLeft <= 0) return stopAnimation(s);
  s.render.screen.draw(a.x, a.y, view(a.images[a.next]));
  a.next ^= 1;
  if (--a.ticksLeft == 0) stopAnimation(s);
}

void stopAnimation(Session& s) {
  s.displayTimers.animation = AnimationState{};
  s.toolkit.setTimer(Timer::Animation, 0);
}

}  // namespace vk
