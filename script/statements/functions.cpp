// The numeric built-in functions: X = name arguments...; the function's own arguments are arguments 3
// onward. A result that is not finite is reported by the assignment as "Math error", so the functions
// signal a domain error by returning NaN and leave the target untouched.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "session/drawing_ops.h"
#include "session/request.h"
#include "drawing/entity.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "drawing/edit.h"
#include "script/statements/byte_images.h"
#include "script/statements/statements.h"
#include "support/datetime.h"
#include "support/geometry.h"
#include "support/jtsk.h"

namespace vk {

namespace {

constexpr double kMathError = std::numeric_limits<double>::quiet_NaN();

// X = sv n [Y m ...]: further pairs read system variable m into Y.
double fnSv(Session& s, Args& a) { return s.sv.get(a.integer(3)); }

double fnPi(Session&, Args&) { return kPi; }

// --- Clock, keys, program state -------------------------------------------------------------------

double fnGtc(Session& s, Args&) { return static_cast<double>(s.system.millisecondsSinceStart()); }

double fnDay(Session& s, Args&) {
  return dateTimeFromUnixMs(s.system.unixTimeMs(), s.system.utcOffsetSeconds());
}

bool keyWaitInterrupted(const Session& s) {
  return s.shell.ended || (s.run.stopRequest && (s.sv.on(Sw::BreakAllowed) || s.sv.on(Sw::StepMode)));
}

// kbd reads the last key pressed in the main window and clears it; with key codes it waits, processing
// events, until the last key is one of them (or the user stops the run).
double fnKbd(Session& s, Args& a) {
  if (a.word(3) == "status") return s.toolkit.keyState(a.integer(4));
  int& last = s.requests.lastKey;
  if (!a.has(3)) {
    s.toolkit.processEvents();
    return std::exchange(last, 0);
  }
  auto wanted = [&] {
    for (int k = 3; k <= a.count(); ++k) {
      if (last != 0 && last == a.integer(k)) return true;
    }
    return false;
  };
  while (!wanted()) {
    if (keyWaitInterrupted(s)) return 0;
    s.toolkit.waitForEvents(10);
  }
  return std::exchange(last, 0);
}

double fnRet(Session& s, Args&) { return static_cast<double>(s.run.stack.size()); }

double fnFptp(Session& s, Args&) { return requestLevel(s); }

// X = getd mode options prompt...: a typed number, or with mode 1 or more a picked point's distance from
// the point before it; 0 when cancelled.
double fnGetd(Session& s, Args& a) {
  const RequestOptions options{a.integer(4), true, kButtonNone};
  const RequestRecord r = waitForRequest(s, startRequest(s, kRequestDistance, 1, options, {a.joined(5)}));
  if (r.cancelled) return 0;
  const RequestInput& in = r.inputs[0];
  if (in.typed) return in.number;
  if (a.num(3) < 1) return 0;
  const Point2 p = s.requests.previous;
  return std::hypot(in.point.x - p.x, in.point.y - p.y);
}

double distanceToSegment(Point2 p, Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The reference line of a picked entity near p: the segment of a line or polyline, or the direction of a
// text or an insert from its insertion point.
bool referenceLineAt(Session& s, Point2 p, SnapReference& out) {
  const double reach = std::max(1, s.sv.i(Int::SnapAperture)) * s.render.context.view.scale;
  for (EntityId e = s.drawing.head; e != kNoEntity; e = s.drawing.next(e)) {
    if (s.drawing.isErased(e)) continue;
    const std::span<const uint8_t> bytes = s.drawing.bytes(e);
    const ConstEntityView v(bytes);
    if (layerInvisible(layerWord(s.sv, v.layer()))) continue;
    if (v.is(EntityClass::Polyline)) {
      const ConstPolylineView pl(bytes);
      for (int i = 0; i + 1 < pl.vertexCount(); ++i) {
        const Vertex3 va = pl.vertex(i), vb = pl.vertex(i + 1);
        const Point2 a{va.x, va.y}, b{vb.x, vb.y};
        if (distanceToSegment(p, a, b) <= reach) {
          out = {SnapReference::Kind::Line, a, b, {}, 0};
          return true;
        }
      }
    } else if (v.is(EntityClass::Text) || v.is(EntityClass::Insert)) {
      Point2 at;
      double angle = 0;
      if (v.is(EntityClass::Text)) {
        const ConstTextView t(bytes);
        at = t.alignmentPoint();
        angle = t.angle();
      } else {
        const ConstInsertView in(bytes);
        at = in.insertionPoint();
        angle = in.rotation();
      }
      if (std::hypot(at.x - p.x, at.y - p.y) <= reach) {
        out = {SnapReference::Kind::Line, at, {at.x + std::cos(angle), at.y + std::sin(angle)}, {}, 0};
        return true;
      }
    }
  }
  return false;
}

// X = getl kind prompt...: 1 when the picked point lies on a line, a polyline segment, a text or an insert,
// whose line becomes the reference line; else 0.
double fnGetl(Session& s, Args& a) {
  const RequestOptions options{a.integer(3), false, kButtonNone};
  const RequestRecord r = waitForRequest(s, startRequest(s, kRequestLinePick, 1, options, {a.joined(4)}));
  if (r.cancelled) return 0;
  SnapReference ref;
  if (!referenceLineAt(s, r.inputs[0].point, ref)) return 0;
  s.selection.reference = ref;
  return 1;
}

// rnd n: an integer 0 .. n-1 (0 for n <= 0); rnd: a real in [0, 1) from the top 53 bits of one draw.
double fnRnd(Session& s, Args& a) {
  if (!a.has(3)) return static_cast<double>(s.random() >> 11) * 0x1.0p-53;
  const int32_t n = a.integer(3);
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int32_t>(0, n - 1)(s.random);
}

// --- Arithmetic -----------------------------------------------------------------------------------

double fnNot(Session&, Args& a) { return ~a.integer(3); }
double fnInt(Session&, Args& a) { return std::trunc(a.num(3)); }
double fnAbs(Session&, Args& a) { return std::fabs(a.num(3)); }

double extreme(const Args& a, bool largest) {
  if (!a.has(3)) return 0;
  double v = a.num(3);
  for (int k = 4; k <= a.count(); ++k) v = largest ? std::max(v, a.num(k)) : std::min(v, a.num(k));
  return v;
}
double fnMin(Session&, Args& a) { return extreme(a, false); }
double fnMax(Session&, Args& a) { return extreme(a, true); }

double fnSqrt(Session&, Args& a) { return a.num(3) < 0 ? kMathError : std::sqrt(a.num(3)); }
double fnLn(Session&, Args& a) { return a.num(3) <= 0 ? kMathError : std::log(a.num(3)); }
double fnExp(Session&, Args& a) { return std::exp(a.num(3)); }
double fnPwr(Session&, Args& a) { return std::pow(a.num(3), a.num(4)); }

// --- Angles and geometry --------------------------------------------------------------------------

constexpr double kDegreesPerRadian = 180.0 / kPi;

double fnDgr(Session&, Args& a) { return reduceAngle(a.num(3)) * kDegreesPerRadian; }
double fnRad(Session&, Args& a) { return reduceAngle(a.num(3) * kPi / 180.0); }
double fnCos(Session&, Args& a) { return std::cos(reduceAngle(a.num(3))); }
double fnSin(Session&, Args& a) { return std::sin(reduceAngle(a.num(3))); }
double fnTan(Session&, Args& a) { return std::tan(reduceAngle(a.num(3))); }
double fnCtn(Session&, Args& a) { return 1.0 / std::tan(a.num(3)); }
double fnAcs(Session&, Args& a) { return std::acos(a.num(3)); }
double fnAsn(Session&, Args& a) { return std::asin(a.num(3)); }
double fnAtn(Session&, Args& a) { return std::atan(a.num(3)); }

Point2 pointAt(const Args& a, int k) { return {a.num(k), a.num(k + 1)}; }

void storePoint(Args& a, int k, Point2 p) {
  a.setNum(k, p.x);
  a.setNum(k + 1, p.y);
}

double fnDist(Session&, Args& a) {
  return std::hypot(a.num(5) - a.num(3), a.num(6) - a.num(4));
}

double fnAngle(Session&, Args& a) { return vectorAngle(a.num(5) - a.num(3), a.num(6) - a.num(4)); }

// The argument count chooses the form: 12 two circles, 13 two lines, 14 or more a line and a circle.
// Outputs receive only the points found.
double fnIsec(Session&, Args& a) {
  Point2 p1, p2;
  int found = 0;
  if (a.count() == 12) {
    found = circleIntersection(pointAt(a, 7), a.num(9), pointAt(a, 10), a.num(12), p1, p2);
  } else if (a.count() == 13) {
    found = lineIntersection(pointAt(a, 5), pointAt(a, 7), pointAt(a, 9), pointAt(a, 11), a.integer(13), p1) ? 1 : 0;
  } else if (a.count() >= 14) {
    found = lineCircleIntersection(pointAt(a, 7), pointAt(a, 9), pointAt(a, 11), a.num(13), a.integer(14), p1, p2);
  }
  if (found >= 1) storePoint(a, 3, p1);
  if (found >= 2) storePoint(a, 5, p2);
  return found;
}

// conv lat lon h jtsk y x ymin xmin ymax xmax: the box only counts when both maxima are positive.
double fnConv(Session&, Args& a) {
  if (a.word(6) != "jtsk") return 0;
  double y = 0, x = 0;
  if (!wgs84ToJtsk(a.num(3), a.num(4), a.num(5), y, x)) return 0;
  a.setNum(7, y);
  a.setNum(8, x);
  const double ymin = a.num(9), xmin = a.num(10), ymax = a.num(11), xmax = a.num(12);
  const bool boxed = ymax > 0 && xmax > 0;
  return boxed && (y < ymin || y > ymax || x < xmin || x > xmax) ? 0 : 1;
}

// --- Texts ----------------------------------------------------------------------------------------

double fnLen(Session&, Args& a) { return static_cast<double>(a.joined(3).size()); }

double fnAsc(Session&, Args& a) {
  const std::string t = a.joined(4);
  const int32_t i = a.integer(3);
  if (i < 1 || static_cast<size_t>(i) > t.size()) return 0;
  return static_cast<uint8_t>(t[static_cast<size_t>(i) - 1]);
}

double fnPos(Session&, Args& a) {
  const std::string sub = a.text(3);
  if (sub.empty()) return 0;
  const size_t p = a.joined(4).find(sub);
  return p == std::string::npos ? 0 : static_cast<double>(p + 1);
}

// Conversion status (system variable 89): 1 unless the image could be read.
double fnBin(Session& s, Args& a) {
  double v = 0;
  const bool ok = unpackByteImage(byteImageOf(a.word(3), a.integer(3)), a.joined(4), v);
  s.sv.setI(Int::ConversionStatus, ok ? 0 : 1);
  return ok ? v : 0;
}

// --- Windows and programs -------------------------------------------------------------------------

double fnRegwmsg(Session& s, Args& a) { return s.system.registerWindowMessage(a.joined(3)); }

// X = handle [class] [title]: this window's own handle. Only instances of this program have handles
// here, and they are not found by class or title, so a search finds none.
double fnHandle(Session& s, Args& a) { return a.count() > 2 ? 0 : s.system.windowHandle(); }

uint32_t word32(const Args& a, int k) { return static_cast<uint32_t>(a.integer(k)); }

// X = sendmsg h m w l: the receiver's answer; 0 when it cannot be reached or the arguments are not four.
double fnSendmsg(Session& s, Args& a) {
  if (a.count() != 6) return 0;
  const platform::WindowMessage m{s.system.windowHandle(), word32(a, 4), word32(a, 5), word32(a, 6)};
  uint32_t answer = 0;
  s.system.sendWindowMessage(word32(a, 3), m, answer);
  return answer;
}
// The panels are shown as they are before the other program takes the screen.
double fnExec(Session& s, Args& a) {
  s.toolkit.slotsChanged();
  return s.system.startProgram(a.joined(3));
}

// --- The four-point mapping ------------------------------------------------------------------------


// X = trfr: the four-point mapping applied to the selection, 1 when the mapping could be set up.
double fnTrfr(Session& s, Args& a) {
  if (a.count() > 2) return 0;
  return moveSelectionByReferencePoints(s) ? 1 : 0;
}

constexpr NumericFunctionEntry kNumericFunctions[] = {
    {"abs", fnAbs},
    {"acs", fnAcs},
    {"angle", fnAngle},
    {"asc", fnAsc},
    {"asn", fnAsn},
    {"atn", fnAtn},
    {"bin", fnBin},
    {"conv", fnConv},
    {"cos", fnCos},
    {"ctn", fnCtn},
    {"day", fnDay},
    {"dgr", fnDgr},
    {"dist", fnDist},
    {"exec", fnExec},
    {"exp", fnExp},
    {"fptp", fnFptp},
    {"getd", fnGetd},
    {"getl", fnGetl},
    {"gtc", fnGtc},
    {"handle", fnHandle},
    {"int", fnInt},
    {"isec", fnIsec},
    {"kbd", fnKbd},
    {"len", fnLen},
    {"ln", fnLn},
    {"max", fnMax},
    {"min", fnMin},
    {"not", fnNot},
    {"pi", fnPi},
    {"pos", fnPos},
    {"pwr", fnPwr},
    {"rad", fnRad},
    {"regwmsg", fnRegwmsg},
    {"ret", fnRet},
    {"rnd", fnRnd},
    {"sendmsg", fnSendmsg},
    {"sin", fnSin},
    {"sqrt", fnSqrt},
    {"sv", fnSv},
    {"tan", fnTan},
    {"trfr", fnTrfr},
};

}  // namespace

std::span<const NumericFunctionEntry> numericFunctions() { return kNumericFunctions; }

}  // namespace vk
