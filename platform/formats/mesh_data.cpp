/*
 * Builds, checks and transforms indexed triangle meshes held in MeshData: vertex bytes laid out by
 * a D3DVERTEXELEMENT9 declaration, 16- or 32-bit indices chosen by D3DXMESH_32BIT, and one
 * attribute value per face. MeshFromXFile merges the parsed .x meshes into one MeshData, welding
 * corners that share a position and normal index, and can hand the result to
 * MeshGenerateAdjacency. MeshOptimize reorders faces (stable attribute sort, then vertex-cache
 * order from CacheOrderer), renumbers or compacts vertices and remaps adjacency. MeshClone copies
 * vertices into a new layout, and MeshComputeNormals writes angle-weighted normals. The entry
 * points run through Guarded, so allocation failures come back as E_OUTOFMEMORY.
 */
#include "platform/formats/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace {

// Relies on FLOAT1..FLOAT4 being the lowest D3DDECLTYPE values, in order and starting at 0, so a
// type up to FLOAT4 is a float vector of (type - FLOAT1 + 1) components; MeshClone counts
// components the same way.
bool IsFloatType(BYTE type) { return type <= D3DDECLTYPE_FLOAT4; }

// Runs f, turning allocation failures into E_OUTOFMEMORY.
template <class F>
HRESULT Guarded(F&& f) {
    // Both exceptions mean a container could not reach the requested size; any other exception
    // propagates. MeshFromXFile's out-of-range index check also throws length_error, so it too
    // arrives here as E_OUTOFMEMORY.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }
}

// Unpacks the index buffer into plain 32-bit values, three per face, so later steps need not care
// about index width; e.g. 2 faces of a 16-bit mesh give a 6-entry vector.
std::vector<uint32_t> ReadIndices(const MeshData& mesh) {
    std::vector<uint32_t> idx(static_cast<size_t>(mesh.GetNumFaces()) * 3);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = mesh.GetIndex(i);
    return idx;
}

}  // namespace

// --- vertex layouts ------------------------------------------------------------------

UINT DeclLength(const D3DVERTEXELEMENT9* decl) {
    // Counts elements up to the D3DDECL_END marker (Stream 0xFF), excluding it. At most
    // MAXD3DDECLLENGTH + 1 entries are examined; a null declaration, or one with no marker in that
    // range, gives 0, which DeclValidate rejects.
    if (!decl) return 0;
    for (UINT i = 0; i <= static_cast<UINT>(MAXD3DDECLLENGTH); ++i)
        if (decl[i].Stream == 0xFF) return i;
    return 0;
}

// Accepts a declaration only when it has at least one element, every element is on stream 0 and
// has a type DeclTypeSize gives a non-zero size for, no two share a usage and usage index, and
// POSITION 0 exists as FLOAT3; GetPosition and the adjacency code depend on that last rule.
HRESULT DeclValidate(const D3DVERTEXELEMENT9* decl) {
    UINT n = DeclLength(decl);
    if (n == 0) return E_INVALIDARG;
    bool position = false;
    for (UINT i = 0; i < n; ++i) {
        const D3DVERTEXELEMENT9& e = decl[i];
        if (e.Stream != 0 || DeclTypeSize(e.Type) == 0) return E_INVALIDARG;
        for (UINT j = 0; j < i; ++j)
            if (decl[j].Usage == e.Usage && decl[j].UsageIndex == e.UsageIndex) return E_INVALIDARG;
        if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0) {
            if (e.Type != D3DDECLTYPE_FLOAT3) return E_INVALIDARG;
            position = true;
        }
    }
    return position ? S_OK : E_INVALIDARG;
}

// The stride is the end of the furthest element rather than the sum of sizes, so gaps count and
// overlaps are not counted twice; e.g. FLOAT3 at offset 0 and FLOAT2 at offset 24 give 32.
UINT DeclVertexSize(const D3DVERTEXELEMENT9* decl) {
    UINT n = DeclLength(decl);
    UINT size = 0;
    for (UINT i = 0; i < n; ++i)
        if (decl[i].Stream == 0) size = std::max(size, static_cast<UINT>(decl[i].Offset) + DeclTypeSize(decl[i].Type));
    return size;
}

// The result points into decl itself, so it is valid only as long as that array is; null when no
// element matches.
const D3DVERTEXELEMENT9* DeclFind(const D3DVERTEXELEMENT9* decl, BYTE usage, BYTE usageIndex) {
    UINT n = DeclLength(decl);
    for (UINT i = 0; i < n; ++i)
        if (decl[i].Usage == usage && decl[i].UsageIndex == usageIndex) return &decl[i];
    return nullptr;
}

// --- the mesh --------------------------------------------------------------------------

