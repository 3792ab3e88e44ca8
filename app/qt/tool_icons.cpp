/*
 * Draws the tool pictures with QPainter in a 24 by 24 coordinate space, whatever the pixel ratio.
 * toolIcon() turns away the tools that have a caption, prepares a transparent pixmap and hands a
 * painter to paintTool(). That tries the pan directions first, then a switch over single tools,
 * then the number ranges of the snap markers and the object filters. Pens and brushes set for one
 * picture do not reach the next, as each icon gets its own painter. A number that matches nothing
 * gives a fully transparent icon.
 */
#include "app/qt/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace vk::qt {

namespace {

const QColor kInk(30, 30, 30);
const QColor kBlue(20, 80, 200);
const QColor kRed(190, 30, 30);
const QColor kGreen(20, 130, 40);

// An arrow from (x1, y1) to (x2, y2) with its head at the end.
void arrow(QPainter& p, QPointF a, QPointF b, double head = 4.5) {
  p.drawLine(a, b);
  double ang = std::atan2(b.y() - a.y(), b.x() - a.x());
  QPolygonF h;
  // The head is a triangle: the tip b and two corners, each head units back from it and 0.5
  // radians (about 29 degrees) to either side of the shaft. From (12, 12) to (21, 12) with head
  // 4.5 the corners are about (17.05, 14.16) and (17.05, 9.84).
  h << b << b - QPointF(head * std::cos(ang - 0.5), head * std::sin(ang - 0.5))
    << b - QPointF(head * std::cos(ang + 0.5), head * std::sin(ang + 0.5));
  // The head is filled in the current pen's colour, so callers choose the arrow's colour through
  // the pen. Their brush comes back afterwards.
  p.save();
  p.setBrush(p.pen().color());
  p.drawPolygon(h);
  p.restore();
}

// The lens is centred on (10, 10); marks meant to sit inside it are placed around that point. The
// caller's pen is restored, so those marks are not drawn with the thick one used here.
void magnifier(QPainter& p, double r = 6) {
  p.save();
  p.setPen(QPen(kInk, 2));
  p.drawEllipse(QPointF(10, 10), r, r);
  // 0.7 is close to the cosine of 45 degrees, so the handle starts on the rim: at (14.2, 14.2) for
  // r = 6.
  p.drawLine(QPointF(10 + r * 0.7, 10 + r * 0.7), QPointF(21, 21));
  p.restore();
}

// Takes modes 1 to 12 and leaves its own pen and brush set on the painter.
void snapMarker(QPainter& p, int mode) {
  // Twelve marker shapes, one per snap mode.
  p.setPen(QPen(kBlue, 1.5));
  p.setBrush(Qt::NoBrush);
  QRectF box(7, 7, 10, 10);
  switch (mode) {
    case 1: p.drawRect(box); break;                                             // end point
    case 2: p.drawPolygon(QPolygonF() << QPointF(12, 6) << QPointF(18, 17) << QPointF(6, 17)); break;  // middle
    case 3: p.drawEllipse(box); break;                                          // centre
    case 4: p.drawLine(7, 7, 17, 17); p.drawLine(17, 7, 7, 17); break;          // intersection
    case 5: p.drawPolygon(QPolygonF() << QPointF(12, 6) << QPointF(18, 12) << QPointF(12, 18) << QPointF(6, 12)); break;
    // The small square stands in the corner where the two lines meet, its lower left at (12, 18).
    case 6: p.drawLine(6, 18, 18, 18); p.drawLine(12, 18, 12, 6); p.drawRect(12, 14, 4, 4); break;  // perpendicular
    // The line at y = 9 touches the top of the circle, whose box also starts at 9.
    case 7: p.drawEllipse(QRectF(8, 9, 8, 8)); p.drawLine(4, 9, 20, 9); break;   // tangent
    case 8: p.drawLine(12, 5, 12, 19); p.drawLine(5, 12, 19, 12); break;        // nearest
    case 9: p.drawEllipse(QRectF(10, 10, 4, 4)); p.drawRect(box); break;        // node
    case 10: p.drawLine(6, 18, 18, 6); p.drawLine(6, 18, 18, 18); break;        // quadrant
    case 11: p.drawText(QRectF(4, 4, 16, 16), Qt::AlignCenter, "T"); break;     // text insertion
    // Mode 12 arrives here. The corner order makes the outline cross itself, giving an hourglass
    // instead of a square.
    default: p.drawPolygon(QPolygonF() << QPointF(6, 6) << QPointF(18, 6) << QPointF(6, 18) << QPointF(18, 18)); break;
  }
}

// The pan tools' compass directions, as (dx, dy).
bool panDirection(int tool, int& dx, int& dy) {
  // Y grows downwards, so dy = -1 points up. In rows of five these tools surround tool 19, which
  // is missing here because it has no single direction. For other tools dx and dy stay untouched.
  switch (tool) {
    case 13: dx = -1; dy = -1; return true;
    case 14: dx = 0; dy = -1; return true;
    case 15: dx = 1; dy = -1; return true;
    case 18: dx = -1; dy = 0; return true;
    case 20: dx = 1; dy = 0; return true;
    case 23: dx = -1; dy = 1; return true;
    case 24: dx = 0; dy = 1; return true;
    case 25: dx = 1; dy = 1; return true;
    default: return false;
  }
}

void paintTool(QPainter& p, int tool) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(Qt::NoBrush);
  int dx = 0, dy = 0;
  if (panDirection(tool, dx, dy)) {
    p.setPen(QPen(kBlue, 2));
    // The arrow runs through the centre (12, 12): tool 14 (0, -1) goes from (12, 19) up to (12,
    // 4), tool 13 (-1, -1) from (19, 19) to (4, 4).
    arrow(p, QPointF(12 - 7 * dx, 12 - 7 * dy), QPointF(12 + 8 * dx, 12 + 8 * dy), 6);
    return;
  }
  switch (tool) {
    case 11:  // zoom window
      magnifier(p);
      p.setPen(QPen(kRed, 1, Qt::DashLine));
      // The corners lie about 5.7 from the lens centre, just inside its radius of 6.
      p.drawRect(QRectF(6, 6, 8, 8));
      return;
    case 12:  // zoom out
      magnifier(p);
      p.drawLine(QPointF(7, 10), QPointF(13, 10));
      return;
    case 17:  // zoom in
      magnifier(p);
      p.drawLine(QPointF(7, 10), QPointF(13, 10));
      p.drawLine(QPointF(10, 7), QPointF(10, 13));
      return;
    case 16: {  // redraw
      p.setPen(QPen(kGreen, 2));
      // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. This
      // one starts at the top and covers 270 degrees, leaving the upper right quarter open for the
      // arrowhead.
      p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
      arrow(p, QPointF(12, 5), QPointF(15, 5), 5);
      return;
    }
    case 19:  // pan by two points
      p.setPen(QPen(kBlue, 1.5));
      arrow(p, QPointF(12, 12), QPointF(12, 3));
      arrow(p, QPointF(12, 12), QPointF(12, 21));
      arrow(p, QPointF(12, 12), QPointF(3, 12));
      arrow(p, QPointF(12, 12), QPointF(21, 12));
      return;
    case 21: {  // previous view
      p.setPen(QPen(kBlue, 2));
      QPainterPath path(QPointF(18, 18));
      path.cubicTo(QPointF(20, 6), QPointF(10, 4), QPointF(6, 10));
      p.drawPath(path);
      // The shaft is hardly longer than the head, so this is in effect a bare arrowhead at the
      // curve's end.
      arrow(p, QPointF(8, 7), QPointF(5, 12), 5);
      return;
    }
    case 22:  // magnifier
      magnifier(p, 7);
      p.setPen(QPen(kRed, 1));
      // The text box is centred on (10, 10) like the lens.
      p.drawText(QRectF(4, 4, 12, 12), Qt::AlignCenter, "x");
      return;
    case 26:  // zoom extents
      p.drawRect(QRectF(7, 7, 10, 10));
      p.setPen(QPen(kBlue, 1.5));
      arrow(p, QPointF(7, 7), QPointF(2, 2), 4);
      arrow(p, QPointF(17, 17), QPointF(22, 22), 4);
      return;
    case 27:  // grid
      // The round cap makes drawPoint() leave round dots; the loops put nine of them at 5, 12 and
      // 19 each way.
      p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
      for (int x = 5; x <= 19; x += 7)
        for (int y = 5; y <= 19; y += 7) p.drawPoint(x, y);
      return;
    case 28:  // ortho
      p.setPen(QPen(kInk, 2));
      p.drawLine(6, 4, 6, 19);
      p.drawLine(6, 19, 21, 19);
      return;
    case 29:  // angle snap
      p.setPen(QPen(kInk, 2));
      p.drawLine(4, 19, 21, 19);
      p.drawLine(4, 19, 17, 6);
      p.setPen(QPen(kRed, 1));
      // The arc's box is centred on the angle's corner (4, 19), which is why it begins at a
      // negative x. The 45 degrees match the slanted line, which goes 13 across and 13 up.
      p.drawArc(QRectF(-4, 11, 16, 16), 0, 45 * 16);
      return;
    case 30:  // step snap
      p.setPen(QPen(kInk, 1.5));
      p.drawPolyline(QPolygonF() << QPointF(4, 20) << QPointF(4, 15) << QPointF(10, 15) << QPointF(10, 10)
                                 << QPointF(15, 10) << QPointF(15, 5) << QPointF(20, 5));
      return;
    case 41:  // snap on Enter
      p.setPen(QPen(kRed, 1.5));
      p.drawEllipse(QRectF(6, 6, 12, 12));
      p.drawLine(12, 2, 12, 22);
      p.drawLine(2, 12, 22, 12);
      return;
    case 54:  // projection
      p.drawPolygon(QPolygonF() << QPointF(5, 8) << QPointF(12, 4) << QPointF(19, 8) << QPointF(12, 12));
      p.drawLine(QPointF(5, 8), QPointF(5, 16));
      p.drawLine(QPointF(19, 8), QPointF(19, 16));
      p.drawLine(QPointF(12, 12), QPointF(12, 20));
      p.drawLine(QPointF(5, 16), QPointF(12, 20));
      p.drawLine(QPointF(19, 16), QPointF(12, 20));
      return;
    case 55: {  // system-variable editor
      QFont f = p.font();
      // A size in pixels, unlike one in points, does not vary with the screen's DPI, so the
      // letters keep fitting the frame.
      f.setPixelSize(10);
      f.setBold(true);
      p.setFont(f);
      p.drawRect(QRectF(3, 6, 18, 12));
      p.drawText(QRectF(3, 6, 18, 12), Qt::AlignCenter, "sv");
      return;
    }
    case 56:  // lines
      p.setPen(QPen(kInk, 1.5));
      p.drawLine(4, 19, 19, 5);
      p.setPen(QPen(kRed, 1));
      // Each square is centred on an end of the line, (4, 19) and (19, 5).
      p.drawRect(2, 17, 4, 4);
      p.drawRect(17, 3, 4, 4);
      return;
    case 57:  // circles
      p.drawEllipse(QRectF(4, 4, 16, 16));
      p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawPoint(12, 12);
      return;
    case 58: {  // rotate
      p.drawRect(QRectF(8, 10, 8, 8));
      p.setPen(QPen(kBlue, 1.5));
      // From 30 to 150 degrees over the top; the arrow carries on downwards from the left end.
      p.drawArc(QRectF(3, 3, 18, 18), 30 * 16, 120 * 16);
      arrow(p, QPointF(6, 8), QPointF(4, 11), 4);
      return;
    }
    case 59:  // stretch
      p.drawRect(QRectF(3, 7, 9, 10));
      p.setPen(QPen(kBlue, 1.5));
      arrow(p, QPointF(12, 12), QPointF(22, 12), 4);
      return;
    case 60:  // scale
      // Both rectangles share the lower left corner (3, 19), the fixed point from which the shape
      // appears to grow.
      p.drawRect(QRectF(3, 11, 8, 8));
      p.drawRect(QRectF(3, 3, 18, 16));
      p.setPen(QPen(kBlue, 1.5));
      arrow(p, QPointF(11, 11), QPointF(18, 6), 4);
      return;
    case 61:  // move
      p.setPen(QPen(kBlue, 1.5));
      arrow(p, QPointF(4, 19), QPointF(19, 5), 5);
      p.setPen(QPen(kInk, 1));
      p.drawRect(QRectF(2, 15, 6, 6));
      return;
    case 62:  // copy
      p.drawRect(QRectF(3, 3, 11, 11));
      // The fill lets the second square cover the first where they overlap, so it has to be drawn
      // last.
      p.setBrush(QColor(220, 230, 250));
      p.drawRect(QRectF(9, 9, 11, 11));
      return;
    case 63:  // erase
      p.setPen(QPen(kRed, 2.5));
      p.drawLine(5, 5, 19, 19);
      p.drawLine(19, 5, 5, 19);
      return;
    case 64:  // erase the newest
      p.setPen(QPen(kRed, 2));
      p.drawLine(4, 4, 14, 14);
      p.drawLine(14, 4, 4, 14);
      p.setPen(QPen(kInk, 1.5));
      arrow(p, QPointF(20, 21), QPointF(14, 15), 4);
      return;
    case 65: {  // undo
      p.setPen(QPen(kInk, 2));
      QPainterPath path(QPointF(19, 19));
      path.cubicTo(QPointF(20, 8), QPointF(12, 6), QPointF(6, 9));
      p.drawPath(path);
      arrow(p, QPointF(9, 7), QPointF(4, 10), 5);
      return;
    }
    case 66:  // undo a selection step
      p.setPen(QPen(kInk, 1, Qt::DashLine));
      p.drawRect(QRectF(8, 8, 13, 11));
      // Back to a solid pen, since arrow() would draw its shaft and head dashed too.
      p.setPen(QPen(kInk, 2));
      arrow(p, QPointF(12, 5), QPointF(3, 5), 5);
      return;
    case 67:  // window
      p.setPen(QPen(kBlue, 1.5));
      p.drawRect(QRectF(4, 5, 16, 14));
      return;
    case 68:  // crossing
      // Same rectangle as tool 67; the green dashes alone tell the two apart.
      p.setPen(QPen(kGreen, 1.5, Qt::DashLine));
      p.drawRect(QRectF(4, 5, 16, 14));
      return;
    case 69:  // fence
      p.setPen(QPen(kBlue, 1.5));
      p.drawPolyline(QPolygonF() << QPointF(3, 18) << QPointF(9, 6) << QPointF(15, 17) << QPointF(21, 5));
      return;
    case 70:  // pick
      // Filled, because the pixmap is transparent and the panel would otherwise show through the
      // pointer.
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF() << QPointF(6, 3) << QPointF(6, 19) << QPointF(10, 15) << QPointF(13, 21)
                                << QPointF(15, 20) << QPointF(12, 14) << QPointF(18, 14));
      return;
    case 77:  // the selection's operation
      p.setPen(QPen(kGreen, 2.5));
      p.drawPolyline(QPolygonF() << QPointF(4, 12) << QPointF(10, 18) << QPointF(20, 5));
      return;
    case 78:  // add to the selection
    case 79:  // remove from it
      p.setPen(QPen(kInk, 1, Qt::DashLine));
      p.drawRect(QRectF(3, 3, 18, 18));
      // Both tools draw the horizontal bar; the vertical one turns it into a plus for tool 78.
      p.setPen(QPen(tool == 78 ? kGreen : kRed, 2.5));
      p.drawLine(7, 12, 17, 12);
      if (tool == 78) p.drawLine(12, 7, 12, 17);
      return;
    case 80:  // new drawing
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF() << QPointF(5, 2) << QPointF(15, 2) << QPointF(20, 7) << QPointF(20, 22)
                                << QPointF(5, 22));
      // The folded corner, drawn over the edge the page outline cuts from (15, 2) to (20, 7).
      p.drawPolyline(QPolygonF() << QPointF(15, 2) << QPointF(15, 7) << QPointF(20, 7));
      return;
    default:
      break;
  }
  // Tool 42 becomes mode 1 and tool 53 mode 12.
  if (tool >= 42 && tool <= 53) {
    snapMarker(p, tool - 41);
    return;
  }
  if (tool >= 71 && tool <= 76) {  // the object filters 0..5: a funnel with its number
    p.setPen(QPen(kInk, 1.2));
    p.drawPolygon(QPolygonF() << QPointF(3, 4) << QPointF(15, 4) << QPointF(11, 11) << QPointF(11, 19)
                              << QPointF(7, 17) << QPointF(7, 11));
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBlue);
    p.drawText(QRectF(13, 11, 10, 12), Qt::AlignCenter, QString::number(tool - 71));
  }
}

}  // namespace

// Tool 31 gives "A" and tool 40 "J". toolIcon() relies on the empty result to know that a picture
// is wanted.
QString toolCaption(int tool) {
  if (tool >= 1 && tool <= 10) return QString::number(tool);
  if (tool >= 31 && tool <= 40) return QString(QChar('A' + (tool - 31)));
  return {};
}

// A captioned tool gets a null icon. A ratio of zero or less is taken as 1.
QIcon toolIcon(int tool, double devicePixelRatio) {
  if (!toolCaption(tool).isEmpty()) return {};
  double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Real pixels, rounded: a ratio of 1.25 gives 30, 1.1 gives 26.
  QPixmap pm(static_cast<int>(std::lround(kToolSize * dpr)), static_cast<int>(std::lround(kToolSize * dpr)));
  // Set before the painter opens, so that the drawing code can keep to 24 units.
  pm.setDevicePixelRatio(dpr);
  // A new pixmap's content is undefined until it is filled.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paintTool(p, tool);
  // Painting has to be finished before the pixmap is copied into the icon.
  p.end();
  return QIcon(pm);
}

}  // namespace vk::qt
