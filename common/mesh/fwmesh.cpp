// The framework's mesh: loading, materials and textures, layout conversion,
// device objects and drawing.
#include "common/mesh/fwmesh.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "common/base/fwtrace.h"
#include "common/base/fwtypes.h"
#include "common/utilities/fwmisc.h"
#include "platform/base/format.h"
#include "platform/d3dx/d3dx_texture.h"
#include "platform/window/system.h"

namespace {

// Compacts the mesh, sorts faces by attribute, and reorders for the vertex cache. Used both for
// meshes loaded from X data and for copies of given meshes.
constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;
// Options taken off a given mesh before it is copied; the copy is placed in the managed pool
// instead.
constexpr DWORD kCopyDroppedOptions = D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM | D3DXMESH_WRITEONLY;
constexpr float kAdjacencyEpsilon = 1e-6f;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A texture name from a file may only name a file below the folder it is
// looked for in: relative, without a drive, without a ".." part.
bool IsContainedName(const wchar_t* name) {
    // Rejects an empty name, a rooted name and any colon, so neither a drive nor a colon-qualified
    // name gets through.
    if (name[0] == 0 || IsSeparator(name[0]) || std::wcschr(name, L':') != nullptr) return false;
    const wchar_t* part = name;
    while (*part != 0) {
        const wchar_t* end = part;
        while (*end != 0 && !IsSeparator(*end)) ++end;
        // Only a part that is exactly ".." is refused. "a/../b" fails at its second part, while
        // "..x" and "x.." pass.
        if (end - part == 2 && part[0] == L'.' && part[1] == L'.') return false;
        // Steps past the separator, or stops at the terminator.
        part = *end != 0 ? end + 1 : end;
    }
    return true;
}

// True when the layout has an element of that usage (scanning up to its end
// marker).
bool LayoutHas(const D3DVERTEXELEMENT9* decl, BYTE usage) {
    const UINT n = DeclLength(decl);
    for (UINT i = 0; i < n; ++i)
        if (decl[i].Usage == usage) return true;
    return false;
}

// Finds the texture of a material: strFolder + name, else the name through
// the media search. Fills strTexturePath and info; false when it is nowhere.
bool LocateTexture(const wchar_t* strFolder, const wchar_t* strName, wchar_t* strTexturePath, D3DXIMAGE_INFO* info) {
    // First tries the folder joined with the name, and uses it only if the file exists and its
    // image info can be read. Otherwise it falls back to the media search on the bare name.
    if (SUCCEEDED(StringCchCopyW(strTexturePath, MAX_PATH, strFolder)) &&
        SUCCEEDED(StringCchCatW(strTexturePath, MAX_PATH, strName)) && FileExists(strTexturePath) &&
        SUCCEEDED(D3DXGetImageInfoFromFile(strTexturePath, info)))
        return true;
    if (FAILED(FWFindMediaFileCch(strTexturePath, MAX_PATH, strName))) return false;
    return SUCCEEDED(D3DXGetImageInfoFromFile(strTexturePath, info));
}

}  // namespace

CFWMesh::CFWMesh(const wchar_t* strName)
    : m_strName{},
      m_pMesh(nullptr),
      m_pVB(nullptr),
      m_pIB(nullptr),
      m_pDecl(nullptr),
      m_dwNumVertices(0),
      m_dwNumFaces(0),
      m_dwBytesPerVertex(0),
      m_dwNumMaterials(0),
      m_pMaterials(nullptr),
      m_strMaterials(nullptr),
      m_pTextures(nullptr),
      m_bUseMaterials(true) {
    // A null name leaves m_strName empty.
    if (strName != nullptr) StringCchCopyW(m_strName, FW_MESH_NAME_CCH, strName);
}

CFWMesh::~CFWMesh() { Destroy(); }

HRESULT FWResolveMeshPath(wchar_t* strPath, const wchar_t* strFilename) {
    if (strFilename == nullptr || strFilename[0] == 0) return E_INVALIDARG;
    // When the search finds nothing the buffer holds the name as given; a
    // name too long for the buffer is refused rather than cut.
    if (FAILED(StringCchCopyW(strPath, MAX_PATH, strFilename))) return E_INVALIDARG;
    FWFindMediaFileCch(strPath, MAX_PATH, strFilename);
    return S_OK;
}

