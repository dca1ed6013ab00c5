// The mesh hierarchy: frames, and the frame that loads a whole .x file.
#include "common/mesh/fwmeshframe.h"

#include <new>
#include <string>

#include "platform/base/format.h"

namespace {

// Calls visit(frame) for a frame, its next siblings and all their children
// (siblings in a loop, children by recursion).
template <class Visit>
void ForEachFrame(CFWMeshFrame* pFirst, Visit visit) {
    // Siblings are followed in this loop and only children recurse, so the recursion depth grows
    // with the nesting of the hierarchy, not with the length of a sibling chain.
    for (CFWMeshFrame* pFrame = pFirst; pFrame != nullptr; pFrame = pFrame->m_pNext) {
        visit(pFrame);
        if (pFrame->m_pChild != nullptr) ForEachFrame(pFrame->m_pChild, visit);
    }
}

// The first frame, in the order ForEachFrame visits them, for which match is
// true; null when none is.
template <class Match>
CFWMeshFrame* FirstFrame(CFWMeshFrame* pFirst, Match match) {
    for (CFWMeshFrame* pFrame = pFirst; pFrame != nullptr; pFrame = pFrame->m_pNext) {
        if (match(pFrame)) return pFrame;
        // A match under a child ends the search before this frame's later siblings are tried; a
        // null result from the child lets the loop go on to the next sibling.
        if (pFrame->m_pChild != nullptr)
            if (CFWMeshFrame* pFound = FirstFrame(pFrame->m_pChild, match)) return pFound;
    }
    return nullptr;
}

// The name of a .x data object; the fallback when it has none.
std::wstring ObjectName(ID3DXFileData* pFileData, const wchar_t* strFallback) {
    size_t size = 0;
    // The first call, with no buffer, only asks for the size, terminator included, so a size of 0
    // or 1 means the object has no name.
    if (FAILED(pFileData->GetName(nullptr, &size)) || size <= 1) return strFallback;
    std::string name(size, '\0');
    if (FAILED(pFileData->GetName(name.data(), &size))) return strFallback;
    // Drops the terminator GetName wrote, so the wide string does not end in a null character:
    // "Box" gives size 4, resized to 3.
    name.resize(size - 1);
    return Utf8ToWide(name);
}

}  // namespace

// --- frames ----------------------------------------------------------------------------------------

CFWMeshFrame::CFWMeshFrame(const wchar_t* strName)
    : m_strName{}, m_pMesh(nullptr), m_pNext(nullptr), m_pChild(nullptr) {
    // A null name leaves m_strName empty from its zero initialisation; a longer name is cut to
    // FW_MESH_NAME_CCH characters, terminator included.
    if (strName != nullptr) StringCchCopyW(m_strName, FW_MESH_NAME_CCH, strName);
    // With the identity, a frame whose file gives no transform matrix places its mesh and children
    // exactly as its parent does.
    D3DXMatrixIdentity(&m_mat);
}

CFWMeshFrame::~CFWMeshFrame() {
    delete m_pMesh;
    // Deleting the first child also deletes that child's siblings and everything below them,
    // through this same destructor.
    delete m_pChild;
    // Each sibling is deleted without its own siblings, which this loop takes.
    CFWMeshFrame* pNext = m_pNext;
    while (pNext != nullptr) {
        CFWMeshFrame* pAfter = pNext->m_pNext;
        // Unlinking before the delete keeps that sibling's destructor from walking the rest of the
        // chain, which this loop still owns.
        pNext->m_pNext = nullptr;
        delete pNext;
        pNext = pAfter;
    }
}

// The search starts at this frame and follows its later siblings as well as all children,
// comparing names without regard to case, and returns the first match.
CFWMesh* CFWMeshFrame::FindMesh(const wchar_t* strMeshName) {
    if (strMeshName == nullptr) return nullptr;
    CFWMeshFrame* pFrame = FirstFrame(this, [&](CFWMeshFrame* f) {
        return f->m_pMesh != nullptr && wcsicmp_portable(f->m_pMesh->m_strName, strMeshName) == 0;
    });
    return pFrame != nullptr ? pFrame->m_pMesh : nullptr;
}

CFWMeshFrame* CFWMeshFrame::FindFrame(const wchar_t* strFrameName) {
    if (strFrameName == nullptr) return nullptr;
    return FirstFrame(this, [&](CFWMeshFrame* f) { return wcsicmp_portable(f->m_strName, strFrameName) == 0; });
}

// Only releases each mesh's resources; the CFWMesh objects and the frames stay until they are
// deleted.
HRESULT CFWMeshFrame::Destroy() {
    ForEachFrame(this, [](CFWMeshFrame* f) {
        if (f->m_pMesh != nullptr) f->m_pMesh->Destroy();
    });
    return S_OK;
}

