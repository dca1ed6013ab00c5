/*
 * Finds the sticker under a pixel and the turn that a drag from it asks for. The pixel is
 * unprojected into a near-to-far segment in model space. That segment is carried into each
 * cubelet's mesh space and tested against every triangle, and the nearest hit is kept. A body hit
 * is resolved to the face its point lies furthest toward, and the chosen slot must point out of
 * the cube. DragTurn takes that hit and the same ScreenProjection. It projects the hit point, and
 * a tiny step of each candidate turn, to the screen and keeps the turn whose screen motion points
 * most nearly along the drag.
 */
#include "app/model/layer_drag.h"

#include <cmath>
#include <initializer_list>

#include "app/model/quarter_turns.h"

namespace {

// The direction of each face slot: its axis and sign.
struct SlotDirection {
    CubeAxis axis;
    int32_t nSign;
};
// Indexed by slot number, in the order of the slot constants in cube_state.h.
constexpr SlotDirection kSlotDirection[kFaceSlotCount] = {
    {CubeAxis::X, +1},  // 0 right
    {CubeAxis::Z, -1},  // 1 front
    {CubeAxis::Y, -1},  // 2 bottom
    {CubeAxis::Z, +1},  // 3 back
    {CubeAxis::X, -1},  // 4 left
    {CubeAxis::Y, +1},  // 5 top
};

// Cell coordinate (-1, 0, +1) of cubelet k along an axis.
int32_t CellCoordinate(int32_t k, CubeAxis axis) {
    const int32_t digit = CubeletDigit(k, axis);
    // The Y digit runs from top to bottom, so it is reversed: code 111 (cubelet 0) gives cell (-1,
    // +1, -1).
    return axis == CubeAxis::Y ? 2 - digit : digit - 2;
}

// The resting cell centre from which a body hit's offset is measured.
D3DXVECTOR3 CellCentre(int32_t k) {
    return {static_cast<float>(CellCoordinate(k, CubeAxis::X)), static_cast<float>(CellCoordinate(k, CubeAxis::Y)),
            static_cast<float>(CellCoordinate(k, CubeAxis::Z))};
}

float Along(const D3DXVECTOR3& v, CubeAxis axis) {
    switch (axis) {
        case CubeAxis::X:
            return v.x;
        case CubeAxis::Y:
            return v.y;
        case CubeAxis::Z:
            // Z falls out of the switch to v.z, so every axis value returns a component.
            break;
    }
    return v.z;
}

D3DXVECTOR3 UnitVector(CubeAxis axis) {
    return {axis == CubeAxis::X ? 1.0f : 0.0f, axis == CubeAxis::Y ? 1.0f : 0.0f, axis == CubeAxis::Z ? 1.0f : 0.0f};
}

// The face slot whose direction the offset points furthest along.
int32_t SlotOfOffset(const D3DXVECTOR3& vOffset) {
    // Starting at -INFINITY means the first slot always wins its comparison; the strict
    // greater-than keeps the lower slot on ties. For example, offset (0.1, 0.5, -0.2) scores 0.1,
    // 0.2, -0.5, -0.2, -0.1, 0.5 and picks slot 5 (top).
    int32_t best = 0;
    float bestAlong = -INFINITY;
    for (int32_t j = 0; j < kFaceSlotCount; ++j) {
        const float along = Along(vOffset, kSlotDirection[j].axis) * static_cast<float>(kSlotDirection[j].nSign);
        if (along > bestAlong) {
            bestAlong = along;
            best = j;
        }
    }
    return best;
}

bool IsOutwardSlot(int32_t k, int32_t j) {
    // A slot faces outward when the cell lies on that side of the cube: cubelet 0 at (-1, +1, -1)
    // has its left, front and top slots outward.
    return CellCoordinate(k, kSlotDirection[j].axis) == kSlotDirection[j].nSign;
}

// A segment in some space: the points at the near (t = 0) and far (t = 1)
// planes under one pixel.
struct Segment {
    D3DXVECTOR3 vNear;
    D3DXVECTOR3 vFar;
};

bool Unproject(const D3DXMATRIX& mClipToSpace, float ndcX, float ndcY, float ndcZ, D3DXVECTOR3* pOut) {
    const D3DXVECTOR4 clip(ndcX, ndcY, ndcZ, 1.0f);
    D3DXVECTOR4 p;
    D3DXVec4Transform(&p, &clip, &mClipToSpace);
    // A w near zero cannot be divided out, so that point is rejected.
    if (std::fabs(p.w) < 1e-20f) return false;
    *pOut = D3DXVECTOR3(p.x / p.w, p.y / p.w, p.z / p.w);
    return true;
}

bool PixelSegment(const ScreenProjection& screen, float x, float y, Segment* pSegment) {
    D3DXMATRIX mInverse;
    // A singular model-to-clip matrix has no inverse, so no ray can be formed.
    if (D3DXMatrixInverse(&mInverse, nullptr, &screen.mModelToClip) == nullptr) return false;
    const float ndcX = x / screen.fWidth * 2.0f - 1.0f;
    // Pixels run down and NDC y runs up, so y is flipped: pixel 0 maps to +1 and H to -1. Depth 0
    // and 1 are the near and far planes.
    const float ndcY = 1.0f - y / screen.fHeight * 2.0f;
    return Unproject(mInverse, ndcX, ndcY, 0.0f, &pSegment->vNear) &&
           Unproject(mInverse, ndcX, ndcY, 1.0f, &pSegment->vFar);
}

// Where the segment meets the triangle (both sides count), as its t.
bool SegmentMeetsTriangle(const Segment& s, const PickTriangle& tri, float* pT) {
    const D3DXVECTOR3 dir = s.vFar - s.vNear;
    const D3DXVECTOR3 e1 = tri.v[1] - tri.v[0];
    const D3DXVECTOR3 e2 = tri.v[2] - tri.v[0];
    D3DXVECTOR3 p, q;
    D3DXVec3Cross(&p, &dir, &e2);
    const float det = D3DXVec3Dot(&e1, &p);
    // A determinant near zero means the segment runs parallel to the triangle. Its sign is never
    // checked, so hits from either side count.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const D3DXVECTOR3 toStart = s.vNear - tri.v[0];
    const float u = D3DXVec3Dot(&toStart, &p) * inv;
    // u and v are barycentric weights; the hit lies inside the triangle only when both are
    // non-negative and their sum is at most 1.
    if (u < 0.0f || u > 1.0f) return false;
    D3DXVec3Cross(&q, &toStart, &e1);
    const float v = D3DXVec3Dot(&dir, &q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = D3DXVec3Dot(&e2, &q) * inv;
    // Limiting t to 0 ... 1 keeps only hits between the near and far planes.
    if (t < 0.0f || t > 1.0f) return false;
    *pT = t;
    return true;
}

}  // namespace

bool ProjectToScreen(const ScreenProjection& screen, const D3DXVECTOR3& vPoint, D3DXVECTOR2* pPixel) {
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &vPoint, &screen.mModelToClip);
    // A w at or below zero lies at or behind the eye, where the divide would flip or blow up.
    if (clip.w <= 0.0f) return false;
    pPixel->x = (clip.x / clip.w + 1.0f) * 0.5f * screen.fWidth;
    // This is the inverse of PixelSegment's mapping: NDC -1 ... +1 maps to pixels 0 ... W, with y
    // flipped.
    pPixel->y = (1.0f - clip.y / clip.w) * 0.5f * screen.fHeight;
    return true;
}

