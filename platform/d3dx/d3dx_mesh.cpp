/*
 * Implements ID3DXMesh over an in-memory MeshData, along with the .x loaders, the mesh creators
 * and the FVF and declaration converters. Mesh treats MeshData as the authoritative copy: locks
 * hand out pointers straight into it, and unlocks copy the changed bytes to the device's vertex
 * and index buffers when those exist. EnsureBuffers makes the device buffers and the declaration
 * lazily. DrawSubset draws the runs in m_subsets, which BuildSubsets rebuilds after any change of
 * indices, attributes or attribute table. The loaders read bytes, parse them into XMesh objects,
 * merge these through MeshFromXMeshes, and return the adjacency and material buffers with the new
 * Mesh.
 */
#include "platform/d3dx/d3dx_mesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/file_read.h"
#include "platform/d3dx/d3dx_internal.h"
#include "platform/device/device_core_internal.h"
#include "platform/formats/xfile.h"
#include "platform/window/system.h"

namespace {

// One run of faces drawn for a subset.
struct Subset {
    // faceStart and faceCount count triangles. vertexStart and vertexCount are the range of vertex
    // indices those faces use, passed to DrawIndexedPrimitive as the minimum vertex index and the
    // vertex count.
    DWORD attrib;
    DWORD faceStart, faceCount;
    DWORD vertexStart, vertexCount;
};

// The only ID3DXMesh built in this file. D3DXComputeNormals reaches its data through dynamic_cast,
// so it refuses any other implementation.
class Mesh final : public ID3DXMesh {
public:
    // Holds a device reference for the mesh's whole life. Every caller of MakeMesh passes a device
    // it has already checked for null.
    explicit Mesh(IDirect3DDevice9* device) : m_device(device) { m_device->AddRef(); }
    ~Mesh() override {
        // The buffers and the declaration were made on m_device, so they are released before the
        // device reference is dropped.
        ReleaseBuffers();
        m_device->Release();
    }