HRESULT MeshData::Create(DWORD faceCount, DWORD vertexCount, DWORD options, const D3DVERTEXELEMENT9* decl) {
    // Every check precedes allocation, so a rejected call leaves the mesh as it was. A 16-bit mesh
    // holds at most 0xFFFF vertices, and faceCount * 3 must fit in 32 bits.
    if (FAILED(DeclValidate(decl))) return E_INVALIDARG;
    if (faceCount == 0 || vertexCount == 0) return E_INVALIDARG;
    if (!(options & D3DXMESH_32BIT) && vertexCount > 0xFFFF) return E_INVALIDARG;
    if (faceCount > 0xFFFFFFFFu / 3) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        UINT n = DeclLength(decl);
        // Copies n + 1 entries so the stored declaration keeps its end marker, which DeclLength
        // and DeclFind on m_decl need.
        std::vector<D3DVERTEXELEMENT9> d(decl, decl + n + 1);
        DWORD stride = DeclVertexSize(decl);
        size_t indexSize = (options & D3DXMESH_32BIT) ? 4 : 2;
        // The vectors are zero-filled, so vertex elements no later copy fills (e.g. texture
        // coordinates of .x submeshes that have none) read as zero.
        std::vector<uint8_t> vertices(static_cast<size_t>(vertexCount) * stride);
        std::vector<uint8_t> indices(static_cast<size_t>(faceCount) * 3 * indexSize);
        std::vector<DWORD> attributes(faceCount);
        // Members change only after all three allocations succeeded, so an allocation failure
        // leaves the old contents whole. The attribute table is cleared because it described the
        // old faces.
        m_decl = std::move(d);
        m_options = options;
        m_stride = stride;
        m_numFaces = faceCount;
        m_numVertices = vertexCount;
        m_vertices = std::move(vertices);
        m_indices = std::move(indices);
        m_attributes = std::move(attributes);
        m_attributeTable.clear();
        return S_OK;
    });
}

