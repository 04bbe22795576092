/*
 * Places each tile's widgets in a grid that fills the area the template's tiles took, and hides
 * the tiles past a given count. The constructor records every widget's template rectangle once,
 * and derives the bounding area and the spacing between tiles from them. LayOut then moves and
 * resizes the widgets from those stored rectangles, so repeated calls with different counts never
 * accumulate drift. FitLargestFont is a separate helper that picks a label's font size.
 */
#include "StationTileGrid.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace telikon {

// Needs at least five tiles, each with at least one widget: tile 1 lies right of tile 0 and tile 4
// below it, which holds for the template's four-column grid.
StationTileGrid::StationTileGrid(std::vector<std::vector<QWidget*>> tiles)
    : tiles_(std::move(tiles)) {
    for (const std::vector<QWidget*>& tile : tiles_) {
        std::vector<QRect>& rects = placed_.emplace_back();
        for (const QWidget* widget : tile) {
            rects.push_back(widget->geometry());
        }
        // Only each tile's frame counts toward the area; uniting with the initially null area_
        // yields the first frame itself.
        area_ = area_.united(rects.front());
    }
    // The template's spacing between the first tile and its right and lower neighbours.
    const QRect first = placed_[0][0];
    gap_ =
        QSize(placed_[1][0].left() - first.right() - 1, placed_[4][0].top() - first.bottom() - 1);
}

void StationTileGrid::LayOut(std::size_t count) {
    // Two by two for up to four tiles, then rows of four.
    const int columns = count <= 1 ? 1 : count <= 4 ? 2 : 4;
    const int rows = std::max(1, static_cast<int>((count + columns - 1) / columns));
    // The gaps between columns are taken out first, so all tiles share the rest evenly.
    const int width = (area_.width() - (columns - 1) * gap_.width()) / columns;
    const int height = (area_.height() - (rows - 1) * gap_.height()) / rows;
    for (std::size_t n = 0; n < tiles_.size(); ++n) {
        const bool shown = n < count;
        const std::vector<QRect>& placed = placed_[n];
        const QRect frame = placed.front();
        // Tile n goes to column n % columns and row n / columns; with 4 columns, tile 5 lands in
        // column 1 of row 1.
        const QPoint origin(area_.left() + static_cast<int>(n) % columns * (width + gap_.width()),
                            area_.top() + static_cast<int>(n) / columns * (height + gap_.height()));
        for (std::size_t i = 0; i < tiles_[n].size(); ++i) {
            QWidget* widget = tiles_[n][i];
            if (shown) {
                const QRect rect = placed[i];
                const bool last = i + 1 == tiles_[n].size();
                // Each widget keeps its template offset from the frame's corner and widens by as
                // much as the frame did; only the frame (i == 0) and the last widget take the
                // extra height.
                widget->setGeometry(
                    origin.x() + rect.left() - frame.left(), origin.y() + rect.top() - frame.top(),
                    rect.width() + width - frame.width(),
                    last || i == 0 ? rect.height() + height - frame.height() : rect.height());
            }
            // Hidden tiles keep their last geometry.
            widget->setVisible(shown);
        }
    }
}

void FitLargestFont(QLabel* label, const QFont& base, const std::vector<double>& scales) {
    QFont font = base;
    font.setBold(true);
    // Scales are tried in order and the first that fits wins; when none fits, the font of the last
    // scale tried stays. With no scales, the label gets `base` in bold.
    for (const double scale : scales) {
        font.setPointSizeF(base.pointSizeF() * scale);
        // A very tall box lets the text wrap at the label's width without its height limiting the
        // measurement.
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, label->width(), 1 << 20),
                                                             Qt::TextWordWrap, label->text());
        if (needed.height() <= label->height() && needed.width() <= label->width()) {
            break;
        }
    }
    label->setFont(font);
}

}  // namespace telikon