    // Takes the data; the device objects are made when first needed.
    HRESULT Init(MeshData&& data);
    // Gives write access to the in-memory data. A caller that changes vertices must call
    // UploadVertices afterwards, as D3DXComputeNormals does.
    MeshData& Data() { return m_data; }
    // After the vertices changed in memory.
    HRESULT UploadVertices() { return m_vb ? Upload(m_vb, m_data.VertexBytes(), m_data.VertexBytesSize()) : S_OK; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return ReferenceDeviceTo(m_device, device); }
    DWORD GetNumFaces() override { return m_data.GetNumFaces(); }
    DWORD GetNumVertices() override { return m_data.GetNumVertices(); }
    DWORD GetNumBytesPerVertex() override { return m_data.GetNumBytesPerVertex(); }
    DWORD GetOptions() override { return m_data.GetOptions(); }
    // Returns 0 when the declaration has no FVF equivalent, as D3DXFVFFromDeclarator judges it
    // (for instance, an element outside stream 0).
    DWORD GetFVF() override {
        DWORD fvf = 0;
        return SUCCEEDED(D3DXFVFFromDeclarator(m_data.Declaration().data(), &fvf)) ? fvf : 0;
    }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
        if (!declaration) return D3DERR_INVALIDCALL;
        const auto& decl = m_data.Declaration();
        // Copies at most MAX_FVF_DECL_SIZE elements, so a caller's fixed-size array cannot
        // overrun.
        std::copy(decl.begin(), decl.begin() + std::min<size_t>(decl.size(), MAX_FVF_DECL_SIZE), declaration);
        return S_OK;
    }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override {
        if (!buffer) return D3DERR_INVALIDCALL;
        *buffer = nullptr;
        // Makes the device buffers first if needed, so the caller receives a buffer already filled
        // from memory. The reference added below belongs to the caller.
        if (HRESULT hr = EnsureBuffers(); FAILED(hr)) return hr;
        *buffer = m_vb;
        m_vb->AddRef();
        return S_OK;
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override {
        if (!buffer) return D3DERR_INVALIDCALL;
        *buffer = nullptr;
        if (HRESULT hr = EnsureBuffers(); FAILED(hr)) return hr;
        *buffer = m_ib;
        m_ib->AddRef();
        return S_OK;
    }

    // The pointer goes into the in-memory copy, not into a device buffer. Nothing reaches the
    // device until the matching unlock.
    HRESULT LockVertexBuffer(DWORD flags, void** data) override {
        return Lock(&m_vertexLock, flags, m_data.VertexBytes(), reinterpret_cast<void**>(data));
    }
    HRESULT UnlockVertexBuffer() override {
        if (!m_vertexLock.locked) return D3DERR_INVALIDCALL;
        m_vertexLock.locked = false;
        // A write lock re-uploads the whole vertex array. A read-only lock skips the copy.
        return m_vertexLock.readOnly ? S_OK : UploadVertices();
    }
    HRESULT LockIndexBuffer(DWORD flags, void** data) override {
        return Lock(&m_indexLock, flags, m_data.IndexBytes(), data);
    }
    HRESULT UnlockIndexBuffer() override {
        if (!m_indexLock.locked) return D3DERR_INVALIDCALL;
        m_indexLock.locked = false;
        if (m_indexLock.readOnly) return S_OK;
        // Changed indices may now point past the vertices, so validity is rechecked before any
        // draw. Subsets are rebuilt because, without a table, their vertex ranges come from the
        // indices.
        m_valid = SUCCEEDED(m_data.Validate());
        HRESULT hr = UploadIndices();
        return SUCCEEDED(hr) ? BuildSubsets() : hr;
    }
    // *data receives a DWORD pointer even when Lock fails, since p stays null in that case.
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override {
        void* p = nullptr;
        HRESULT hr = Lock(&m_attributeLock, flags, m_data.Attributes(), &p);
        if (data) *data = static_cast<DWORD*>(p);
        return hr;
    }
    HRESULT UnlockAttributeBuffer() override {
        if (!m_attributeLock.locked) return D3DERR_INVALIDCALL;
        m_attributeLock.locked = false;
        if (m_attributeLock.readOnly) return S_OK;
        // Changed attributes can contradict a stored table. For example, a table giving faces 0..9
        // attribute 0 no longer matches once face 3 is set to 1. The table is then dropped, and
        // subsets fall back to runs of equal attributes.
        if (!TableMatchesAttributes()) m_data.SetAttributeTable(nullptr, 0);
        return BuildSubsets();
    }

    // With a null table, only the needed entry count is reported. Otherwise min(*size, table size)
    // entries are copied and that count is written back. A null size copies the whole table, so
    // the caller's array must hold it all.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
        const auto& t = m_data.AttributeTable();
        if (!table) {
            if (!size) return D3DERR_INVALIDCALL;
            *size = static_cast<DWORD>(t.size());
            return S_OK;
        }
        const size_t n = size ? std::min<size_t>(*size, t.size()) : t.size();
        std::copy(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n), table);
        if (size) *size = static_cast<DWORD>(n);
        return S_OK;
    }
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override;
    HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) override {
        if (!adjacency) return D3DERR_INVALIDCALL;
        return MeshGenerateAdjacency(m_data, epsilon, adjacency);
    }
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override;
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     ID3DXBuffer** vertexRemap, ID3DXMesh** out) override;
    HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                      ID3DXMesh** out) override;
    // A bad FVF returns D3DXDeclaratorFromFVF's error, with *out already cleared.
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** out) override {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        if (out) *out = nullptr;
        HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
        return FAILED(hr) ? hr : CloneMesh(options, decl, device, out);
    }
    HRESULT DrawSubset(DWORD attribId) override;