// No bounds check: i must be below GetNumFaces() * 3. memcpy reads from the byte buffer without
// assuming alignment.
DWORD MeshData::GetIndex(size_t i) const {
    if (Uses32BitIndices()) {
        uint32_t v;
        std::memcpy(&v, &m_indices[i * 4], 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, &m_indices[i * 2], 2);
    return v;
}

void MeshData::SetIndex(size_t i, DWORD value) {
    if (Uses32BitIndices()) {
        uint32_t v = value;
        std::memcpy(&m_indices[i * 4], &v, 4);
    } else {
        // Values wider than 16 bits are truncated; Create's 0xFFFF vertex limit keeps every valid
        // index within range.
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(&m_indices[i * 2], &v, 2);
    }
}

D3DXVECTOR3 MeshData::GetPosition(DWORD v) const {
    // For a created mesh DeclValidate guarantees POSITION 0 as FLOAT3, so e is found; v must be
    // below the vertex count.
    const D3DVERTEXELEMENT9* e = DeclFind(m_decl.data(), D3DDECLUSAGE_POSITION, 0);
    D3DXVECTOR3 p;
    std::memcpy(&p, &m_vertices[static_cast<size_t>(v) * m_stride + e->Offset], sizeof p);
    return p;
}

// Confirms every index names an existing vertex; MeshOptimize, MeshComputeNormals and
// MeshGenerateAdjacency call this before using index values to address per-vertex arrays.
HRESULT MeshData::Validate() const {
    if (m_numFaces == 0) return D3DXERR_INVALIDMESH;
    for (size_t i = 0; i < static_cast<size_t>(m_numFaces) * 3; ++i)
        if (GetIndex(i) >= m_numVertices) return D3DXERR_INVALIDMESH;
    return S_OK;
}

// --- building from a .x file ---------------------------------------------------------------

HRESULT MeshFromXFile(const XFile& file, DWORD options, MeshData* mesh, std::vector<XMaterial>* materials,
                      std::vector<DWORD>* adjacency, std::string* error) {
    std::string ignored;
    // message refers to the caller's string or a local one, so the code below can assign it
    // without checking for null.
    std::string& message = error ? *error : ignored;
    // First pass: totals the faces and decides the merged layout, which has a normal or
    // texture-coordinate element when any submesh has one.
    uint64_t faceTotal = 0;
    bool anyNormals = false, anyTexCoords = false;
    for (const XMesh& m : file.meshes) {
        faceTotal += m.triangles.size();
        anyNormals = anyNormals || m.HasNormals();
        anyTexCoords = anyTexCoords || m.HasTexCoords();
    }
    if (faceTotal == 0) {
        message = "the file holds no faces";
        return D3DXERR_LOADEDMESHASNODATA;
    }
    // Keeps faceTotal * 3 well inside 32 bits and below Create's limit of 0xFFFFFFFF / 3 faces.
    if (faceTotal > 0x3FFFFFFFu) {
        message = "the file holds too many faces";
        return D3DXERR_INVALIDDATA;
    }
    // Room for position, optional normal, optional texture coordinate and the end marker; with all
    // three the offsets are 0, 12 and 24 and the stride is 32.
    D3DVERTEXELEMENT9 decl[4];
    int n = 0;
    WORD offset = 0;
    decl[n++] = {0, offset, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
    offset += 12;
    WORD normalOffset = 0, texOffset = 0;
    if (anyNormals) {
        normalOffset = offset;
        decl[n++] = {0, offset, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0};
        offset += 12;
    }
    if (anyTexCoords) {
        texOffset = offset;
        decl[n++] = {0, offset, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0};
        offset += 8;
    }
    decl[n] = D3DDECL_END();
    const size_t stride = offset;

    HRESULT hr = Guarded([&]() -> HRESULT {
        std::vector<XMaterial> mats;
        std::vector<uint8_t> vertexBytes;
        std::vector<uint32_t> indices;
        std::vector<DWORD> attributes;
        indices.reserve(static_cast<size_t>(faceTotal) * 3);
        attributes.reserve(static_cast<size_t>(faceTotal));
        // Welding key: position index in the high 32 bits, normal index in the low 32. Cleared per
        // submesh because those indices are local to each XMesh; texture coordinates are taken by
        // position index, so they follow the position.
        std::unordered_map<uint64_t, uint32_t> vertexOf;
        for (const XMesh& m : file.meshes) {
            // materialBase shifts this submesh's attributes past the materials of earlier
            // submeshes; a submesh with no materials gets one default white material so its faces
            // still have an attribute.
            uint32_t materialBase = static_cast<uint32_t>(mats.size());
            if (m.materials.empty()) {
                XMaterial def{};
                def.material.Diffuse = {1, 1, 1, 1};
                def.material.Specular = {0, 0, 0, 1};
                def.material.Emissive = {0, 0, 0, 1};
                mats.push_back(def);
            } else {
                mats.insert(mats.end(), m.materials.begin(), m.materials.end());
            }
            vertexOf.clear();
            for (const XTriangle& t : m.triangles) {
                for (int k = 0; k < 3; ++k) {
                    uint32_t p = t.position[k];
                    uint32_t nn = m.HasNormals() ? t.normal[k] : 0;
                    if (p >= m.positions.size() || (m.HasNormals() && nn >= m.normals.size()))
                        throw std::length_error("index");  // the parser never produces this
                    uint64_t key = (static_cast<uint64_t>(p) << 32) | nn;
                    auto [it, inserted] = vertexOf.try_emplace(key, 0);
                    if (inserted) {
                        // The new vertex's number is the count of vertices already written, e.g.
                        // the fourth distinct corner gets 3.
                        it->second = static_cast<uint32_t>(vertexBytes.size() / stride);
                        size_t at = vertexBytes.size();
                        vertexBytes.resize(at + stride);
                        std::memcpy(&vertexBytes[at], &m.positions[p], 12);
                        // A submesh without normals, in a file where others have them, leaves its
                        // normal bytes zero; texture coordinates are copied only when the position
                        // index also exists in texCoords, else left zero.
                        if (anyNormals && m.HasNormals())
                            std::memcpy(&vertexBytes[at + normalOffset], &m.normals[nn], 12);
                        if (anyTexCoords && m.HasTexCoords() && p < m.texCoords.size())
                            std::memcpy(&vertexBytes[at + texOffset], &m.texCoords[p], 8);
                    }
                    indices.push_back(it->second);
                }
                // With materials the triangle's own material index is used as given, relative to
                // materialBase.
                uint32_t attribute = m.materials.empty() ? 0 : t.material;
                attributes.push_back(materialBase + attribute);
            }
        }
        DWORD vertexCount = static_cast<DWORD>(vertexBytes.size() / stride);
        DWORD opts = options;
        // Switches to 32-bit indices once more than 0xFFFF vertices result, whatever the options
        // say, so Create's 16-bit limit is never hit here.
        if (vertexCount > 0xFFFF) opts |= D3DXMESH_32BIT;
        MeshData result;
        HRESULT r = result.Create(static_cast<DWORD>(faceTotal), vertexCount, opts, decl);
        if (FAILED(r)) return r;
        std::memcpy(result.VertexBytes(), vertexBytes.data(), vertexBytes.size());
        for (size_t i = 0; i < indices.size(); ++i) result.SetIndex(i, indices[i]);
        std::memcpy(result.Attributes(), attributes.data(), attributes.size() * sizeof(DWORD));
        if (adjacency) {
            // Pre-filled with kNoAdjacentFace; epsilon 0 makes MeshGenerateAdjacency match only
            // positions with identical bits, treating -0 as +0.
            adjacency->assign(static_cast<size_t>(faceTotal) * 3, kNoAdjacentFace);
            r = MeshGenerateAdjacency(result, 0.0f, adjacency->data());
            if (FAILED(r)) return r;
        }
        *mesh = std::move(result);
        if (materials) *materials = std::move(mats);
        return S_OK;
    });
    // Guarded reports allocation failure as E_OUTOFMEMORY; every other failure comes from Create
    // or MeshGenerateAdjacency.
    if (hr == E_OUTOFMEMORY)
        message = "out of memory building the mesh";
    else if (FAILED(hr))
        message = "cannot build the mesh";
    return hr;
}

// --- optimisation ----------------------------------------------------------------------------

namespace {

// Orders the faces of one attribute run for a vertex cache of kCacheSize
// entries, after Forsyth's "linear-speed vertex cache optimisation".
class CacheOrderer {
public:
    // Cache positions beyond this count score nothing and are dropped from the simulated cache.
    static constexpr int kCacheSize = 32;

    // faces: indices into idx/3 of the run, reordered in place.
    void Order(const std::vector<uint32_t>& idx, uint32_t* faces, size_t count, std::vector<int32_t>& localOf) {
        // localOf maps global vertex numbers to run-local ones; it must be all -1 on entry and is
        // restored to that at the end, so one array serves every run.
        if (count < 2) return;
        // Local vertex numbering for the run.
        m_vertices.clear();
        // m_corner holds the local vertex number of each corner, three per face of the run.
        m_corner.assign(count * 3, 0);
        for (size_t f = 0; f < count; ++f)
            for (int k = 0; k < 3; ++k) {
                uint32_t v = idx[static_cast<size_t>(faces[f]) * 3 + k];
                if (localOf[v] < 0) {
                    localOf[v] = static_cast<int32_t>(m_vertices.size());
                    m_vertices.push_back(v);
                }
                m_corner[f * 3 + k] = static_cast<uint32_t>(localOf[v]);
            }
        const size_t nv = m_vertices.size();
        // Triangles of each vertex (CSR), with the count still to be drawn.
        m_start.assign(nv + 1, 0);
        // Builds per-vertex triangle lists in compressed form: counts shifted by one, then a
        // prefix sum; e.g. counts 2, 1, 3 give starts 0, 2, 3, 6.
        for (uint32_t c : m_corner) ++m_start[c + 1];
        for (size_t v = 0; v < nv; ++v) m_start[v + 1] += m_start[v];
        // m_active is the fill cursor while building and ends as each vertex's triangle count,
        // which then serves as the count of its triangles not yet drawn.
        m_active.assign(nv, 0);
        m_tris.assign(count * 3, 0);
        for (size_t f = 0; f < count; ++f)
            for (int k = 0; k < 3; ++k) {
                uint32_t v = m_corner[f * 3 + k];
                m_tris[m_start[v] + m_active[v]++] = static_cast<uint32_t>(f);
            }
        // Every vertex starts outside the cache, so initial scores come from valence alone.
        m_cachePos.assign(nv, -1);
        m_score.assign(nv, 0.0f);
        for (size_t v = 0; v < nv; ++v) m_score[v] = Score(static_cast<uint32_t>(v));
        m_triScore.assign(count, 0.0f);
        m_added.assign(count, 0);
        // The first triangle drawn is the highest-scoring one; on ties the earliest wins.
        int64_t best = -1;
        float bestScore = -1.0f;
        for (size_t f = 0; f < count; ++f) {
            m_triScore[f] = m_score[m_corner[f * 3]] + m_score[m_corner[f * 3 + 1]] + m_score[m_corner[f * 3 + 2]];
            if (m_triScore[f] > bestScore) {
                bestScore = m_triScore[f];
                best = static_cast<int64_t>(f);
            }
        }
        std::vector<uint32_t> out;
        out.reserve(count);
        std::vector<uint32_t> cache, next;
        cache.reserve(kCacheSize + 3);
        next.reserve(kCacheSize + 3);
        size_t cursor = 0;
        while (out.size() < count) {
            // When no triangle around the cache has any left, the cursor finds the first undrawn
            // triangle; it only moves forward, so these scans cost one pass over the run in total.
            if (best < 0) {
                while (m_added[cursor]) ++cursor;
                best = static_cast<int64_t>(cursor);
            }
            const uint32_t t = static_cast<uint32_t>(best);
            m_added[t] = 1;
            out.push_back(faces[t]);
            next.clear();
            for (int k = 0; k < 3; ++k) {
                uint32_t v = m_corner[t * 3 + k];
                // Remove one occurrence of t from v's active triangles.
                uint32_t* list = &m_tris[m_start[v]];
                for (uint32_t i = 0; i < m_active[v]; ++i)
                    if (list[i] == t) {
                        list[i] = list[--m_active[v]];
                        break;
                    }
                // The new cache is t's distinct vertices first, then the old cache entries not
                // among them, in least-recently-used order; it can reach kCacheSize + 3 entries.
                if (std::find(next.begin(), next.end(), v) == next.end()) next.push_back(v);
            }
            for (uint32_t v : cache)
                if (std::find(next.begin(), next.end(), v) == next.end()) next.push_back(v);
            for (size_t i = 0; i < next.size(); ++i)
                m_cachePos[next[i]] = i < static_cast<size_t>(kCacheSize) ? static_cast<int32_t>(i) : -1;
            best = -1;
            bestScore = -1.0f;
            // Only vertices whose cache position changed are rescored, and only their remaining
            // triangles are candidates for the next pick; drawn triangles are no longer in any
            // active list, so they cannot be picked again.
            for (uint32_t v : next) {
                m_score[v] = Score(v);
                for (uint32_t i = 0; i < m_active[v]; ++i) {
                    uint32_t f = m_tris[m_start[v] + i];
                    float s = m_score[m_corner[f * 3]] + m_score[m_corner[f * 3 + 1]] + m_score[m_corner[f * 3 + 2]];
                    m_triScore[f] = s;
                    if (s > bestScore) {
                        bestScore = s;
                        best = f;
                    }
                }
            }
            if (next.size() > static_cast<size_t>(kCacheSize)) next.resize(kCacheSize);
            cache.swap(next);
        }
        // faces holds global face numbers; out is the same set in drawing order.
        std::copy(out.begin(), out.end(), faces);
        // Resets only the entries this run set, avoiding a pass over all of localOf per run.
        for (uint32_t v : m_vertices) localOf[v] = -1;
    }

private:
    // A vertex with nothing left scores -1; otherwise cache score plus valence score, e.g.
    // position 0 with 2 triangles left gives 0.75 + 2 / sqrt(2), about 2.16.
    float Score(uint32_t v) const {
        uint32_t active = m_active[v];
        if (active == 0) return -1.0f;
        const Tables& t = ScoreTables();
        const int32_t pos = m_cachePos[v];
        const float cacheScore = pos >= 0 ? t.cache[pos] : 0.0f;
        const float valenceScore =
            active < Tables::kValences ? t.valence[active] : 2.0f / std::sqrt(static_cast<float>(active));
        return cacheScore + valenceScore;
    }

    // Score parts: the last triangle's three vertices score 0.75, older
    // cache entries fall off as (1 - (pos - 3) / (size - 3))^1.5; vertices
    // with few triangles left get a boost of 2 / sqrt(count).
    struct Tables {
        static constexpr uint32_t kValences = 64;
        float cache[kCacheSize];
        float valence[kValences];
        // Example values: position 3 scores 1.0 and position 31 scores (1 - 28/29)^1.5, about
        // 0.0064; valence 1 scores 2.0 and valence 4 scores 1.0.
        Tables() {
            for (int pos = 0; pos < kCacheSize; ++pos)
                cache[pos] =
                    pos < 3 ? 0.75f
                            : std::pow(1.0f - static_cast<float>(pos - 3) / static_cast<float>(kCacheSize - 3), 1.5f);
            valence[0] = 0.0f;
            for (uint32_t n = 1; n < kValences; ++n) valence[n] = 2.0f / std::sqrt(static_cast<float>(n));
        }
    };
    static const Tables& ScoreTables() {
        // Built once on first use; C++ initialises a function-local static once even with
        // concurrent callers.
        static const Tables tables;
        return tables;
    }

    std::vector<uint32_t> m_vertices, m_corner, m_start, m_active, m_tris;
    std::vector<int32_t> m_cachePos;
    std::vector<float> m_score, m_triScore;
    std::vector<uint8_t> m_added;
};

// The steps of MeshOptimize.

// The new face order: by attribute (stable) when sorting, then, within each
// run of equal attributes, the vertex-cache order.
std::vector<uint32_t> NewFaceOrder(const std::vector<uint32_t>& idx, const std::vector<DWORD>& attr, DWORD F, DWORD V,
                                   bool sort, bool cache) {
    // Starts from the identity order; the stable sort keeps the original order within equal
    // attributes. Without sorting, cache order applies to each stretch of consecutive equal
    // attributes as they stand.
    std::vector<uint32_t> order(F);
    for (DWORD f = 0; f < F; ++f) order[f] = f;
    if (sort) std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return attr[a] < attr[b]; });
    if (cache) {
        CacheOrderer orderer;
        std::vector<int32_t> localOf(V, -1);
        size_t start = 0;
        while (start < F) {
            size_t end = start + 1;
            while (end < F && attr[order[end]] == attr[order[start]]) ++end;
            orderer.Order(idx, &order[start], end - start, localOf);
            start = end;
        }
    }
    return order;
}

// The new vertex numbering: newOf[old] and oldOf[new].
struct VertexNumbering {
    std::vector<uint32_t> newOf;
    std::vector<uint32_t> oldOf;

    // kNoAdjacentFace marks a vertex not yet numbered, so every real vertex count stays below that
    // value.
    explicit VertexNumbering(DWORD V) : newOf(V, kNoAdjacentFace) { oldOf.reserve(V); }
    void Append(uint32_t v) {
        newOf[v] = static_cast<uint32_t>(oldOf.size());
        oldOf.push_back(v);
    }
};

// Renumbered: in the order the faces first use the vertices (the unused ones
// last, unless compacted away). Else the used ones in their order when
// compacting, or all as they are.
VertexNumbering NumberVertices(const std::vector<uint32_t>& idx, const std::vector<uint32_t>& order, DWORD V,
                               bool renumber, bool compact) {
    // Example with V = 5 and faces (2,0,1), (1,3,2) in order: renumbering gives 2→0, 0→1, 1→2,
    // 3→3; vertex 4 becomes 4, or is dropped when compacting and keeps the kNoAdjacentFace mark.
    VertexNumbering n(V);
    if (renumber) {
        for (uint32_t f : order)
            for (int k = 0; k < 3; ++k) {
                uint32_t v = idx[static_cast<size_t>(f) * 3 + k];
                if (n.newOf[v] == kNoAdjacentFace) n.Append(v);
            }
        if (!compact)
            for (uint32_t v = 0; v < V; ++v)
                if (n.newOf[v] == kNoAdjacentFace) n.Append(v);
    } else if (compact) {
        std::vector<uint8_t> used(V, 0);
        for (uint32_t v : idx) used[v] = 1;
        for (uint32_t v = 0; v < V; ++v)
            if (used[v]) n.Append(v);
    } else {
        for (uint32_t v = 0; v < V; ++v) n.Append(v);
    }
    return n;
}

// One entry per run of equal attributes of the sorted faces, with the range
// of the new vertex numbers its faces use.
std::vector<D3DXATTRIBUTERANGE> AttributeRanges(const std::vector<DWORD>& attributes, const std::vector<uint32_t>& idx,
                                                const std::vector<uint32_t>& order,
                                                const std::vector<uint32_t>& newOf) {
    // attributes is already in the new face order. Each entry is AttribId, FaceStart, FaceCount,
    // VertexStart, VertexCount, the vertex span running from the lowest to the highest new number
    // the run uses.
    std::vector<D3DXATTRIBUTERANGE> table;
    const DWORD F = static_cast<DWORD>(attributes.size());
    DWORD start = 0;
    while (start < F) {
        DWORD end = start + 1;
        while (end < F && attributes[end] == attributes[start]) ++end;
        DWORD lo = 0xFFFFFFFFu, hi = 0;
        for (DWORD f = start; f < end; ++f)
            for (int k = 0; k < 3; ++k) {
                DWORD v = newOf[idx[static_cast<size_t>(order[f]) * 3 + k]];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        table.push_back({attributes[start], start, end - start, lo, hi - lo + 1});
        start = end;
    }
    return table;
}

// The adjacency of the new faces, in new face numbers.
std::vector<DWORD> RemapAdjacency(const DWORD* adjacencyIn, const std::vector<uint32_t>& order) {
    // newFaceOf inverts order; any input entry not below F, including kNoAdjacentFace, comes out
    // as kNoAdjacentFace.
    const DWORD F = static_cast<DWORD>(order.size());
    std::vector<uint32_t> newFaceOf(F);
    for (DWORD f = 0; f < F; ++f) newFaceOf[order[f]] = f;
    std::vector<DWORD> adjacency(static_cast<size_t>(F) * 3);
    for (DWORD f = 0; f < F; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD a = adjacencyIn[static_cast<size_t>(order[f]) * 3 + k];
            adjacency[static_cast<size_t>(f) * 3 + k] = a < F ? newFaceOf[a] : kNoAdjacentFace;
        }
    return adjacency;
}

}  // namespace

HRESULT MeshOptimize(MeshData* mesh, DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     DWORD* vertexRemap) {
    // Remapped adjacency needs the input adjacency, and every index must name an existing vertex
    // before the arrays are built.
    if (!mesh || mesh->m_numFaces == 0) return E_INVALIDARG;
    if (FAILED(mesh->Validate())) return D3DXERR_INVALIDMESH;
    if (adjacencyOut && !adjacencyIn) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        const DWORD F = mesh->m_numFaces;
        const DWORD V = mesh->m_numVertices;
        const std::vector<uint32_t> idx = ReadIndices(*mesh);
        const bool sort = (flags & D3DXMESHOPT_ATTRSORT) != 0;
        const bool cache = (flags & D3DXMESHOPT_VERTEXCACHE) != 0;
        const bool compact = (flags & D3DXMESHOPT_COMPACT) != 0;
        // Vertices are renumbered only when faces may move and D3DXMESHOPT_IGNOREVERTS is not set.
        const bool renumber = (sort || cache) && !(flags & D3DXMESHOPT_IGNOREVERTS);

        // Everything new is built first; the commit below allocates nothing.
        const std::vector<uint32_t> order = NewFaceOrder(idx, mesh->m_attributes, F, V, sort, cache);
        const VertexNumbering numbering = NumberVertices(idx, order, V, renumber, compact);
        const std::vector<uint32_t>& newOf = numbering.newOf;
        const std::vector<uint32_t>& oldOf = numbering.oldOf;
        const size_t stride = mesh->m_stride;
        // Vertex bytes are copied in the new order; compacting makes this buffer shorter than the
        // old one.
        std::vector<uint8_t> vertices(oldOf.size() * stride);
        for (size_t v = 0; v < oldOf.size(); ++v)
            std::memcpy(&vertices[v * stride], &mesh->m_vertices[static_cast<size_t>(oldOf[v]) * stride], stride);
        std::vector<DWORD> attributes(F);
        for (DWORD f = 0; f < F; ++f) attributes[f] = mesh->m_attributes[order[f]];
        std::vector<D3DXATTRIBUTERANGE> table;
        if (sort) table = AttributeRanges(attributes, idx, order, newOf);
        std::vector<DWORD> adjacency;
        if (adjacencyOut) adjacency = RemapAdjacency(adjacencyIn, order);

        // Commit: swaps and in-place index writes only; the face count, index width and stride
        // stay as they were.
        mesh->m_vertices.swap(vertices);
        mesh->m_numVertices = static_cast<DWORD>(oldOf.size());
        for (DWORD f = 0; f < F; ++f)
            for (int k = 0; k < 3; ++k)
                mesh->SetIndex(static_cast<size_t>(f) * 3 + k, newOf[idx[static_cast<size_t>(order[f]) * 3 + k]]);
        mesh->m_attributes.swap(attributes);
        if (sort) mesh->m_attributeTable.swap(table);
        if (adjacencyOut) std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
        // faceRemap gets F entries, new face to old; vertexRemap gets V entries, new vertex to
        // old, with kNoAdjacentFace past the compacted count.
        if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
        if (vertexRemap)
            for (DWORD v = 0; v < V; ++v) vertexRemap[v] = v < oldOf.size() ? oldOf[v] : kNoAdjacentFace;
        return S_OK;
    });
}

