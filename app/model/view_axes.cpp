#include "app/model/view_axes.h"

#include <cmath>

namespace {

// Element (a, c) of the 3 x 3 part of W, in double.
double Component(const D3DXMATRIX& W, int32_t a, int32_t c) { return static_cast<double>(W.m[a][c]); }

// The axis other than nExcluded (-1: none excluded) with the largest
// |component| along screen column c; ties go to the earlier axis.
ViewAxis NearestAxis(const D3DXMATRIX& W, int32_t c, int32_t nExcluded) {
    ViewAxis best = {-1, 0};
    double bestSize = -1.0;
    for (int32_t a = 0; a < 3; ++a) {
        if (a == nExcluded) continue;
        const double value = Component(W, a, c);
        if (std::fabs(value) > bestSize + kViewAxisTie) {
            bestSize = std::fabs(value);
            best = {a, value < 0.0 ? -1 : +1};
        }
    }
    return best;
}

}  // namespace

ViewAxis ThresholdViewAxis(const double (&component)[3], double threshold) {
    for (int32_t a = 0; a < 3; ++a) {
        if (component[a] > threshold) return {a, +1};
        if (component[a] < -threshold) return {a, -1};
    }
    return {-1, 0};
}

ViewAxes NearestViewAxes(const D3DXMATRIX& W) {
    ViewAxes axes;
    axes.depth = NearestAxis(W, 2, -1);
    axes.vertical = NearestAxis(W, 1, axes.depth.nAxis);
    return axes;
}

int32_t HorizontalSign(const ViewAxes& axes) {
    // The rows of an axis permutation with signs; the horizontal row's sign
    // is the determinant with +1 in its place.
    int32_t m[3][3] = {};
    const int32_t horizontal = 3 - axes.depth.nAxis - axes.vertical.nAxis;
    m[axes.depth.nAxis][2] = axes.depth.nSign;
    m[axes.vertical.nAxis][1] = axes.vertical.nSign;
    m[horizontal][0] = 1;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