// Destroy runs first, so any failure leaves an empty mesh rather than the previous one.
HRESULT CFWMesh::Create(IDirect3DDevice9* pd3dDevice, const wchar_t* strFilename) {
    Destroy();
    wchar_t strPath[MAX_PATH];
    if (pd3dDevice == nullptr || FAILED(FWResolveMeshPath(strPath, strFilename))) return E_INVALIDARG;

    // Textures are looked for in the mesh file's folder first.
    wchar_t strFolder[MAX_PATH];
    // The folder is the resolved path up to and including its last separator.
    // "media\\tiny\\tiny.x" gives "media\\tiny\\"; a path with no separator gives "".
    StringCchCopyW(strFolder, MAX_PATH, strPath);
    wchar_t* pLastSep = nullptr;
    for (wchar_t* p = strFolder; *p != 0; ++p)
        if (IsSeparator(*p)) pLastSep = p;
    if (pLastSep != nullptr)
        pLastSep[1] = 0;
    else
        strFolder[0] = 0;
    // The loader writes m_pMesh directly. strPath is captured by reference and stays alive until
    // LoadWith returns.
    return LoadWith(pd3dDevice, strFolder,
                    [&](ID3DXBuffer** ppAdjacency, ID3DXBuffer** ppMaterials, DWORD* pdwMaterials) {
                        return D3DXLoadMeshFromX(strPath, D3DXMESH_MANAGED, pd3dDevice, ppAdjacency, ppMaterials,
                                                 nullptr, pdwMaterials, &m_pMesh);
                    });
}

HRESULT CFWMesh::CreateFromMemory(IDirect3DDevice9* pd3dDevice, const void* pData, DWORD dwDataSize) {
    Destroy();
    if (pd3dDevice == nullptr || pData == nullptr) return E_INVALIDARG;
    // Loading from memory has no folder, so material textures are found only through the media
    // search.
    return LoadWith(pd3dDevice, L"", [&](ID3DXBuffer** ppAdjacency, ID3DXBuffer** ppMaterials, DWORD* pdwMaterials) {
        return D3DXLoadMeshFromXInMemory(pData, dwDataSize, D3DXMESH_MANAGED, pd3dDevice, ppAdjacency, ppMaterials,
                                         nullptr, pdwMaterials, &m_pMesh);
    });
}

HRESULT CFWMesh::Create(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData) {
    Destroy();
    if (pd3dDevice == nullptr || pFileData == nullptr) return E_INVALIDARG;
    // A file-data object has no folder either.
    return LoadWith(pd3dDevice, L"", [&](ID3DXBuffer** ppAdjacency, ID3DXBuffer** ppMaterials, DWORD* pdwMaterials) {
        return D3DXLoadMeshFromXof(pFileData, D3DXMESH_MANAGED, pd3dDevice, ppAdjacency, ppMaterials, nullptr,
                                   pdwMaterials, &m_pMesh);
    });
}

// Runs the given loader. When the loader fails, its code is returned without FinishLoad. On
// success both buffers go to FinishLoad, which releases them.
template <class Loader>
HRESULT CFWMesh::LoadWith(IDirect3DDevice9* pd3dDevice, const wchar_t* strFolder, Loader load) {
    ID3DXBuffer* pAdjacency = nullptr;
    ID3DXBuffer* pMaterials = nullptr;
    DWORD dwMaterials = 0;
    const HRESULT hr = load(&pAdjacency, &pMaterials, &dwMaterials);
    if (FAILED(hr)) return hr;
    return FinishLoad(pd3dDevice, strFolder, pAdjacency, pMaterials, dwMaterials);
}