// --- cloning --------------------------------------------------------------------------------

HRESULT MeshClone(const MeshData& source, DWORD options, const D3DVERTEXELEMENT9* decl, MeshData* out) {
    if (!out || source.m_numFaces == 0) return E_INVALIDARG;
    MeshData clone;
    // Create validates the new declaration and options, so e.g. a 16-bit clone of a mesh with more
    // than 0xFFFF vertices fails here.
    HRESULT hr = clone.Create(source.m_numFaces, source.m_numVertices, options, decl);
    if (FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
        const UINT n = DeclLength(decl);
        for (UINT i = 0; i < n; ++i) {
            const D3DVERTEXELEMENT9& d = decl[i];
            const D3DVERTEXELEMENT9* s = DeclFind(source.m_decl.data(), d.Usage, d.UsageIndex);
            // Target elements with no source of the same usage, or with a type that can be neither
            // copied nor float-converted, stay zero.
            if (!s) continue;
            const bool same = s->Type == d.Type;
            // Float conversion keeps the shared components, pads with 0 and w = 1, drops extras;
            // e.g. FLOAT2 (x, y) becomes FLOAT4 (x, y, 0, 1) and FLOAT4 becomes FLOAT3 (x, y, z).
            const bool convert = !same && IsFloatType(s->Type) && IsFloatType(d.Type);
            if (!same && !convert) continue;
            const UINT size = DeclTypeSize(d.Type);
            const UINT sComps = s->Type - D3DDECLTYPE_FLOAT1 + 1;
            const UINT dComps = d.Type - D3DDECLTYPE_FLOAT1 + 1;
            for (DWORD v = 0; v < source.m_numVertices; ++v) {
                const uint8_t* from = &source.m_vertices[static_cast<size_t>(v) * source.m_stride + s->Offset];
                uint8_t* to = &clone.m_vertices[static_cast<size_t>(v) * clone.m_stride + d.Offset];
                if (same) {
                    std::memcpy(to, from, size);
                } else {
                    float c[4] = {0, 0, 0, 1};
                    std::memcpy(c, from, sComps * 4);
                    if (sComps < 4 && dComps == 4) c[3] = 1.0f;
                    std::memcpy(to, c, dComps * 4);
                }
            }
        }
        for (size_t i = 0; i < static_cast<size_t>(source.m_numFaces) * 3; ++i) clone.SetIndex(i, source.GetIndex(i));
        // Face order is unchanged, so attributes and the attribute table carry over as they are.
        clone.m_attributes = source.m_attributes;
        clone.m_attributeTable = source.m_attributeTable;
        *out = std::move(clone);
        return S_OK;
    });
}

