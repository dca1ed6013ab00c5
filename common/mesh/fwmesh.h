// The framework's mesh: one helper-library mesh loaded from a .x file with
// its materials and textures, converted to a vertex layout, kept across
// device resets and drawn subset by subset.
//
// Subset i of the mesh is drawn with material i (m_pMaterials[i]) and
// texture i (m_pTextures[i], null when the material has none). The arrays
// are public: the cube model edits the materials in place.
//
// Texture names come from the file and are untrusted: a name is used only
// when it is relative, has no ".." part and fits its buffer (never cut). It is looked
// for beside the mesh file first, then through the media search
// (FWFindMediaFileCch); a texture that is nowhere, or does not load, leaves
// its subset untextured and never fails the load.
#pragma once

#include "platform/base/device_types.h"
#include "platform/base/result.h"
#include "platform/base/types.h"
#include "platform/d3dx/d3dx_effect.h"
#include "platform/d3dx/d3dx_mesh.h"

// Characters of a mesh's name, terminator included.
constexpr int FW_MESH_NAME_CCH = 512;
// Characters of a material's texture name, terminator included.
constexpr int FW_MESH_TEXTURE_NAME_CCH = 260;

// Resolves a mesh file's name through the media search into strPath
// (MAX_PATH characters): the name as given when the search finds nothing.
// E_INVALIDARG for a null or empty name and one too long for the buffer (it
// is not cut).
HRESULT FWResolveMeshPath(wchar_t* strPath, const wchar_t* strFilename);

class CFWMesh {
public:
    explicit CFWMesh(const wchar_t* strName = L"CFWMeshFile_Mesh");
    virtual ~CFWMesh();
    CFWMesh(const CFWMesh&) = delete;
    CFWMesh& operator=(const CFWMesh&) = delete;

    // Loads a .x file found by the media search (the name is tried as given
    // when the search finds nothing), optimises it (compact, attribute sort,
    // vertex cache) and makes its materials, with textures found relative to
    // the mesh file's folder. Whatever was loaded before is destroyed first.
    // Fails with the loader's or the optimiser's code (and an empty mesh),
    // E_INVALIDARG for a null device or name, E_OUTOFMEMORY when the material
    // arrays cannot be had.
    HRESULT Create(IDirect3DDevice9* pd3dDevice, const wchar_t* strFilename);
    // The same from the text of a .x file in memory; textures are found
    // through the media search alone.
    HRESULT CreateFromMemory(IDirect3DDevice9* pd3dDevice, const void* pData, DWORD dwDataSize);
    // The same from a mesh object of a .x file's enumeration (as written:
    // the matrices of its frames are not applied); textures through the
    // media search alone.
    HRESULT Create(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData);
    // Takes an optimised copy of a helper-library mesh (managed, 16-bit
    // indices, the input's other options) with the given materials; textures
    // through the media search. The input stays the caller's. E_FAIL when the
    // copy cannot be made (also for more vertices than 16-bit indices reach).
    HRESULT Create(IDirect3DDevice9* pd3dDevice, ID3DXMesh* pInMesh, const D3DXMATERIAL* pd3dxMaterials,
                   DWORD dwMaterials);
    // Replaces the material, texture and name arrays by dwMaterials new
    // entries. strPath is the folder textures are tried in first (empty or
    // ending with a separator). The count is set only together with the
    // arrays: on E_OUTOFMEMORY the mesh has no materials.
    HRESULT CreateMaterials(const wchar_t* strPath, IDirect3DDevice9* pd3dDevice, const D3DXMATERIAL* pd3dxMaterials,
                            DWORD dwMaterials);

    // Converts the mesh to another vertex layout. Normals are computed when
    // the old layout had none, the new one has and bAutoComputeNormals asks.
    // Tangents are computed when asked and the new layout gains them. E_FAIL
    // when the conversion fails (the mesh is unchanged then); when only the
    // tangent frame fails, its code, and the mesh has the new layout without
    // tangents. The cached buffers and counts describe the mesh afterwards
    // in every case.
    HRESULT SetVertexDecl(IDirect3DDevice9* pd3dDevice, const D3DVERTEXELEMENT9* pDecl, bool bAutoComputeNormals = true,
                          bool bAutoComputeTangents = true, bool bSplitVertexForOptimalTangents = false);
    // The same with a flexible vertex format (normals computed when the old
    // format lacked D3DFVF_NORMAL and the new one has it).
    HRESULT SetFVF(IDirect3DDevice9* pd3dDevice, DWORD dwFVF);