bool PickSticker(const ScreenProjection& screen, const CubeletTriangles (&geometry)[kCubeletCount],
                 const D3DXMATRIX (&mCubeletWorld)[kCubeletCount], float x, float y, StickerHit* pHit) {
    Segment model;
    if (!PixelSegment(screen, x, y, &model)) return false;

    // Affine maps keep the ratios along a line, so t measured in each
    // cubelet's own space compares across cubelets.
    float bestT = 2.0f;
    int32_t bestCubelet = -1, bestSlot = -1;
    for (int32_t k = 0; k < kCubeletCount; ++k) {
        D3DXMATRIX mToMesh;
        // A cubelet whose world matrix cannot be inverted is left out of the test.
        if (D3DXMatrixInverse(&mToMesh, nullptr, &mCubeletWorld[k]) == nullptr) continue;
        Segment local;
        D3DXVec3TransformCoord(&local.vNear, &model.vNear, &mToMesh);
        D3DXVec3TransformCoord(&local.vFar, &model.vFar, &mToMesh);
        for (int32_t i = 0; i < geometry[k].nCount; ++i) {
            float t = 0.0f;
            // The strict less-than keeps the first triangle found when two hits tie.
            if (SegmentMeetsTriangle(local, geometry[k].pTriangles[i], &t) && t < bestT) {
                bestT = t;
                bestCubelet = k;
                bestSlot = geometry[k].pTriangles[i].nSlot;
            }
        }
    }
    if (bestCubelet < 0) return false;

    // The hit point is rebuilt on the model-space segment; this works because every mesh space
    // kept the same t.
    const D3DXVECTOR3 vPoint = model.vNear + (model.vFar - model.vNear) * bestT;
    // A slot outside 0 ... 5 marks a body triangle, so the face is worked out from where the point
    // lies.
    if (bestSlot < 0 || bestSlot >= kFaceSlotCount) {
        // The body around the stickers: the face the point lies on, seen
        // from the cubelet's resting cell.
        D3DXVECTOR3 vRest;
        D3DXMATRIX mToMesh;
        if (D3DXMatrixInverse(&mToMesh, nullptr, &mCubeletWorld[bestCubelet]) == nullptr) return false;
        D3DXVec3TransformCoord(&vRest, &vPoint, &mToMesh);
        bestSlot = SlotOfOffset(vRest - CellCentre(bestCubelet));
    }
    // A face turned toward a neighbour, inside the cube, is not a sticker, so the pick fails.
    if (!IsOutwardSlot(bestCubelet, bestSlot)) return false;
    *pHit = StickerHit{bestCubelet, bestSlot, vPoint};
    return true;
}