// --- normals -----------------------------------------------------------------------------------

HRESULT MeshComputeNormals(MeshData* mesh, const DWORD* adjacency) {
    (void)adjacency;
    if (!mesh || mesh->GetNumFaces() == 0) return E_INVALIDARG;
    // Needs a FLOAT3 NORMAL 0 element to write into; anything else gives D3DERR_INVALIDCALL.
    const D3DVERTEXELEMENT9* ne = DeclFind(mesh->Declaration().data(), D3DDECLUSAGE_NORMAL, 0);
    if (!ne || ne->Type != D3DDECLTYPE_FLOAT3) return D3DERR_INVALIDCALL;
    if (FAILED(mesh->Validate())) return D3DXERR_INVALIDMESH;
    return Guarded([&]() -> HRESULT {
        const DWORD V = mesh->GetNumVertices();
        std::vector<D3DXVECTOR3> sum(V, D3DXVECTOR3(0, 0, 0));
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            // The ull multiplier computes index positions in 64 bits, so f * 3 cannot wrap.
            DWORD v[3] = {mesh->GetIndex(f * 3ull), mesh->GetIndex(f * 3ull + 1), mesh->GetIndex(f * 3ull + 2)};
            D3DXVECTOR3 p[3] = {mesh->GetPosition(v[0]), mesh->GetPosition(v[1]), mesh->GetPosition(v[2])};
            D3DXVECTOR3 e1 = p[1] - p[0], e2 = p[2] - p[0], n;
            D3DXVec3Cross(&n, &e1, &e2);
            float len = D3DXVec3Length(&n);
            // Faces with zero-area or non-finite normals contribute nothing.
            if (!(len > 0.0f) || !std::isfinite(len)) continue;
            n /= len;
            // Each corner adds the face normal weighted by the angle at that corner, e.g. a
            // right-angled corner adds n times pi / 2.
            for (int k = 0; k < 3; ++k) {
                D3DXVECTOR3 a = p[(k + 1) % 3] - p[k], b = p[(k + 2) % 3] - p[k];
                float la = D3DXVec3Length(&a), lb = D3DXVec3Length(&b);
                if (!(la > 0.0f) || !(lb > 0.0f)) continue;
                float c = D3DXVec3Dot(&a, &b) / (la * lb);
                // Rounding can push the cosine slightly outside [-1, 1], where acos would return
                // NaN.
                c = std::clamp(c, -1.0f, 1.0f);
                sum[v[k]] += n * std::acos(c);
            }
        }
        uint8_t* bytes = mesh->VertexBytes();
        const DWORD stride = mesh->GetNumBytesPerVertex();
        for (DWORD v = 0; v < V; ++v) {
            D3DXVECTOR3 n;
            D3DXVec3Normalize(&n, &sum[v]);
            // Any non-finite result, as from a vertex no face contributed to, is stored as the
            // zero vector.
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) n = D3DXVECTOR3(0, 0, 0);
            std::memcpy(bytes + static_cast<size_t>(v) * stride + ne->Offset, &n, sizeof n);
        }
        return S_OK;
    });
}

