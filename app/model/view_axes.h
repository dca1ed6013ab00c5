// Which model axes point along the screen's directions in a view.
//
// The orientation W of the cube on screen is the camera's world matrix: row
// a (a = X, Y, Z) is the world direction of model axis a, with world +X to
// the right, +Y up and +Z away from the viewer. A turn named as the player
// sees it (a row, a column, a slice) needs the *depth* axis (the model axis
// along the line of sight) and, for rows and columns, the *vertical* axis
// (the one along the screen's up); the third, *horizontal*, axis follows from
// them.
//
// Two ways to find them:
// - the panel's threshold rule: an axis counts only when its component is
//   beyond kAxisThreshold (0.71); a view that is too oblique has none;
// - the nearest axes: the depth axis is the one with the largest |component|
//   along the line of sight, the vertical axis the one of the other two with
//   the largest |component| along the screen's up; there always are both.
//   Components equal up to kViewAxisTie are ties, won by the earlier axis in
//   the order X, Y, Z.
#pragma once

#include <cstdint>

#include "platform/base/maths.h"

// A model axis along a screen direction: which one, and its sign there.
struct ViewAxis {
    int32_t nAxis;  // 0 X, 1 Y, 2 Z; -1 when no axis qualifies
    int32_t nSign;  // +1 (away from the viewer / up / right) or -1
};

struct ViewAxes {
    ViewAxis depth;
    ViewAxis vertical;
};

// Components closer than this count as equal when the nearest axes are
// picked, so that a view exactly between two axes picks the same one
// whatever the rounding of its matrix.
constexpr double kViewAxisTie = 1e-5;

// The threshold rule on per-axis components (in double): the first axis
// whose component is beyond the threshold, in the order X, Y, Z.
ViewAxis ThresholdViewAxis(const double (&component)[3], double threshold);

// The nearest depth and vertical axes of orientation W. Always found, and
// always two different axes.
ViewAxes NearestViewAxes(const D3DXMATRIX& W);

// The sign s_h of the horizontal axis (the third one): the sign that makes
// the rows depth -> (0, 0, s_d), vertical -> (0, s_v, 0) and
// horizontal -> (s_h, 0, 0) a rotation. Both axes must be found and differ.
int32_t HorizontalSign(const ViewAxes& axes);