HRESULT CFWMesh::FinishLoad(IDirect3DDevice9* pd3dDevice, const wchar_t* strFolder, ID3DXBuffer* pAdjacency,
                            ID3DXBuffer* pMaterials, DWORD dwMaterials) {
    // The loader's adjacency drives the in-place optimisation. Materials are only built if that
    // succeeds.
    HRESULT hr = m_pMesh->OptimizeInplace(kOptimizeFlags, static_cast<const DWORD*>(pAdjacency->GetBufferPointer()),
                                          nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = CreateMaterials(strFolder, pd3dDevice, static_cast<const D3DXMATERIAL*>(pMaterials->GetBufferPointer()),
                             dwMaterials);
    // Both buffers are released whether or not the steps above succeeded.
    pAdjacency->Release();
    pMaterials->Release();
    // Destroy releases the mesh and any material arrays built so far.
    if (FAILED(hr)) {
        Destroy();
        return hr;
    }
    // Device objects are only cached once the mesh and its materials are complete.
    CacheDeviceObjects(pd3dDevice);
    return S_OK;
}

HRESULT CFWMesh::Create(IDirect3DDevice9* pd3dDevice, ID3DXMesh* pInMesh, const D3DXMATERIAL* pd3dxMaterials,
                        DWORD dwMaterials) {
    Destroy();
    if (pd3dDevice == nullptr || pInMesh == nullptr) return E_INVALIDARG;

    // Adjacency needs three DWORDs per face. The size_t multiply keeps the face count times three
    // from wrapping in 32 bits.
    const DWORD dwFaces = pInMesh->GetNumFaces();
    DWORD* pAdjacency = new (std::nothrow) DWORD[size_t(dwFaces) * 3];
    if (pAdjacency == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = pInMesh->GenerateAdjacency(kAdjacencyEpsilon, pAdjacency);
    if (SUCCEEDED(hr)) {
        // Example: a 32-bit, system-memory input mesh loses both of those flags and gains MANAGED
        // plus the optimisation flags. Optimize writes a new mesh into m_pMesh and does not change
        // pInMesh.
        const DWORD dwOptions = (pInMesh->GetOptions() & ~kCopyDroppedOptions) | D3DXMESH_MANAGED | kOptimizeFlags;
        hr = pInMesh->Optimize(dwOptions, pAdjacency, nullptr, nullptr, nullptr, &m_pMesh);
    }
    delete[] pAdjacency;
    if (FAILED(hr)) {
        SAFE_RELEASE(m_pMesh);
        // Any adjacency or optimisation failure is reported as E_FAIL.
        return E_FAIL;
    }
    // Materials given directly have no folder, so their textures come from the media search.
    hr = CreateMaterials(L"", pd3dDevice, pd3dxMaterials, dwMaterials);
    if (FAILED(hr)) {
        Destroy();
        return hr;
    }
    CacheDeviceObjects(pd3dDevice);
    return S_OK;
}

// Replaces the material arrays. Null or zero materials succeed with a count of 0, and both Render
// overloads then draw no subset.
HRESULT CFWMesh::CreateMaterials(const wchar_t* strPath, IDirect3DDevice9* pd3dDevice,
                                 const D3DXMATERIAL* pd3dxMaterials, DWORD dwMaterials) {
    FreeMaterials();
    if (pd3dxMaterials == nullptr || dwMaterials == 0) return S_OK;
    if (strPath == nullptr) strPath = L"";

    D3DMATERIAL9* pMaterials = new (std::nothrow) D3DMATERIAL9[dwMaterials];
    IDirect3DBaseTexture9** pTextures = new (std::nothrow) IDirect3DBaseTexture9*[dwMaterials];
    char(*strMaterials)[FW_MESH_TEXTURE_NAME_CCH] = new (std::nothrow) char[dwMaterials][FW_MESH_TEXTURE_NAME_CCH];
    // Either all three arrays are allocated, or any that were allocated are freed and the call
    // fails.
    if (pMaterials == nullptr || pTextures == nullptr || strMaterials == nullptr) {
        delete[] pMaterials;
        delete[] pTextures;
        delete[] strMaterials;
        return E_OUTOFMEMORY;
    }
    // The arrays are adopted before the loop, which gives every slot a null texture and an empty
    // name. FreeMaterials can therefore release any of them.
    m_pMaterials = pMaterials;
    m_pTextures = pTextures;
    m_strMaterials = strMaterials;
    m_dwNumMaterials = dwMaterials;

    wchar_t strTexturePath[MAX_PATH];
    for (DWORD i = 0; i < dwMaterials; ++i) {
        m_pMaterials[i] = pd3dxMaterials[i].MatD3D;
        m_pTextures[i] = nullptr;
        m_strMaterials[i][0] = 0;
        const char* strTexture = pd3dxMaterials[i].pTextureFilename;
        if (strTexture == nullptr || strTexture[0] == 0) continue;
        // A name that does not fit is not cut (cut, it could name another file).
        const size_t nLength = std::strlen(strTexture);
        if (nLength >= FW_MESH_TEXTURE_NAME_CCH) continue;
        std::memcpy(m_strMaterials[i], strTexture, nLength + 1);
        // The stored name is taken as UTF-8 and converted to wide characters for the path checks.
        const std::wstring strName = Utf8ToWide(m_strMaterials[i]);
        if (!IsContainedName(strName.c_str())) continue;

        D3DXIMAGE_INFO info{};
        // A texture that cannot be located leaves its subset untextured, and the load still
        // succeeds.
        if (!LocateTexture(strPath, strName.c_str(), strTexturePath, &info)) continue;
        // The layer's image files hold 2-D textures only; any other kind
        // leaves the subset untextured.
        if (info.ResourceType != D3DRTYPE_TEXTURE) continue;
        IDirect3DTexture9* pTexture = nullptr;
        // A failed creation also leaves the slot null.
        if (SUCCEEDED(D3DXCreateTextureFromFile(pd3dDevice, strTexturePath, &pTexture))) m_pTextures[i] = pTexture;
    }
    return S_OK;
}

// Textures are released over m_dwNumMaterials before the count is reset to 0, so the count must
// match the arrays.
void CFWMesh::FreeMaterials() {
    if (m_pTextures != nullptr)
        for (DWORD i = 0; i < m_dwNumMaterials; ++i) SAFE_RELEASE(m_pTextures[i]);
    delete[] m_pTextures;
    delete[] m_pMaterials;
    delete[] m_strMaterials;
    m_pTextures = nullptr;
    m_pMaterials = nullptr;
    m_strMaterials = nullptr;
    m_dwNumMaterials = 0;
}

// Releases the previous buffers and declaration, then takes the mesh's counts, buffers and layout.
// A failed GetDeclaration leaves m_pDecl null.
void CFWMesh::CacheDeviceObjects(IDirect3DDevice9* pd3dDevice) {
    InvalidateDeviceObjects();
    m_dwNumVertices = m_pMesh->GetNumVertices();
    m_dwNumFaces = m_pMesh->GetNumFaces();
    m_dwBytesPerVertex = m_pMesh->GetNumBytesPerVertex();
    m_pMesh->GetIndexBuffer(&m_pIB);
    m_pMesh->GetVertexBuffer(&m_pVB);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (SUCCEEDED(m_pMesh->GetDeclaration(decl))) pd3dDevice->CreateVertexDeclaration(decl, &m_pDecl);
}

// With no mesh there is nothing to convert, so the call succeeds without doing anything. The clone
// keeps the mesh's current options.
HRESULT CFWMesh::SetVertexDecl(IDirect3DDevice9* pd3dDevice, const D3DVERTEXELEMENT9* pDecl, bool bAutoComputeNormals,
                               bool bAutoComputeTangents, bool bSplitVertexForOptimalTangents) {
    if (m_pMesh == nullptr) return S_OK;
    if (pd3dDevice == nullptr || pDecl == nullptr) return E_INVALIDARG;
    ID3DXMesh* pClone = nullptr;
    if (FAILED(m_pMesh->CloneMesh(m_pMesh->GetOptions(), pDecl, pd3dDevice, &pClone))) {
        SAFE_RELEASE(pClone);
        return E_FAIL;
    }
    D3DVERTEXELEMENT9 oldDecl[MAX_FVF_DECL_SIZE];
    // When the old layout cannot be read, it counts as empty, so any normal or tangent in pDecl
    // counts as newly added.
    if (FAILED(m_pMesh->GetDeclaration(oldDecl))) oldDecl[0] = D3DDECL_END();
    const bool bHadNormal = LayoutHas(oldDecl, D3DDECLUSAGE_NORMAL);
    const bool bHadTangent = LayoutHas(oldDecl, D3DDECLUSAGE_TANGENT);
    const bool bHasNormal = LayoutHas(pDecl, D3DDECLUSAGE_NORMAL);
    const bool bHasTangent = LayoutHas(pDecl, D3DDECLUSAGE_TANGENT);
    // Normals are computed only when pDecl newly adds them and auto-compute is on. Tangents need a
    // normal in pDecl, no tangent in the old layout, and the flag. Example: going from
    // position+normal+texcoord to a layout that adds a tangent computes tangents but leaves the
    // existing normals alone.
    return AdoptClone(pd3dDevice, pClone, !bHadNormal && bHasNormal && bAutoComputeNormals,
                      bHasNormal && bHasTangent && !bHadTangent && bAutoComputeTangents,
                      bSplitVertexForOptimalTangents);
}

// An FVF change can trigger normal computation but never tangent computation.
HRESULT CFWMesh::SetFVF(IDirect3DDevice9* pd3dDevice, DWORD dwFVF) {
    if (m_pMesh == nullptr) return S_OK;
    if (pd3dDevice == nullptr) return E_INVALIDARG;
    ID3DXMesh* pClone = nullptr;
    if (FAILED(m_pMesh->CloneMeshFVF(m_pMesh->GetOptions(), dwFVF, pd3dDevice, &pClone))) {
        SAFE_RELEASE(pClone);
        return E_FAIL;
    }
    const bool bHadNormal = (m_pMesh->GetFVF() & D3DFVF_NORMAL) != 0;
    const bool bHasNormal = (dwFVF & D3DFVF_NORMAL) != 0;
    return AdoptClone(pd3dDevice, pClone, !bHadNormal && bHasNormal, false, false);
}

HRESULT CFWMesh::AdoptClone(IDirect3DDevice9* pd3dDevice, ID3DXMesh* pClone, bool bComputeNormals,
                            bool bComputeTangents, bool bSplitVertexForOptimalTangents) {
    // The old mesh is released before anything is computed, so from here on the clone is the mesh.
    SAFE_RELEASE(m_pMesh);
    m_pMesh = pClone;
    // The result of D3DXComputeNormals is not checked.
    if (bComputeNormals) D3DXComputeNormals(m_pMesh, nullptr);
    // The mesh has the new layout now, also when its tangents fail: the
    // counts and caches follow the mesh they describe either way.
    const HRESULT hr = bComputeTangents ? ComputeTangents(bSplitVertexForOptimalTangents) : S_OK;
    // Device objects are rebuilt only if some were cached before; otherwise only the counts are
    // refreshed.
    const bool bCached = m_pVB != nullptr || m_pIB != nullptr || m_pDecl != nullptr;
    if (bCached) {
        CacheDeviceObjects(pd3dDevice);
    } else {
        m_dwNumVertices = m_pMesh->GetNumVertices();
        m_dwNumFaces = m_pMesh->GetNumFaces();
        m_dwBytesPerVertex = m_pMesh->GetNumBytesPerVertex();
    }
    return hr;
}

HRESULT CFWMesh::ComputeTangents(bool bSplitVertexForOptimalTangents) {
    DWORD* pAdjacency = new (std::nothrow) DWORD[size_t(m_pMesh->GetNumFaces()) * 3];
    if (pAdjacency == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = m_pMesh->GenerateAdjacency(kAdjacencyEpsilon, pAdjacency);
    if (FAILED(hr))
        FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), hr, L"m_pMesh->GenerateAdjacency(1e-6f,rgdwAdjacency)",
                true);
    // Partial-edge, singular-point and normal-edge thresholds: splitting
    // vertices for optimal tangents, or keeping them (-1.01: never split).
    const float fPartialEdge = bSplitVertexForOptimalTangents ? 0.01f : -1.01f;
    const float fSingularPoint = bSplitVertexForOptimalTangents ? 0.25f : 0.01f;
    const float fNormalEdge = bSplitVertexForOptimalTangents ? 0.01f : -1.01f;
    ID3DXMesh* pTangents = nullptr;
    // Reads texture coordinate set 0 and writes the U direction to TANGENT 0 and the normals to
    // NORMAL 0. The V direction is not written (D3DX_DEFAULT).
    hr = D3DXComputeTangentFrameEx(m_pMesh, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TANGENT, 0, D3DX_DEFAULT, 0,
                                   D3DDECLUSAGE_NORMAL, 0, 0, pAdjacency, fPartialEdge, fSingularPoint, fNormalEdge,
                                   &pTangents, nullptr);
    delete[] pAdjacency;
    // On failure the mesh stays as it was, without tangents.
    if (FAILED(hr)) return hr;
    SAFE_RELEASE(m_pMesh);
    m_pMesh = pTangents;
    return S_OK;
}

// Does no work and always succeeds; the meshes these functions create live in the managed pool.
HRESULT CFWMesh::RestoreDeviceObjects(IDirect3DDevice9* /*pd3dDevice*/) { return S_OK; }

// Drops only the cached buffers and declaration; the mesh and its materials stay.
HRESULT CFWMesh::InvalidateDeviceObjects() {
    SAFE_RELEASE(m_pIB);
    SAFE_RELEASE(m_pVB);
    SAFE_RELEASE(m_pDecl);
    return S_OK;
}

// Can be called on an empty mesh, since each release skips null pointers.
HRESULT CFWMesh::Destroy() {
    InvalidateDeviceObjects();
    FreeMaterials();
    SAFE_RELEASE(m_pMesh);
    return S_OK;
}

// With materials on, opaque subsets are drawn first with their material and texture, then alpha
// subsets. With materials off, the opaque step draws every subset with whatever state the device
// already has, and the alpha step is skipped.
HRESULT CFWMesh::Render(IDirect3DDevice9* pd3dDevice, bool bDrawOpaqueSubsets, bool bDrawAlphaSubsets) {
    if (m_pMesh == nullptr || pd3dDevice == nullptr) return E_FAIL;
    auto setSubset = [&](DWORD i) {
        pd3dDevice->SetMaterial(&m_pMaterials[i]);
        pd3dDevice->SetTexture(0, m_pTextures[i]);
    };
    if (bDrawOpaqueSubsets) {
        for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
            if (m_bUseMaterials) {
                if (!SubsetIsOpaque(i)) continue;
                setSubset(i);
            }
            m_pMesh->DrawSubset(i);
        }
    }
    if (bDrawAlphaSubsets && m_bUseMaterials) {
        for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
            if (!SubsetHasAlpha(i)) continue;
            setSubset(i);
            m_pMesh->DrawSubset(i);
        }
    }
    return S_OK;
}