HRESULT CFWMeshFrame::RestoreDeviceObjects(IDirect3DDevice9* pd3dDevice) {
    // Each mesh's result is ignored, so this always reports S_OK.
    ForEachFrame(this, [&](CFWMeshFrame* f) {
        if (f->m_pMesh != nullptr) f->m_pMesh->RestoreDeviceObjects(pd3dDevice);
    });
    return S_OK;
}

HRESULT CFWMeshFrame::InvalidateDeviceObjects() {
    ForEachFrame(this, [](CFWMeshFrame* f) {
        if (f->m_pMesh != nullptr) f->m_pMesh->InvalidateDeviceObjects();
    });
    return S_OK;
}

HRESULT CFWMeshFrame::Render(IDirect3DDevice9* pd3dDevice, bool bDrawOpaqueSubsets, bool bDrawAlphaSubsets,
                             const D3DXMATRIX* pmatWorld) {
    if (pd3dDevice == nullptr) return E_INVALIDARG;
    D3DXMATRIX matSavedWorld;
    HRESULT hr = pd3dDevice->GetTransform(D3DTS_WORLD, &matSavedWorld);
    if (FAILED(hr)) return hr;
    // Copied before the loop because each RenderOne overwrites the device's world transform; a
    // null pmatWorld makes the device's current world the parent.
    const D3DXMATRIX matParentWorld = pmatWorld != nullptr ? *pmatWorld : matSavedWorld;
    for (CFWMeshFrame* pFrame = this; pFrame != nullptr; pFrame = pFrame->m_pNext) {
        const HRESULT hrFrame = pFrame->RenderOne(pd3dDevice, bDrawOpaqueSubsets, bDrawAlphaSubsets, matParentWorld);
        // Keeps the first failure but still draws the remaining siblings.
        if (SUCCEEDED(hr)) hr = hrFrame;
        // Restoring after each sibling means every sibling composes with the same parent, and the
        // device ends with the world it had on entry.
        pd3dDevice->SetTransform(D3DTS_WORLD, &matSavedWorld);
    }
    return hr;
}

HRESULT CFWMeshFrame::RenderOne(IDirect3DDevice9* pd3dDevice, bool bDrawOpaqueSubsets, bool bDrawAlphaSubsets,
                                const D3DXMATRIX& matParentWorld) {
    // In D3DX's row-vector order the frame's own matrix applies first, then the parent's: a frame
    // translating by (1,0,0) under a parent scaling by 2 puts its origin at (2,0,0).
    const D3DXMATRIX matWorld = m_mat * matParentWorld;
    HRESULT hr = pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (SUCCEEDED(hr) && m_pMesh != nullptr) hr = m_pMesh->Render(pd3dDevice, bDrawOpaqueSubsets, bDrawAlphaSubsets);
    if (m_pChild != nullptr) {
        // Children are drawn even when this frame's transform or mesh failed, with matWorld as
        // their parent.
        const HRESULT hrChildren = m_pChild->Render(pd3dDevice, bDrawOpaqueSubsets, bDrawAlphaSubsets, &matWorld);
        if (SUCCEEDED(hr)) hr = hrChildren;
    }
    return hr;
}

// --- the file --------------------------------------------------------------------------------------

void CFWMeshFile::Clear() {
    // The file object is itself the root frame: everything loaded hangs from its mesh and child
    // list.
    delete m_pMesh;
    delete m_pChild;
    m_pMesh = nullptr;
    m_pChild = nullptr;
}

HRESULT CFWMeshFile::Create(IDirect3DDevice9* pd3dDevice, const wchar_t* strFilename) {
    Clear();
    wchar_t strPath[MAX_PATH];
    // E_INVALIDARG also covers every name FWResolveMeshPath rejects: null, empty or too long for
    // strPath.
    if (pd3dDevice == nullptr || FAILED(FWResolveMeshPath(strPath, strFilename))) return E_INVALIDARG;
    return Load(pd3dDevice, strPath, D3DXF_FILELOAD_FROMFILE);
}

HRESULT CFWMeshFile::CreateFromMemory(IDirect3DDevice9* pd3dDevice, const void* pData, size_t dataSize) {
    Clear();
    if (pd3dDevice == nullptr || pData == nullptr) return E_INVALIDARG;
    // Only points at the caller's bytes, so they must stay valid until Load returns.
    const D3DXF_FILELOADMEMORY memory = {pData, dataSize};
    return Load(pd3dDevice, &memory, D3DXF_FILELOAD_FROMMEMORY);
}