    // The mesh lives in the managed pool and survives a reset: restoring
    // does nothing; invalidating drops the cached buffers and declaration.
    HRESULT RestoreDeviceObjects(IDirect3DDevice9* pd3dDevice);
    HRESULT InvalidateDeviceObjects();
    // Releases everything; safe on an empty or partly made mesh.
    HRESULT Destroy();

    // Draws every subset with the program that is current on the device (the
    // device's fixed-function drawing outside an effect), material i as the
    // device's material and texture i on stage 0 (with m_bUseMaterials). Opaque subsets are those
    // whose diffuse alpha is 1 or more; alpha subsets those whose diffuse
    // alpha is not exactly 1 (drawn only with m_bUseMaterials). E_FAIL
    // without a mesh.
    HRESULT Render(IDirect3DDevice9* pd3dDevice, bool bDrawOpaqueSubsets = true, bool bDrawAlphaSubsets = true);
    // Draws every subset in every pass of the effect's current technique,
    // setting each given handle (null: not set) from subset i's texture and
    // material before drawing it (with m_bUseMaterials).
    HRESULT Render(ID3DXEffect* pEffect, D3DXHANDLE hTexture = nullptr, D3DXHANDLE hDiffuse = nullptr,
                   D3DXHANDLE hAmbient = nullptr, D3DXHANDLE hSpecular = nullptr, D3DXHANDLE hEmissive = nullptr,
                   D3DXHANDLE hPower = nullptr, bool bDrawOpaqueSubsets = true, bool bDrawAlphaSubsets = true);

    ID3DXMesh* GetMesh() { return m_pMesh; }

    wchar_t m_strName[FW_MESH_NAME_CCH];
    ID3DXMesh* m_pMesh;
    IDirect3DVertexBuffer9* m_pVB;
    IDirect3DIndexBuffer9* m_pIB;
    IDirect3DVertexDeclaration9* m_pDecl;
    DWORD m_dwNumVertices;
    DWORD m_dwNumFaces;
    DWORD m_dwBytesPerVertex;
    DWORD m_dwNumMaterials;  // = subsets; the arrays below have this many entries
    D3DMATERIAL9* m_pMaterials;
    // Texture names as in the file; empty when none or too long to keep.
    char (*m_strMaterials)[FW_MESH_TEXTURE_NAME_CCH];
    IDirect3DBaseTexture9** m_pTextures;
    bool m_bUseMaterials;

private:
    // Runs one of the helper library's loaders (adjacency, materials and
    // their count out, the mesh into m_pMesh) and finishes the load.
    template <class Loader>
    HRESULT LoadWith(IDirect3DDevice9* pd3dDevice, const wchar_t* strFolder, Loader load);
    // Optimises the loaded mesh, makes the materials from the loader's
    // buffers and caches the buffers; destroys the mesh when that fails.
    HRESULT FinishLoad(IDirect3DDevice9* pd3dDevice, const wchar_t* strFolder, ID3DXBuffer* pAdjacency,
                       ID3DXBuffer* pMaterials, DWORD dwMaterials);
    // Caches the mesh's counts, buffers and declaration (after releasing the
    // old caches).
    void CacheDeviceObjects(IDirect3DDevice9* pd3dDevice);
    // Releases the textures and frees the three material arrays.
    void FreeMaterials();
    // Takes a converted mesh in place of the current one (after computing
    // what the conversion asks for).
    HRESULT AdoptClone(IDirect3DDevice9* pd3dDevice, ID3DXMesh* pClone, bool bComputeNormals, bool bComputeTangents,
                       bool bSplitVertexForOptimalTangents);
    // Replaces the mesh by one with a tangent frame; the mesh stays when
    // that fails.
    HRESULT ComputeTangents(bool bSplitVertexForOptimalTangents);
    bool SubsetIsOpaque(DWORD i) const { return m_pMaterials[i].Diffuse.a >= 1.0f; }
    bool SubsetHasAlpha(DWORD i) const { return m_pMaterials[i].Diffuse.a != 1.0f; }
};
