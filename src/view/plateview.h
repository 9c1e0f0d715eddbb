// The plate view's window arithmetic: the world rectangle shown by the square GL
// control (model units, y upwards) and the mapping of mouse pixels (from the
// control's top-left corner, y downwards) into it. Numbers in, numbers out.
#pragma once

#include "numerics/Funcoes.h"

#include <cstdint>

struct ViewWindow {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool operator==(const ViewWindow&) const = default;
};

// The fit: a square of side 1.1 max(DX, DY) around the bounding box of nodes 0 to
// NNOS - 1 and the origin (which always lies inside), centred along the shorter side.
// Rows of NOS beyond NNOS (split nodes of a result map) are not looked at. With no
// node every edge is 0.
ViewWindow fit_window(const TMatriz& NOS, int32_t NNOS);

// A window the orthographic projection accepts: finite edges, left < right or
// left > right, and bottom != top.
bool window_loadable(const ViewWindow& w);

// The model point under pixel (X, Y) of a control width x height pixels showing w.
// Pixel row 0 is the top edge. A control with no pixels maps like one of 1 pixel.
void pixel_to_model(const ViewWindow& w, int width, int height, int X, int Y, double& x, double& y);
