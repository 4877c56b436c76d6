// Layout units: every position and size of a report is a whole number of thousandths of a
// millimetre (micrometres); font sizes and line weights are in points.
#pragma once

namespace report {

using Microns = int;

constexpr double kMicronsPerInch = 25400.0;
constexpr double kPointsPerInch = 72.0;

constexpr double pointsToMicrons(double points) { return points * kMicronsPerInch / kPointsPerInch; }

// A rectangle in micrometres.
struct Box {
    Microns left = 0;
    Microns top = 0;
    Microns width = 0;
    Microns height = 0;

    Microns right() const { return left + width; }
    Microns bottom() const { return top + height; }
    Box translated(Microns dx, Microns dy) const { return {left + dx, top + dy, width, height}; }
    friend bool operator==(const Box&, const Box&) = default;
};

} // namespace report
