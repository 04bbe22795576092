#pragma once

#include <QFont>
#include <QRect>
#include <cstddef>
#include <vector>

class QLabel;
class QWidget;

namespace telikon {

// Lays out the station window's tiles in the area the template's grid of four by four takes:
// that grid for 13 to 16 ports, fewer and larger tiles for fewer ports, so that a small bench
// reads from further away. A tile's widgets widen with it; its last widget (the verdict) takes
// the height it gains.
class StationTileGrid {
  public:
    // Each tile's widgets, its frame first, where the template placed them.
    explicit StationTileGrid(std::vector<std::vector<QWidget*>> tiles);

    // Shows the first `count` tiles in the grid that fits them and hides the rest.
    void LayOut(std::size_t count);

  private:
    std::vector<std::vector<QWidget*>> tiles_;
    std::vector<std::vector<QRect>> placed_;
    QRect area_;
    QSize gap_;
};

// Sets the largest of `scales` of `base` (in bold) in which the label's text fits its size,
// broken into lines; the smallest when none does.
void FitLargestFont(QLabel* label, const QFont& base, const std::vector<double>& scales);

}  // namespace telikon