private:
    // One per buffer. Only one lock at a time is allowed, and readOnly decides whether the unlock
    // uploads and rechecks.
    struct LockState {
        bool locked = false;
        bool readOnly = false;
    };
    static HRESULT Lock(LockState* state, DWORD flags, void* bytes, void** data) {
        // A second lock before the unlock is refused, not counted.
        if (!data || state->locked) return D3DERR_INVALIDCALL;
        state->locked = true;
        state->readOnly = (flags & D3DLOCK_READONLY) != 0;
        *data = bytes;
        return S_OK;
    }
    template <class Buffer>
    static HRESULT Upload(Buffer* buffer, const void* bytes, size_t size) {
        void* target = nullptr;
        // Locks the whole buffer (offset 0, size 0) and copies size bytes. MakeBuffers created the
        // buffer with that same size, and OptimizeInplace remakes the buffers when the sizes
        // change.
        HRESULT hr = buffer->Lock(0, 0, &target, 0);
        if (FAILED(hr)) return hr;
        std::memcpy(target, bytes, size);
        return buffer->Unlock();
    }
    // With no index buffer yet nothing is copied, because MakeBuffers uploads the current data
    // when it runs.
    HRESULT UploadIndices() { return m_ib ? Upload(m_ib, m_data.IndexBytes(), m_data.IndexBytesSize()) : S_OK; }
    // The device's buffers and declaration, made at the first draw (or when
    // handed out), so meshes that are only converted never reach the device.
    HRESULT EnsureBuffers() { return m_vb && m_ib && m_decl ? S_OK : MakeBuffers(); }
    HRESULT MakeBuffers();
    void ReleaseBuffers() {
        // Used both on destruction and before remaking. SAFE_RELEASE leaves the pointers null, so
        // EnsureBuffers will make them again.
        SAFE_RELEASE(m_decl);
        SAFE_RELEASE(m_vb);
        SAFE_RELEASE(m_ib);
    }
    bool TableMatchesAttributes() const;
    HRESULT BuildSubsets();

    IDirect3DDevice9* m_device;
    // The authoritative data. The device buffers only mirror it.
    MeshData m_data;
    // Null until EnsureBuffers runs. From then on, unlocks and optimizations keep it in step with
    // m_data.
    IDirect3DVertexBuffer9* m_vb = nullptr;
    IDirect3DIndexBuffer9* m_ib = nullptr;
    IDirect3DVertexDeclaration9* m_decl = nullptr;
    std::vector<Subset> m_subsets;  // what DrawSubset draws, by attribute
    bool m_valid = true;            // every index names a vertex
    LockState m_vertexLock, m_indexLock, m_attributeLock;
};

// Either system-memory option puts both buffers in system memory; otherwise they go in the managed
// pool. The three objects are either all made and filled, or all released on any failure, so
// EnsureBuffers never sees a partial set.
HRESULT Mesh::MakeBuffers() {
    ReleaseBuffers();
    const DWORD options = m_data.GetOptions();
    const D3DPOOL pool =
        (options & (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM)) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    HRESULT hr = m_device->CreateVertexBuffer(static_cast<UINT>(m_data.VertexBytesSize()), 0, 0, pool, &m_vb, nullptr);
    if (SUCCEEDED(hr))
        hr = m_device->CreateIndexBuffer(static_cast<UINT>(m_data.IndexBytesSize()), 0,
                                         m_data.Uses32BitIndices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool, &m_ib,
                                         nullptr);
    if (SUCCEEDED(hr)) hr = m_device->CreateVertexDeclaration(m_data.Declaration().data(), &m_decl);
    // The uploads come only after both buffers exist, because UploadVertices and UploadIndices do
    // nothing while the buffers are null.
    if (SUCCEEDED(hr)) hr = UploadVertices();
    if (SUCCEEDED(hr)) hr = UploadIndices();
    if (FAILED(hr)) ReleaseBuffers();
    return hr;
}

// Indices that name no vertex do not fail creation. They clear m_valid, so DrawSubset returns
// D3DXERR_INVALIDMESH instead.
HRESULT Mesh::Init(MeshData&& data) {
    m_data = std::move(data);
    m_valid = SUCCEEDED(m_data.Validate());
    return BuildSubsets();
}