int32_t DragTurn(const ScreenProjection& screen, const StickerHit& hit, float dx, float dy) {
    const float dragLength = std::sqrt(dx * dx + dy * dy);
    // A hit that is out of range, or a drag of zero length, cannot choose a turn.
    if (hit.nCubelet < 0 || hit.nCubelet >= kCubeletCount || hit.nSlot < 0 || hit.nSlot >= kFaceSlotCount ||
        dragLength <= 0.0f)
        return -1;
    D3DXVECTOR2 from;
    if (!ProjectToScreen(screen, hit.vPoint, &from)) return -1;

    // A small step of each candidate turn, seen on screen. A turn about an
    // axis in the face's plane slides every sticker of the face the same
    // way across it: axis x outward normal for sense +.
    constexpr float kStep = 0.01f;
    const SlotDirection& face = kSlotDirection[hit.nSlot];
    const D3DXVECTOR3 normal = UnitVector(face.axis) * static_cast<float>(face.nSign);
    int32_t best = -1;
    float bestCosine = -2.0f;
    for (CubeAxis axis : {CubeAxis::X, CubeAxis::Y, CubeAxis::Z}) {
        // Turning about the face's own normal would spin the sticker in place. That leaves two
        // in-plane axes times two senses, four candidates in all.
        if (axis == face.axis) continue;
        const D3DXVECTOR3 e = UnitVector(axis);
        D3DXVECTOR3 velocity;
        // The axis crossed with the normal gives the sticker's velocity for sense +: on the top
        // face, about X, (1,0,0) x (0,1,0) = (0,0,1), toward the back.
        D3DXVec3Cross(&velocity, &e, &normal);
        for (TurnSense sense : {TurnSense::Plus, TurnSense::Minus}) {
            const float s = sense == TurnSense::Plus ? kStep : -kStep;
            D3DXVECTOR2 to;
            if (!ProjectToScreen(screen, hit.vPoint + velocity * s, &to)) continue;
            const float mx = to.x - from.x, my = to.y - from.y;
            const float motion = std::sqrt(mx * mx + my * my);
            // A candidate whose step projects to no screen motion (seen edge-on) is skipped.
            if (motion <= 0.0f) continue;
            // The cosine of the angle between the candidate's screen motion and the drag; the
            // start value of -2 lies below any cosine, so the first valid candidate is taken.
            const float cosine = (mx * dx + my * dy) / (motion * dragLength);
            if (cosine > bestCosine) {
                bestCosine = cosine;
                // The grabbed cubelet's digit along the axis picks the layer, so the turn always
                // moves the sticker that was grabbed.
                best = FindModelTurn(axis, sense, CubeletDigit(hit.nCubelet, axis));
            }
        }
    }
    return best;
}

// Comparing squares avoids a square root; a drag of exactly the threshold already counts.
bool DragReachesThreshold(float dx, float dy) { return dx * dx + dy * dy >= kDragThreshold * kDragThreshold; }
