// The pictures of the right panel's 80 fixed tools, drawn at start-up (24 x 24, at the screen's device
// pixel ratio). Stored views 1 to 10 and presets A to J are captions, not pictures.
#pragma once
#include <QIcon>
#include <QString>

namespace vk::qt {

constexpr int kToolColumns = 5;  // the compass of the pan tools 13..25 needs rows of five
constexpr int kToolSize = 24;

QIcon toolIcon(int tool, double devicePixelRatio);
// "1".."10" and "A".."J"; empty for pictured tools.
QString toolCaption(int tool);

}  // namespace vk::qt