// True when the table is empty, or when each range lies within the faces, each face in a range
// carries that range's attribute, and the range counts add up to the face count.
bool Mesh::TableMatchesAttributes() const {
    const auto& table = m_data.AttributeTable();
    if (table.empty()) return true;
    const DWORD* attr = m_data.Attributes();
    DWORD covered = 0;
    for (const D3DXATTRIBUTERANGE& r : table) {
        // The bound is written as FaceCount > faces - FaceStart so that a large FaceStart +
        // FaceCount cannot wrap around.
        if (r.FaceStart > m_data.GetNumFaces() || r.FaceCount > m_data.GetNumFaces() - r.FaceStart) return false;
        for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f)
            if (attr[f] != r.AttribId) return false;
        covered += r.FaceCount;
    }
    return covered == m_data.GetNumFaces();
}

// A stored table takes precedence: its non-empty, in-bounds ranges are copied with their own
// vertex ranges. Otherwise runs of equal consecutive attributes become subsets. For example,
// attributes 0,0,1,0 give three subsets: faces 0..1 with attribute 0, face 2 with 1, and face 3
// with 0. DrawSubset(0) then draws two runs.
HRESULT Mesh::BuildSubsets() {
    try {
        m_subsets.clear();
        const auto& table = m_data.AttributeTable();
        if (!table.empty()) {
            for (const D3DXATTRIBUTERANGE& r : table)
                if (r.FaceCount > 0 && r.FaceStart <= m_data.GetNumFaces() &&
                    r.FaceCount <= m_data.GetNumFaces() - r.FaceStart)
                    m_subsets.push_back({r.AttribId, r.FaceStart, r.FaceCount, r.VertexStart, r.VertexCount});
            return S_OK;
        }
        // Runs of consecutive faces with the same attribute.
        const DWORD faces = m_data.GetNumFaces();
        const DWORD* attr = m_data.Attributes();
        DWORD start = 0;
        while (start < faces) {
            DWORD end = start + 1;
            while (end < faces && attr[end] == attr[start]) ++end;
            // Each run has at least one face, so at least three indices set lo and hi. For
            // example, indices spanning 4..9 give vertexStart 4 and vertexCount 9 - 4 + 1 = 6.
            DWORD lo = ~0u, hi = 0;
            for (size_t i = static_cast<size_t>(start) * 3; i < static_cast<size_t>(end) * 3; ++i) {
                const DWORD v = m_data.GetIndex(i);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            m_subsets.push_back({attr[start], start, end - start, lo, hi - lo + 1});
            start = end;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Every range is checked before any is stored, so one bad entry leaves the old table in place. A
// null table with size 0 clears it, and subsets return to attribute runs.
HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
    if (!table && size) return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < size; ++i)
        if (table[i].FaceStart > m_data.GetNumFaces() || table[i].FaceCount > m_data.GetNumFaces() - table[i].FaceStart)
            return D3DERR_INVALIDCALL;
    try {
        m_data.SetAttributeTable(table, size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return BuildSubsets();
}

// Binds the declaration, stream 0 and the indices, then issues one draw per subset with this
// attribute. An attribute with no subset binds state, draws nothing and returns S_OK. The start
// index is faceStart * 3, since each face takes three indices.
HRESULT Mesh::DrawSubset(DWORD attribId) {
    if (!m_valid) return D3DXERR_INVALIDMESH;
    HRESULT hr = EnsureBuffers();
    if (SUCCEEDED(hr)) hr = m_device->SetVertexDeclaration(m_decl);
    if (SUCCEEDED(hr)) hr = m_device->SetStreamSource(0, m_vb, 0, m_data.GetNumBytesPerVertex());
    if (SUCCEEDED(hr)) hr = m_device->SetIndices(m_ib);
    if (FAILED(hr)) return hr;
    for (const Subset& s : m_subsets) {
        if (s.attrib != attribId) continue;
        hr = m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, s.vertexStart, s.vertexCount, s.faceStart * 3,
                                            s.faceCount);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// If Init fails, Release drops the only reference to the new mesh. *out is written only on
// success, and each caller passes a non-null out.
HRESULT MakeMesh(IDirect3DDevice9* device, MeshData&& data, ID3DXMesh** out) {
    auto* mesh = new (std::nothrow) Mesh(device);
    if (!mesh) return E_OUTOFMEMORY;
    HRESULT hr = mesh->Init(std::move(data));
    if (FAILED(hr)) {
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return S_OK;
}

// Copies the DWORDs into a new buffer. An empty vector asks for a buffer of zero bytes and copies
// nothing.
HRESULT RemapBuffer(const std::vector<DWORD>& remap, ID3DXBuffer** out) {
    ID3DXBuffer* b = nullptr;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(remap.size() * sizeof(DWORD)), &b);
    if (FAILED(hr)) return hr;
    if (!remap.empty()) std::memcpy(b->GetBufferPointer(), remap.data(), remap.size() * sizeof(DWORD));
    *out = b;
    return S_OK;
}

HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                              ID3DXBuffer** vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    // Refused while any lock is held, because the reordering would move data under the caller's
    // pointer.
    if (m_vertexLock.locked || m_indexLock.locked || m_attributeLock.locked) return D3DERR_INVALIDCALL;
    try {
        // Sized to the vertex count before optimizing, and filled by MeshOptimize only when the
        // caller asked for a remap buffer.
        std::vector<DWORD> remap(vertexRemap ? m_data.GetNumVertices() : 0);
        // These sizes decide below whether the existing device buffers can be refilled in place or
        // must be remade.
        const size_t oldVertexBytes = m_data.VertexBytesSize(), oldIndexBytes = m_data.IndexBytesSize();
        HRESULT hr =
            MeshOptimize(&m_data, flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap ? remap.data() : nullptr);
        if (FAILED(hr)) return hr;
        m_valid = SUCCEEDED(m_data.Validate());
        // If the byte sizes changed, the old buffers no longer fit Upload's memcpy, so they are
        // remade. Otherwise they are refilled, and without a vertex buffer the uploads do nothing.
        if (m_vb && (m_data.VertexBytesSize() != oldVertexBytes || m_data.IndexBytesSize() != oldIndexBytes)) {
            hr = MakeBuffers();
        } else {
            hr = UploadVertices();
            if (SUCCEEDED(hr)) hr = UploadIndices();
        }
        // Subsets must follow the new face order.
        if (SUCCEEDED(hr)) hr = BuildSubsets();
        if (SUCCEEDED(hr) && vertexRemap) hr = RemapBuffer(remap, vertexRemap);
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Works on a clone so this mesh stays untouched. The clone keeps this mesh's declaration and goes
// to a new mesh on m_device.
HRESULT Mesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                       ID3DXBuffer** vertexRemap, ID3DXMesh** out) {
    if (vertexRemap) *vertexRemap = nullptr;
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    try {
        // The copy takes the new options: the mesh bits of the flags.
        MeshData copy;
        HRESULT hr = MeshClone(m_data, flags & 0x003FFFFFu, m_data.Declaration().data(), &copy);
        if (FAILED(hr)) return hr;
        std::vector<DWORD> remap(vertexRemap ? copy.GetNumVertices() : 0);
        hr = MeshOptimize(&copy, flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap ? remap.data() : nullptr);
        if (FAILED(hr)) return hr;
        ID3DXMesh* mesh = nullptr;
        hr = MakeMesh(m_device, std::move(copy), &mesh);
        if (FAILED(hr)) return hr;
        if (vertexRemap) {
            hr = RemapBuffer(remap, vertexRemap);
            // A failed remap buffer releases the new mesh, so *out stays null rather than
            // half-returned.
            if (FAILED(hr)) {
                mesh->Release();
                return hr;
            }
        }
        *out = mesh;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// The new mesh belongs to the given device, which may differ from m_device. MeshClone converts the
// vertices to the new declaration. Its E_INVALIDARG becomes D3DERR_INVALIDCALL, like the other
// argument errors here.
HRESULT Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                        ID3DXMesh** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!declaration || !device) return D3DERR_INVALIDCALL;
    MeshData copy;
    HRESULT hr = MeshClone(m_data, options, declaration, &copy);
    if (FAILED(hr)) return hr == E_INVALIDARG ? D3DERR_INVALIDCALL : hr;
    return MakeMesh(device, std::move(copy), out);
}

// The out arguments of a load, cleared.
struct LoadOutputs {
    // The caller's optional out pointers. A null pointer means that output is neither written nor
    // built.
    ID3DXBuffer** adjacency;
    ID3DXBuffer** materials;
    ID3DXBuffer** effectInstances;
    DWORD* numMaterials;
    ID3DXMesh** mesh;

    // Runs first, so each non-null out argument holds a defined value even after an early failure.
    void Clear() const {
        if (adjacency) *adjacency = nullptr;
        if (materials) *materials = nullptr;
        if (effectInstances) *effectInstances = nullptr;
        if (numMaterials) *numMaterials = 0;
        if (mesh) *mesh = nullptr;
    }
};

// Builds the mesh of the given .x meshes and the loader's buffers.
HRESULT LoadFromXMeshes(const char* what, const std::string& source, std::span<const XMesh> meshes, DWORD options,
                        IDirect3DDevice9* device, const LoadOutputs& outputs);

// Checks the arguments, parses the bytes into an XFile, and hands its meshes to LoadFromXMeshes.
// Each failure writes a trace line naming the call and the source. Null data is accepted only
// together with size 0.
HRESULT LoadFromMemory(const char* what, const std::string& source, const uint8_t* data, size_t size, DWORD options,
                       IDirect3DDevice9* device, ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                       ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh) {
    const LoadOutputs out{adjacency, materials, effectInstances, numMaterials, mesh};
    out.Clear();
    if (!device || !mesh || (!data && size)) {
        platform_detail::Trace(what, source + ": invalid argument", D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    try {
        XFile file;
        std::string error;
        if (HRESULT hr = XFileParse(data, size, &file, &error); FAILED(hr)) {
            platform_detail::Trace(what, source + ": " + error, hr);
            return hr;
        }
        return LoadFromXMeshes(what, source, file.meshes, options, device, out);
    } catch (const std::bad_alloc&) {
        platform_detail::Trace(what, source + ": out of memory", E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
}

// Merges the meshes, then builds the adjacency buffer, the material buffer and the mesh. The
// outputs are written only after all three succeed, so any failure leaves them as Clear set them.
HRESULT LoadFromXMeshes(const char* what, const std::string& source, std::span<const XMesh> meshes, DWORD options,
                        IDirect3DDevice9* device, const LoadOutputs& outputs) {
    ID3DXBuffer** adjacency = outputs.adjacency;
    ID3DXBuffer** materials = outputs.materials;
    DWORD* numMaterials = outputs.numMaterials;
    ID3DXMesh** mesh = outputs.mesh;
    try {
        std::string error;
        MeshData meshData;
        std::vector<XMaterial> list;
        std::vector<DWORD> adjacent;
        // Adjacency is computed only when the caller asked for it.
        HRESULT hr = MeshFromXMeshes(meshes, options, &meshData, &list, adjacency ? &adjacent : nullptr, &error);
        if (FAILED(hr)) {
            platform_detail::Trace(what, source + ": " + error, hr);
            return hr;
        }

        ID3DXBuffer* adjacencyBuffer = nullptr;
        ID3DXBuffer* materialBuffer = nullptr;
        // Releases whichever buffers were made so far, then traces the failure.
        auto fail = [&](HRESULT code, const char* message) {
            SAFE_RELEASE(adjacencyBuffer);
            SAFE_RELEASE(materialBuffer);
            platform_detail::Trace(what, source + ": " + message, code);
            return code;
        };
        if (adjacency) {
            hr = RemapBuffer(adjacent, &adjacencyBuffer);
            if (FAILED(hr)) return fail(hr, "out of memory");
        }
        if (materials) {
            // A single buffer holds the D3DXMATERIAL array followed by the texture names, each
            // with its NUL, so one Release frees both. For example, two materials with one texture
            // "a.png" need 2 * sizeof(D3DXMATERIAL) + 6 bytes.
            size_t bytes = list.size() * sizeof(D3DXMATERIAL);
            for (const XMaterial& m : list)
                if (!m.textureFilename.empty()) bytes += m.textureFilename.size() + 1;
            hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), &materialBuffer);
            if (FAILED(hr)) return fail(hr, "out of memory");
            auto* out = static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
            // The names start right after the array. Each pTextureFilename points into the same
            // buffer, or is null for a material without a texture.
            char* names = reinterpret_cast<char*>(out + list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                out[i].MatD3D = list[i].material;
                out[i].pTextureFilename = nullptr;
                const std::string& name = list[i].textureFilename;
                if (!name.empty()) {
                    std::memcpy(names, name.c_str(), name.size() + 1);
                    out[i].pTextureFilename = names;
                    names += name.size() + 1;
                }
            }
        }
        hr = MakeMesh(device, std::move(meshData), mesh);
        if (FAILED(hr)) return fail(hr, "the device refused the mesh's buffers");
        if (adjacency) *adjacency = adjacencyBuffer;
        if (materials) *materials = materialBuffer;
        if (numMaterials) *numMaterials = static_cast<DWORD>(list.size());
        return S_OK;
    } catch (const std::bad_alloc&) {
        platform_detail::Trace(what, source + ": out of memory", E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
}

}  // namespace

// Converts the path to the platform's native form and reads the whole file. The quoted native path
// names the source in trace lines.
HRESULT D3DXLoadMeshFromX(const wchar_t* path, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                          ID3DXMesh** mesh) {
    constexpr const char* kWhat = "D3DXLoadMeshFromX";
    if (mesh) *mesh = nullptr;
    if (!path) {
        platform_detail::Trace(kWhat, "no file name", D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    const std::string native = PlatformNativePath(path);
    std::vector<uint8_t> bytes;
    std::string error;
    HRESULT hr = ReadFileBytes(native, &bytes, &error);
    if (FAILED(hr)) {
        platform_detail::Trace(kWhat, error, hr);
        return hr;
    }
    return LoadFromMemory(kWhat, "\"" + native + "\"", bytes.data(), bytes.size(), options, device, adjacency,
                          materials, effectInstances, numMaterials, mesh);
}

// The source is named generically in trace lines, since there is no file name.
HRESULT D3DXLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
    return LoadFromMemory("D3DXLoadMeshFromXInMemory", ".x file in memory", static_cast<const uint8_t*>(data), size,
                          options, device, adjacency, materials, effectInstances, numMaterials, mesh);
}

HRESULT D3DXLoadMeshFromXof(ID3DXFileData* meshData, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                            ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                            ID3DXMesh** mesh) {
    constexpr const char* kWhat = "D3DXLoadMeshFromXof";
    const LoadOutputs out{adjacency, materials, effectInstances, numMaterials, mesh};
    out.Clear();
    const XMesh* source = platform_detail::FileDataMesh(meshData);
    if (!source || !device || !mesh) {
        platform_detail::Trace(kWhat, source ? "invalid argument" : "not a mesh object", D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    const std::string name = "mesh " + (source->name.empty() ? std::string("(unnamed)") : "'" + source->name + "'") +
                             " of line " + std::to_string(source->line);
    return LoadFromXMeshes(kWhat, name, std::span<const XMesh>(source, 1), options, device, out);
}

// MeshData::Create sets the sizes and layout. Its E_INVALIDARG becomes D3DERR_INVALIDCALL.
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (!device || !declaration) return D3DERR_INVALIDCALL;
    MeshData data;
    HRESULT hr = data.Create(numFaces, numVertices, options, declaration);
    if (FAILED(hr)) return hr == E_INVALIDARG ? D3DERR_INVALIDCALL : hr;
    return MakeMesh(device, std::move(data), mesh);
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    // Cleared first, so a bad FVF still leaves *mesh null.
    if (mesh) *mesh = nullptr;
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    return FAILED(hr) ? hr : D3DXCreateMesh(numFaces, numVertices, options, decl, device, mesh);
}

// Only meshes made in this file are accepted. Normals are written into memory, then the whole
// vertex array is uploaded.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD* adjacency) {
    auto* m = dynamic_cast<Mesh*>(mesh);
    if (!m) return D3DERR_INVALIDCALL;
    HRESULT hr = MeshComputeNormals(&m->Data(), adjacency);
    return FAILED(hr) ? hr : m->UploadVertices();
}

namespace {
D3DXTangentFrameRequest g_lastTangentFrameRequest;
}  // namespace

const D3DXTangentFrameRequest& D3DXLastTangentFrameRequest() { return g_lastTangentFrameRequest; }

HRESULT D3DXComputeTangentFrameEx(ID3DXMesh*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD options,
                                  const DWORD*, FLOAT partialEdgeThreshold, FLOAT singularPointThreshold,
                                  FLOAT normalEdgeThreshold, ID3DXMesh** out, ID3DXBuffer** vertexMapping) {
    D3DXTangentFrameRequest& request = g_lastTangentFrameRequest;
    ++request.calls;
    request.options = options;
    request.partialEdgeThreshold = partialEdgeThreshold;
    request.singularPointThreshold = singularPointThreshold;
    request.normalEdgeThreshold = normalEdgeThreshold;
    if (out) *out = nullptr;
    if (vertexMapping) *vertexMapping = nullptr;
    return E_NOTIMPL;
}

// Needs room for the elements plus the end marker, so at most MAX_FVF_DECL_SIZE - 1 elements fit.
// An FVF that FvfToElements rejects returns D3DERR_INVALIDCALL.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!platform_detail::FvfToElements(fvf, &elements, nullptr) || elements.size() + 1 > MAX_FVF_DECL_SIZE)
        return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), declaration);
    declaration[elements.size()] = D3DDECL_END();
    return S_OK;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf) {
    if (!declaration || !fvf) return D3DERR_INVALIDCALL;
    // n counts the elements before the end marker. An empty declaration has no FVF.
    const UINT n = DeclLength(declaration);
    if (n == 0) return D3DERR_INVALIDCALL;
    // The format each element asks for; then the format's own layout must be
    // exactly this one.
    DWORD candidate = 0;
    UINT texCount = 0;
    for (UINT i = 0; i < n; ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        // An FVF layout lives in stream 0 only.
        if (e.Stream != 0) return D3DERR_INVALIDCALL;
        switch (e.Usage) {
            case D3DDECLUSAGE_POSITION:
                candidate |= e.Type == D3DDECLTYPE_FLOAT4 ? 0x4002u : D3DFVF_XYZ;
                break;
            case D3DDECLUSAGE_POSITIONT:
                candidate |= D3DFVF_XYZRHW;
                break;
            case D3DDECLUSAGE_NORMAL:
                candidate |= D3DFVF_NORMAL;
                break;
            case D3DDECLUSAGE_PSIZE:
                candidate |= 0x20u;
                break;
            case D3DDECLUSAGE_COLOR:
                candidate |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
                break;
            case D3DDECLUSAGE_TEXCOORD: {
                static const DWORD kSizeBits[4] = {3, 0, 1, 2};  // FLOAT1..FLOAT4
                // Types above FLOAT4 and usage indices of 8 or more have no FVF form. For example,
                // FLOAT3 at usage index 1 sets kSizeBits[2] = 1 shifted to bit 18, and raises
                // texCount to at least 2.
                if (e.Type > D3DDECLTYPE_FLOAT4 || e.UsageIndex >= 8) return D3DERR_INVALIDCALL;
                candidate |= kSizeBits[e.Type] << (16 + 2 * e.UsageIndex);
                // The coordinate-set count is the highest usage index plus one. A gap in the
                // indices is caught by the comparison below, because the FVF would lay out the
                // missing set too.
                texCount = std::max<UINT>(texCount, e.UsageIndex + 1u);
                break;
            }
            default:
                return D3DERR_INVALIDCALL;
        }
    }
    // The texture-coordinate count goes in the bits from 8 upward.
    candidate |= texCount << 8;
    std::vector<D3DVERTEXELEMENT9> expected;
    // The rebuilt layout must match element by element, offsets and types included, so a reordered
    // or padded declaration is refused. For example, a position followed by a normal at offset 12
    // can pass, while a normal placed first fails.
    if (!platform_detail::FvfToElements(candidate, &expected, nullptr) || expected.size() != n)
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < n; ++i)
        if (std::memcmp(&expected[i], &declaration[i], sizeof(D3DVERTEXELEMENT9)) != 0) return D3DERR_INVALIDCALL;
    *fvf = candidate;
    return S_OK;
}