HRESULT MeshComputeTangentFrame(MeshData*, DWORD) { return E_NOTIMPL; }

// --- adjacency ------------------------------------------------------------------------------------

namespace {

struct CellKey {
    // One grid cell per integer triple; equality compares all three coordinates, so hash
    // collisions cost only speed.
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
    // Multiplies each coordinate by a fixed 64-bit constant and folds it into the running value
    // with shifts.
    size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

// Cell index along one axis. With size 0 the float's bits serve as the index, so only exactly
// equal values share a cell; otherwise floor(v / size), e.g. 2.5 with size 1 is 2 and -0.5 is -1.
int64_t Cell(float v, float size) {
    if (size == 0.0f) {
        // Exact matching: the value's bits (with -0 as +0) name the cell.
        float z = v == 0.0f ? 0.0f : v;
        uint32_t bits;
        std::memcpy(&bits, &z, 4);
        return bits;
    }
    double c = std::floor(static_cast<double>(v) / size);
    // Clamping keeps the conversion to int64_t defined and leaves room for the ±1 neighbour
    // offsets.
    constexpr double kLimit = 1e15;
    if (c > kLimit) c = kLimit;
    if (c < -kLimit) c = -kLimit;
    return static_cast<int64_t>(c);
}

// For each vertex, the first earlier vertex at the same position (within eps),
// or itself.
std::vector<uint32_t> PointRepresentatives(const MeshData& mesh, float eps) {
    // Cells have side eps, so a point within eps on every axis of another lies in the same or an
    // adjacent cell; hence the 3x3x3 search, or the single cell when eps is 0.
    const DWORD V = mesh.GetNumVertices();
    std::vector<uint32_t> rep(V);
    std::vector<D3DXVECTOR3> pos(V);
    for (DWORD v = 0; v < V; ++v) pos[v] = mesh.GetPosition(v);
    const float size = eps;  // 0: exact positions, only the same cell
    const int reach = eps > 0.0f ? 1 : 0;
    // Each cell chains its representatives newest first through nextInCell; only vertices that
    // became their own representative are linked, so the chains hold first-seen points only.
    std::unordered_map<CellKey, uint32_t, CellHash> head;  // cell -> last representative in it
    std::vector<uint32_t> nextInCell(V, kNoAdjacentFace);
    head.reserve(V);
    for (DWORD v = 0; v < V; ++v) {
        const D3DXVECTOR3& p = pos[v];
        rep[v] = v;
        // Non-finite positions represent themselves and are never entered, so nothing matches
        // them.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        CellKey c{Cell(p.x, size), Cell(p.y, size), Cell(p.z, size)};
        bool found = false;
        for (int dx = -reach; dx <= reach && !found; ++dx)
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dz = -reach; dz <= reach && !found; ++dz) {
                    auto it = head.find(CellKey{c.x + dx, c.y + dy, c.z + dz});
                    if (it == head.end()) continue;
                    for (uint32_t r = it->second; r != kNoAdjacentFace; r = nextInCell[r]) {
                        const D3DXVECTOR3& q = pos[r];
                        // The match is the first representative met in scan order, not necessarily
                        // the earliest, and it is not transitive: with eps 0.1, x = 0, 0.08, 0.16
                        // give 0.08 → 0 but 0.16 stays its own representative.
                        if (std::fabs(p.x - q.x) <= eps && std::fabs(p.y - q.y) <= eps && std::fabs(p.z - q.z) <= eps) {
                            rep[v] = r;
                            found = true;
                            break;
                        }
                    }
                }
        if (!found) {
            auto [it, inserted] = head.try_emplace(c, v);
            if (!inserted) {
                nextInCell[v] = it->second;
                it->second = v;
            }
        }
    }
    return rep;
}

// Edge e of a face runs from corner e to corner e + 1; lo and hi are representative numbers, so
// the key ignores direction and forward records it.
struct EdgeRecord {
    uint32_t lo, hi;
    uint32_t slot;  // face * 3 + edge
    bool forward;   // lo -> hi
};

}  // namespace

