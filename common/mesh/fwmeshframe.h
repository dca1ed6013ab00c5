// A hierarchy of meshes from a .x file: frames with a local matrix, a mesh
// each, children and siblings, and the frame that loads a whole file.
//
// Drawing a frame: its matrix times the parent's world matrix (the device's
// world transform for the frame drawn first) becomes the device's world
// transform for its mesh and, in turn, its children; the world transform the
// frame found is put back before its next sibling is drawn. Names are found
// without regard to case, depth first: a frame, then its mesh, its children,
// then its next siblings.
//
// Siblings are walked in loops, not by recursion, so a file with any number
// of frames side by side neither overflows the stack when drawn nor when
// deleted; nesting is bounded by the .x parser.
#pragma once

#include "common/mesh/fwmesh.h"
#include "platform/base/maths.h"
#include "platform/d3dx/d3dx_file.h"

class CFWMeshFrame {
public:
    explicit CFWMeshFrame(const wchar_t* strName = L"CFWMeshFile_Frame");
    // Deletes the mesh, the children and the next siblings.
    virtual ~CFWMeshFrame();
    CFWMeshFrame(const CFWMeshFrame&) = delete;
    CFWMeshFrame& operator=(const CFWMeshFrame&) = delete;

    // The first frame or mesh of this name in the hierarchy from here
    // (children and next siblings included); null when none.
    CFWMesh* FindMesh(const wchar_t* strMeshName);
    CFWMeshFrame* FindFrame(const wchar_t* strFrameName);

    // Over every mesh of the hierarchy from here; always succeed.
    HRESULT Destroy();
    HRESULT RestoreDeviceObjects(IDirect3DDevice9* pd3dDevice);
    HRESULT InvalidateDeviceObjects();

    // Draws the hierarchy from here with the meshes' fixed-function Render.
    // pmatWorld: the parent's world matrix; null takes the device's current
    // world transform. The device's world transform is the same afterwards.
    // Returns the first failure of a mesh (drawing goes on).
    HRESULT Render(IDirect3DDevice9* pd3dDevice, bool bDrawOpaqueSubsets = true, bool bDrawAlphaSubsets = true,
                   const D3DXMATRIX* pmatWorld = nullptr);

    wchar_t m_strName[FW_MESH_NAME_CCH];
    D3DXMATRIX m_mat;
    CFWMesh* m_pMesh;
    CFWMeshFrame* m_pNext;
    CFWMeshFrame* m_pChild;

private:
    // This frame and its children, not its siblings.
    HRESULT RenderOne(IDirect3DDevice9* pd3dDevice, bool bDrawOpaqueSubsets, bool bDrawAlphaSubsets,
                      const D3DXMATRIX& matParentWorld);
};

// A frame that holds a whole .x file: its top-level frames become its
// children (each frame's children in turn), its matrices the matrices of the
// frames they stand in, its meshes the meshes of those frames (a mesh outside
// any frame is the file frame's own). Frames are inserted before the
// children already there, so a frame's children are in reverse file order.
// Frames and meshes take their names from the file; unnamed ones are named
// "CFWMeshFile_Frame" and "CFWMeshFile_Mesh".
class CFWMeshFile : public CFWMeshFrame {
public:
    CFWMeshFile() : CFWMeshFrame(L"CFWMeshFile_Root") {}

    // Loads the file found by the media search (the name as given when the
    // search finds nothing), after releasing what was loaded before. Fails
    // with the reader's or the mesh loader's code, E_FAIL for a second mesh
    // in one frame, E_INVALIDARG for a null device or name; the file frame
    // is empty after a failure.
    HRESULT Create(IDirect3DDevice9* pd3dDevice, const wchar_t* strFilename);
    // The same from the text of a .x file in memory.
    HRESULT CreateFromMemory(IDirect3DDevice9* pd3dDevice, const void* pData, size_t dataSize);

    // Draws the hierarchy under the file frame's matrix twice: the opaque
    // subsets, then the alpha subsets with alpha blending on (source alpha,
    // inverse source alpha). Blending is off and the world transform as
    // found afterwards.
    HRESULT Render(IDirect3DDevice9* pd3dDevice);

private:
    // Frees the meshes and frames of the last load.
    void Clear();
    HRESULT Load(IDirect3DDevice9* pd3dDevice, const void* pSource, D3DXF_FILELOADOPTIONS options);
    HRESULT LoadObject(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData, CFWMeshFrame* pParentFrame);
    HRESULT LoadFrame(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData, CFWMeshFrame* pParentFrame);
    HRESULT LoadMesh(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData, CFWMeshFrame* pParentFrame);
};
