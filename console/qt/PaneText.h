#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace telikon {

// The log keeps UTF-8 with the "\r\n" the commands wrote; the pane shows lines ended by "\n".
inline QString ToDisplay(std::string_view text) {
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return display;
}

inline std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace telikon