HRESULT MeshGenerateAdjacency(const MeshData& mesh, float epsilon, DWORD* adjacency) {
    // NaN epsilon fails the >= test and is rejected along with negative values.
    if (!adjacency || mesh.GetNumFaces() == 0 || !(epsilon >= 0.0f)) return E_INVALIDARG;
    if (FAILED(mesh.Validate())) return D3DXERR_INVALIDMESH;
    return Guarded([&]() -> HRESULT {
        const DWORD F = mesh.GetNumFaces();
        const std::vector<uint32_t> rep = PointRepresentatives(mesh, epsilon);
        std::vector<EdgeRecord> edges;
        edges.reserve(static_cast<size_t>(F) * 3);
        for (DWORD f = 0; f < F; ++f)
            for (uint32_t e = 0; e < 3; ++e) {
                uint32_t a = rep[mesh.GetIndex(f * 3ull + e)];
                uint32_t b = rep[mesh.GetIndex(f * 3ull + (e + 1) % 3)];
                // An edge whose ends share a representative is degenerate and gets no neighbour.
                if (a == b) continue;
                edges.push_back({std::min(a, b), std::max(a, b), f * 3 + e, a < b});
            }
        // Sorting by key, then slot, groups every copy of an edge and makes the pairing below
        // deterministic.
        std::sort(edges.begin(), edges.end(), [](const EdgeRecord& x, const EdgeRecord& y) {
            if (x.lo != y.lo) return x.lo < y.lo;
            if (x.hi != y.hi) return x.hi < y.hi;
            return x.slot < y.slot;
        });
        // Filled first so unmatched edges stay kNoAdjacentFace.
        std::fill(adjacency, adjacency + static_cast<size_t>(F) * 3, kNoAdjacentFace);
        std::vector<uint32_t> forward, backward;
        size_t start = 0;
        while (start < edges.size()) {
            size_t end = start + 1;
            while (end < edges.size() && edges[end].lo == edges[start].lo && edges[end].hi == edges[start].hi) ++end;
            forward.clear();
            backward.clear();
            for (size_t i = start; i < end; ++i) (edges[i].forward ? forward : backward).push_back(edges[i].slot);
            // Only opposite directions pair, which needs consistent winding; the i-th forward copy
            // pairs with the i-th backward one and extras stay unmatched. E.g. faces (0,1,2) and
            // (2,1,3): slot 1 (1→2) and slot 3 (2→1) give adjacency[1] = 1 and adjacency[3] = 0.
            for (size_t i = 0; i < forward.size() && i < backward.size(); ++i) {
                uint32_t f = forward[i] / 3, g = backward[i] / 3;
                // A face whose two edges share a key is never made its own neighbour.
                if (f == g) continue;
                adjacency[forward[i]] = g;
                adjacency[backward[i]] = f;
            }
            start = end;
        }
        return S_OK;
    });
}
