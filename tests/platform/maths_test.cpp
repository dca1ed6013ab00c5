/*
 * Tests that the math routines in the included header follow the row-vector, left-handed
 * conventions the program relies on: which way positive rotations turn, the order in which matrix
 * products apply, inversion, agreement between quaternions and matrices, view and projection
 * setup, and colour packing. Points go through Transform, which uses the coordinate transform and
 * so divides by the resulting w. Results are compared element by element within kEps by the two
 * ExpectNear overloads.
 */
#include "platform/base/maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kEps = 1e-5f;

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// The failure message names the element in the one-based _rc form used by the matrix's named
// members, so row 0 column 3 prints as _14.
void ExpectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), eps) << "element _" << r + 1 << c + 1;
}

// A positive quarter turn about each axis carries one axis onto the next, in
// the left-handed convention of the program.
struct AxisCase {
    // Same signature as the library's single-axis rotation builders, so each case can hold one of
    // them directly.
    D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
    D3DXVECTOR3 from, to;
};

TEST(Maths, PositiveRotationsTurnAxesTheProgramsWay) {
    const AxisCase cases[] = {
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},  // +X towards +Y
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},  // +Y towards +Z
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},  // +Z towards +X
    };
    for (const AxisCase& c : cases) {
        D3DXMATRIX m;
        c.rotate(&m, D3DX_PI / 2);
        ExpectNear(Transform(c.from, m), c.to);
    }
}

TEST(Maths, ProductAppliesLeftFactorFirstAndTranslationSitsInFourthRow) {
    D3DXMATRIX t, r;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // The translation sits in _41.._43, so a point taken as a row vector times the matrix picks it
    // up from the fourth row.
    EXPECT_EQ(t._41, 1.0f);
    EXPECT_EQ(t._42, 2.0f);
    EXPECT_EQ(t._43, 3.0f);
    D3DXMatrixRotationY(&r, D3DX_PI / 2);
    // Translate, then rotate: the origin goes to (1,2,3) and is then turned.
    ExpectNear(Transform({0, 0, 0}, t * r), Transform({1, 2, 3}, r));
    // Rotate, then translate: the origin stays and is then moved.
    ExpectNear(Transform({0, 0, 0}, r * t), {1, 2, 3});
}

TEST(Maths, InverseUndoesAndSingularFails) {
    D3DXMATRIX a, b, m, inv, id;
    const D3DXVECTOR3 axis(1, 2, 3);
    D3DXMatrixRotationAxis(&a, &axis, 0.7f);
    D3DXMatrixTranslation(&b, -4, 5, 0.5f);
    m = a * b;
    float det = 0;
    // A rotation (determinant 1) times a translation (determinant 1) has determinant 1, which the
    // check below expects.
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    EXPECT_NEAR(det, 1.0f, kEps);
    ExpectNear(m * inv, *D3DXMatrixIdentity(&id));

    D3DXMATRIX singular;
    // Zeroing the y scale makes the matrix singular; a failed inverse must return null, set the
    // determinant to 0 and leave the output matrix as it was.
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched = id;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, id);
}

TEST(Maths, QuaternionProductIsFirstRotationThenSecond) {
    D3DXQUATERNION qx, qy, q;
    D3DXVECTOR3 xAxis(1, 0, 0), yAxis(0, 1, 0);
    D3DXQuaternionRotationAxis(&qx, &xAxis, 0.4f);
    D3DXQuaternionRotationAxis(&qy, &yAxis, 1.1f);
    D3DXQuaternionMultiply(&q, &qx, &qy);
    D3DXMATRIX mx, my, mq;
    D3DXMatrixRotationQuaternion(&mx, &qx);
    D3DXMatrixRotationQuaternion(&my, &qy);
    D3DXMatrixRotationQuaternion(&mq, &q);
    ExpectNear(mq, mx * my);
}

TEST(Maths, QuaternionAndMatrixAgreeWithAxisRotations) {
    D3DXMATRIX ry, fromQ;
    D3DXMatrixRotationY(&ry, 0.8f);
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &ry);
    // A rotation by 0.8 about y gives the quaternion (0, sin 0.4, 0, cos 0.4), using half the
    // angle.
    EXPECT_NEAR(q.y, std::sin(0.4f), kEps);
    EXPECT_NEAR(q.w, std::cos(0.4f), kEps);
    ExpectNear(*D3DXMatrixRotationQuaternion(&fromQ, &q), ry);

    // Round trips through every branch of the conversion (large x, y, z, w).
    const D3DXVECTOR3 axes[] = {{1, 0.1f, 0.1f}, {0.1f, 1, 0.2f}, {0.2f, 0.1f, 1}, {1, 1, 1}};
    for (const D3DXVECTOR3& axis : axes) {
        D3DXMATRIX m, back;
        // An angle of 3.0, close to a half turn, makes w small (cos 1.5 is about 0.07), so the x,
        // y or z part is the largest for the first three axes.
        D3DXMatrixRotationAxis(&m, &axis, 3.0f);
        D3DXQuaternionRotationMatrix(&q, &m);
        ExpectNear(*D3DXMatrixRotationQuaternion(&back, &q), m);
    }
}

TEST(Maths, LookAtPutsTargetAheadOnPositiveZ) {
    D3DXMATRIX view;
    D3DXVECTOR3 eye(4, 4, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectNear(Transform(eye, view), {0, 0, 0});
    D3DXVECTOR3 target = Transform(at, view);
    EXPECT_NEAR(target.x, 0, kEps);
    EXPECT_NEAR(target.y, 0, kEps);
    // The eye is sqrt(4² + 4² + 10²) = sqrt(132), about 11.49, from the target, so the target
    // lands at that depth on +z; the wider tolerance allows for float error at that size.
    EXPECT_NEAR(target.z, std::sqrt(132.0f), 1e-4f);
}

TEST(Maths, PerspectiveMapsNearToZeroAndFarToOne) {
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 0.1f, 1000.0f);
    // With _34 = 1 and _44 = 0, w equals the view depth and the coordinate transform divides by
    // it; after that divide, near (0.1) maps to depth 0 and far (1000) to 1.
    EXPECT_NEAR(Transform({0, 0, 0.1f}, proj).z, 0.0f, kEps);
    EXPECT_NEAR(Transform({0, 0, 1000.0f}, proj).z, 1.0f, kEps);
    EXPECT_EQ(proj._34, 1.0f);
    EXPECT_EQ(proj._44, 0.0f);
}

TEST(Maths, ColourConversionRoundsAndClamps) {
    // 0xC8 = 200 in the alpha byte and 0x80 = 128 in the red byte give the expected float
    // channels, and packing restores the same value.
    D3DXCOLOR c(0xC8808080u);
    EXPECT_FLOAT_EQ(c.a, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 128.0f / 255.0f);
    EXPECT_EQ(c.ToARGB(), 0xC8808080u);
    // Channels are clamped to [0, 1] and scaled by 255: red 2.0 becomes 0xFF, green -1.0 becomes
    // 0, blue 0.5 gives 127.5 and packs as 0x80, alpha 1.0 gives 0xFF.
    EXPECT_EQ(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f).ToARGB(), 0xFFFF0080u);
}

}  // namespace
