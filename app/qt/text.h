// Texts cross into Qt here: the system's texts are Windows-1250, Qt's are Unicode.
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "support/text.h"

namespace vk::qt {

inline QString fromCp1250(std::string_view text) { return QString::fromStdString(toUtf8(text)); }
inline std::string toCp1250(const QString& text) { return fromUtf8(text.toStdString()); }

// CR LF (or a CR alone) as Qt's line break.
inline QString fromCp1250Lines(std::string_view text) {
  QString s = fromCp1250(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace vk::qt
