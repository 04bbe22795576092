/*
 * Draws the program's icons from SVG images compiled into Qt resources, rasterizing each into a
 * QIcon with pixmaps at eight sizes and caching the result per id.
 */
#include "AppIcon.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <map>

// Resources of a static library must be registered by hand, outside any namespace.
static void RegisterTelikonResources() {
    Q_INIT_RESOURCE(telikon);
}

namespace telikon::ui {

QIcon IconResource(int id) {
    // A plain function-local map with no locking, hence the GUI-thread rule; an unknown id is
    // cached too, as a null icon.
    static std::map<int, QIcon> cache;
    if (auto it = cache.find(id); it != cache.end()) {
        return it->second;
    }

    // Registration runs once, on the first cache miss.
    static const bool registered = (RegisterTelikonResources(), true);
    (void)registered;

    QIcon icon;
    const QString path = QStringLiteral(":/telikon/icons/%1.svg").arg(id);
    if (QFile::exists(path)) {
        QSvgRenderer renderer(path);
        // Each size is its own pixmap, so QIcon can pick an exact size rather than scale one
        // image.
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
            // The painter is ended before the pixmap is added to the icon.
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    cache.emplace(id, icon);
    return icon;
}

}  // namespace telikon::ui
