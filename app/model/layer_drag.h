// Turning a layer by dragging one of its stickers: which sticker lies under a
// pixel, and which quarter turn a drag from it asks for.
//
// Both work on the cube as last drawn. Cubelet i was drawn with
// mCubeletWorld[i] x mModelToClip (its pose, then the model's world, view
// and projection matrices); pixels are those of the back buffer, x to the
// right and y down, with the centre of the clip square at (W / 2, H / 2).
//
// The hit test is exact: the pixel's ray is met with the triangles of every
// cubelet's mesh, and the nearest hit wins. A sticker is the outward face
// slot of the cubelet hit: the triangle's own slot when its material is one
// of the six face slots, else (the cubelet's body around the stickers) the
// face whose direction the hit point lies furthest along.
//
// The turn: of the four quarter turns whose layer holds the grabbed cubelet
// and whose axis lies in the grabbed face's plane, the one that slides the
// grabbed sticker across its face, as seen on screen at the grabbed point,
// in the direction closest to the drag's. Layer and sense both follow from
// it, in any view.
#pragma once

#include <cstdint>

#include "app/model/cube_state.h"
#include "platform/base/maths.h"

// A drag turns a layer once the pointer has moved this far (pixels) from
// where it grabbed a sticker.
constexpr float kDragThreshold = 10.0f;

// The screen as last drawn.
struct ScreenProjection {
    D3DXMATRIX mModelToClip;  // model space to clip space
    float fWidth;             // back buffer, pixels
    float fHeight;
};

// A triangle of a cubelet's mesh in the mesh's own space, with the face slot
// (0 ... 5) its material colours, or -1 for the cubelet's body.
struct PickTriangle {
    D3DXVECTOR3 v[3];
    int32_t nSlot;
};

// The triangles of one cubelet.
struct CubeletTriangles {
    const PickTriangle* pTriangles;
    int32_t nCount;
};

// The part of the cube under a pixel.
struct StickerHit {
    int32_t nCubelet;    // 0 ... 25
    int32_t nSlot;       // the outward face slot grabbed
    D3DXVECTOR3 vPoint;  // the hit point in model space
};

// Where a model-space point is drawn, in pixels; false when it lies at or
// behind the eye.
bool ProjectToScreen(const ScreenProjection& screen, const D3DXVECTOR3& vPoint, D3DXVECTOR2* pPixel);

// The sticker under pixel (x, y), nearest to the viewer; false when the pixel
// misses the cube or only meets a face that points into it.
bool PickSticker(const ScreenProjection& screen, const CubeletTriangles (&geometry)[kCubeletCount],
                 const D3DXMATRIX (&mCubeletWorld)[kCubeletCount], float x, float y, StickerHit* pHit);

// The model turn that a drag by (dx, dy) pixels from the grabbed sticker
// asks for, or -1 when none moves the sticker on screen.
int32_t DragTurn(const ScreenProjection& screen, const StickerHit& hit, float dx, float dy);

// Whether a drag by (dx, dy) has gone far enough to turn.
bool DragReachesThreshold(float dx, float dy);