HRESULT CFWMeshFile::Load(IDirect3DDevice9* pd3dDevice, const void* pSource, D3DXF_FILELOADOPTIONS options) {
    ID3DXFile* pFile = nullptr;
    ID3DXFileEnumObject* pEnum = nullptr;
    size_t cChildren = 0;
    HRESULT hr = D3DXFileCreate(&pFile);
    // The standard templates must be registered before enumeration, or mesh and frame objects in
    // the file could not be parsed.
    if (SUCCEEDED(hr)) hr = pFile->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    if (SUCCEEDED(hr)) hr = pFile->CreateEnumObject(pSource, options, &pEnum);
    if (SUCCEEDED(hr)) hr = pEnum->GetChildren(&cChildren);
    for (size_t i = 0; i < cChildren && SUCCEEDED(hr); ++i) {
        ID3DXFileData* pChild = nullptr;
        hr = pEnum->GetChild(i, &pChild);
        // Top-level objects attach to the file object as their parent frame.
        if (SUCCEEDED(hr)) hr = LoadObject(pd3dDevice, pChild, this);
        SAFE_RELEASE(pChild);
    }
    SAFE_RELEASE(pEnum);
    SAFE_RELEASE(pFile);
    // Any failure discards the partly built hierarchy, so a failed load leaves the file empty.
    if (FAILED(hr)) Clear();
    return hr;
}

HRESULT CFWMeshFile::LoadObject(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData, CFWMeshFrame* pParentFrame) {
    GUID type;
    HRESULT hr = pFileData->GetType(&type);
    if (FAILED(hr)) return hr;
    if (type == TID_D3DRMMesh) return LoadMesh(pd3dDevice, pFileData, pParentFrame);
    if (type == TID_D3DRMFrame) return LoadFrame(pd3dDevice, pFileData, pParentFrame);
    if (type == TID_D3DRMFrameTransformMatrix) {
        size_t size = 0;
        const void* pData = nullptr;
        hr = pFileData->Lock(&size, &pData);
        if (FAILED(hr)) return hr;
        // The matrix replaces the enclosing frame's m_mat; a block of any other size leaves it
        // unchanged and fails the whole load.
        if (size == sizeof(D3DXMATRIX)) pParentFrame->m_mat = *static_cast<const D3DXMATRIX*>(pData);
        pFileData->Unlock();
        return size == sizeof(D3DXMATRIX) ? S_OK : E_FAIL;
    }
    // Other object types are skipped without failing the load.
    return S_OK;  // nothing this hierarchy keeps
}

HRESULT CFWMeshFile::LoadFrame(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData, CFWMeshFrame* pParentFrame) {
    auto* pFrame = new (std::nothrow) CFWMeshFrame(ObjectName(pFileData, L"CFWMeshFile_Frame").c_str());
    if (pFrame == nullptr) return E_OUTOFMEMORY;
    // Pushed on the front of the parent's child list, so siblings end up in reverse file order;
    // linking before the children load lets Clear free the frame if a later step fails.
    pFrame->m_pNext = pParentFrame->m_pChild;
    pParentFrame->m_pChild = pFrame;

    size_t cChildren = 0;
    HRESULT hr = pFileData->GetChildren(&cChildren);
    for (size_t i = 0; i < cChildren && SUCCEEDED(hr); ++i) {
        ID3DXFileData* pChild = nullptr;
        hr = pFileData->GetChild(i, &pChild);
        if (SUCCEEDED(hr)) hr = LoadObject(pd3dDevice, pChild, pFrame);
        SAFE_RELEASE(pChild);
    }
    return hr;
}

HRESULT CFWMeshFile::LoadMesh(IDirect3DDevice9* pd3dDevice, ID3DXFileData* pFileData, CFWMeshFrame* pParentFrame) {
    // A second mesh inside the same frame fails the whole load.
    if (pParentFrame->m_pMesh != nullptr) return E_FAIL;  // one mesh per frame
    auto* pMesh = new (std::nothrow) CFWMesh(ObjectName(pFileData, L"CFWMeshFile_Mesh").c_str());
    if (pMesh == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = pMesh->Create(pd3dDevice, pFileData);
    if (FAILED(hr)) {
        delete pMesh;
        return hr;
    }
    pParentFrame->m_pMesh = pMesh;
    return S_OK;
}

HRESULT CFWMeshFile::Render(IDirect3DDevice9* pd3dDevice) {
    if (pd3dDevice == nullptr) return E_INVALIDARG;
    D3DXMATRIX matSavedWorld;
    HRESULT hr = pd3dDevice->GetTransform(D3DTS_WORLD, &matSavedWorld);
    if (FAILED(hr)) return hr;
    // Opaque subsets are drawn first; the alpha subsets follow with source-alpha blending so they
    // can blend over what is already drawn.
    hr = CFWMeshFrame::Render(pd3dDevice, true, false, &matSavedWorld);
    pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const HRESULT hrAlpha = CFWMeshFrame::Render(pd3dDevice, false, true, &matSavedWorld);
    // Blending is left disabled afterwards, and the results of these state calls are not checked.
    pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    pd3dDevice->SetTransform(D3DTS_WORLD, &matSavedWorld);
    // A failure in the opaque pass takes precedence over one in the alpha pass.
    return FAILED(hr) ? hr : hrAlpha;
}
