// Colour classes of the result maps: 14 legend bounds LEG[0] (minimum) to LEG[13]
// (maximum) cut the range into 13 classes; class k holds the values v with
// LEG[k] < v <= LEG[k + 1], from dark red (class 0, the lowest) to violet (class 12).
// Numbers in, numbers out: nothing here reads a control or draws.
#pragma once

#include "numerics/Funcoes.h"

constexpr int legend_classes = 13;
constexpr int legend_bounds = 14;

struct ClassColour {
    double r, g, b;
};

// The vertex colour of each class, lowest first.
extern const ClassColour class_colours[legend_classes];

// The 14 bounds of a range: LEG[0] = min, LEG[13] = max and
// LEG[i] = i (max - min) / 13 + min in between. A reversed range gives falling bounds.
TVetorE legend_from_range(double min, double max);

// The class of a value: the last k with LEG[k] < v <= LEG[k + 1]; 12 above LEG[13]; 0
// otherwise (at or below the minimum, NaN, no interval matching a reversed range, or
// a legend that does not hold its 14 bounds).
int colour_class(double v, const TVetorE& LEG);

// Largest number of small squares along each side of one element of the colour map.
// An element never draws more than max_subdivision^2 squares (4096); a field that
// would need more is drawn at this resolution.
constexpr int max_subdivision = 64;

// Squares along each side of an element: the largest number of class widths that
// the values at the ends of a corner edge span, rounded up (at least 1; a quotient
// that is not finite counts as 0), times the resolution, capped at max_subdivision.
// corner_values are the field at corners 0..3, class_width = |LEG[1] - LEG[0]|.
int element_subdivision(const double corner_values[4], double class_width, int resolution);