// Null handles are skipped, colours are passed as float4 vectors, and the subset selection works
// as in the fixed-function Render.
HRESULT CFWMesh::Render(ID3DXEffect* pEffect, D3DXHANDLE hTexture, D3DXHANDLE hDiffuse, D3DXHANDLE hAmbient,
                        D3DXHANDLE hSpecular, D3DXHANDLE hEmissive, D3DXHANDLE hPower, bool bDrawOpaqueSubsets,
                        bool bDrawAlphaSubsets) {
    if (m_pMesh == nullptr || pEffect == nullptr) return E_FAIL;
    HRESULT hr = S_OK;

    // Sets the given handles from subset i and commits them.
    auto setSubset = [&](DWORD i) {
        const D3DMATERIAL9& m = m_pMaterials[i];
        auto setColour = [&](D3DXHANDLE h, const D3DCOLORVALUE& c) {
            if (h == nullptr) return;
            const D3DXVECTOR4 v(c.r, c.g, c.b, c.a);
            pEffect->SetVector(h, &v);
        };
        if (hTexture != nullptr) pEffect->SetTexture(hTexture, m_pTextures[i]);
        setColour(hDiffuse, m.Diffuse);
        setColour(hAmbient, m.Ambient);
        setColour(hSpecular, m.Specular);
        setColour(hEmissive, m.Emissive);
        if (hPower != nullptr) pEffect->SetFloat(hPower, m.Power);
        // The values are set inside a pass, so they only reach the device once they are committed.
        pEffect->CommitChanges();
    };

    // One pass over the subsets through every pass of the effect; opaque
    // selects the opaque pass, else the alpha pass.
    auto drawPass = [&](bool bOpaque) -> HRESULT {
        UINT cPasses = 0;
        // With flags 0 the effect saves the device state on Begin and restores it on End.
        HRESULT hrPass = pEffect->Begin(&cPasses, 0);
        if (FAILED(hrPass)) return hrPass;
        for (UINT p = 0; p < cPasses; ++p) {
            pEffect->BeginPass(p);
            for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
                if (m_bUseMaterials) {
                    if (bOpaque ? !SubsetIsOpaque(i) : !SubsetHasAlpha(i)) continue;
                    setSubset(i);
                }
                m_pMesh->DrawSubset(i);
            }
            pEffect->EndPass();
        }
        pEffect->End();
        return S_OK;
    };

    // The opaque pass runs before the alpha pass. With materials off only this call runs, and it
    // draws every subset.
    if (bDrawOpaqueSubsets) FW_CHECK_RETURN(drawPass(true));
    if (bDrawAlphaSubsets && m_bUseMaterials) FW_CHECK_RETURN(drawPass(false));
    return hr;
}
