// Reading a .x file object by object: the file object, the enumeration of the
// top-level objects and the data objects, all over one parsed file.
#include "platform/d3dx/d3dx_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/base/file_read.h"
#include "platform/d3dx/d3dx_internal.h"
#include "platform/formats/xfile.h"
#include "platform/window/system.h"

// GUIDs are equal when all four fields match; the eight bytes of Data4 are compared as one block.
bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

// These are the identifiers GetType reports. The three share Data1, Data2 and Data4 and differ
// only in Data3, so any comparison must look at the whole GUID.
const GUID TID_D3DRMFrame = {0x7E5A0001, 0x0001, 0x0001, {0x54, 0x52, 0x45, 0x56, 0x4F, 0x4C, 0x49, 0x41}};
const GUID TID_D3DRMFrameTransformMatrix = {
    0x7E5A0001, 0x0001, 0x0002, {0x54, 0x52, 0x45, 0x56, 0x4F, 0x4C, 0x49, 0x41}};
const GUID TID_D3DRMMesh = {0x7E5A0001, 0x0001, 0x0003, {0x54, 0x52, 0x45, 0x56, 0x4F, 0x4C, 0x49, 0x41}};

// RegisterTemplates accepts this text only if it parses and yields no data objects. The parser
// already knows these templates, so nothing from the text is kept.
const char D3DRM_XTEMPLATES[] = R"(xof 0303txt 0032
template Vector { FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { FLOAT u; FLOAT v; }
template Matrix4x4 { array FLOAT matrix[16]; }
template ColorRGBA { FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { FLOAT red; FLOAT green; FLOAT blue; }
template TextureFilename { STRING filename; }
template Material { ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshTextureCoords { DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals { DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template Mesh { DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { Matrix4x4 frameMatrix; }
template Frame { [...] }
)";
// sizeof counts the terminating NUL of the literal, so subtracting one gives the length of the
// text alone.
const DWORD D3DRM_XTEMPLATE_BYTES = sizeof(D3DRM_XTEMPLATES) - 1;

namespace {

using SharedFile = std::shared_ptr<const XFile>;

// This is declared ahead because FileData and EnumObject both build children through it and are
// defined before it.
HRESULT MakeChild(const SharedFile& file, const std::vector<XObject>& children, size_t index, ID3DXFileData** child);

// One data object of a parsed file. m_object points into vectors owned by the XFile, and m_file
// keeps that XFile alive, so the pointer stays valid for as long as this object or any child made
// from it lives.
class FileData final : public ID3DXFileData {
public:
    FileData(SharedFile file, const XObject* object) : m_file(std::move(file)), m_object(object) {}

    HRESULT GetType(GUID* type) override {
        if (!type) return D3DERR_INVALIDCALL;
        // Each object kind maps onto one of the three identifiers above.
        switch (m_object->kind) {
            case XObjectKind::Frame:
                *type = TID_D3DRMFrame;
                break;
            case XObjectKind::FrameTransformMatrix:
                *type = TID_D3DRMFrameTransformMatrix;
                break;
            case XObjectKind::Mesh:
                *type = TID_D3DRMMesh;
                break;
        }
        return S_OK;
    }
    HRESULT GetName(char* name, size_t* size) override {
        if (!size) return D3DERR_INVALIDCALL;
        // The size includes the terminator; for a name "Box" it is 4. The memcpy of that many
        // bytes from c_str() copies the terminator too.
        const size_t needed = m_object->name.size() + 1;
        if (!name) {
            *size = needed;
            return S_OK;
        }
        if (*size < needed) return D3DERR_INVALIDCALL;
        std::memcpy(name, m_object->name.c_str(), needed);
        *size = needed;
        return S_OK;
    }
    HRESULT Lock(size_t* size, const void** data) override {
        if (!size || !data) return D3DERR_INVALIDCALL;
        // Only transformation matrices carry bytes. The pointer goes to the first element, and the
        // size covers the whole matrix member.
        const bool matrix = m_object->kind == XObjectKind::FrameTransformMatrix;
        *size = matrix ? sizeof(m_object->matrix) : 0;
        *data = matrix ? &m_object->matrix._11 : nullptr;
        return S_OK;
    }
    // Lock hands out a pointer into the parsed file, which does not move while m_file holds it, so
    // there is nothing to release here.
    HRESULT Unlock() override { return S_OK; }
    HRESULT GetChildren(size_t* count) override {
        if (!count) return D3DERR_INVALIDCALL;
        *count = m_object->children.size();
        return S_OK;
    }
    // Each call builds a new FileData over the same shared file, so children outlive their parent
    // handle safely.
    HRESULT GetChild(size_t index, ID3DXFileData** child) override {
        return MakeChild(m_file, m_object->children, index, child);
    }

    // The mesh of a mesh object, as written; null for other objects.
    const XMesh* Mesh() const {
        // m_object->mesh is an index into meshesAsWritten, the meshes without their frames'
        // matrices applied.
        return m_object->kind == XObjectKind::Mesh ? &m_file->meshesAsWritten[m_object->mesh] : nullptr;
    }

private:
    SharedFile m_file;
    const XObject* m_object;
};

class EnumObject final : public ID3DXFileEnumObject {
public:
    explicit EnumObject(SharedFile file) : m_file(std::move(file)) {}

    HRESULT GetChildren(size_t* count) override {
        if (!count) return D3DERR_INVALIDCALL;
        *count = m_file->objects.size();
        return S_OK;
    }
    HRESULT GetChild(size_t index, ID3DXFileData** child) override {
        return MakeChild(m_file, m_file->objects, index, child);
    }

private:
    SharedFile m_file;
};

// *child is set to null first, so every failure leaves the caller with null. The new object points
// at the element inside children. That vector belongs to a const XFile and is not changed after
// parsing, so the address stays valid.
HRESULT MakeChild(const SharedFile& file, const std::vector<XObject>& children, size_t index, ID3DXFileData** child) {
    if (!child) return D3DERR_INVALIDCALL;
    *child = nullptr;
    if (index >= children.size()) return D3DERR_INVALIDCALL;
    auto* data = new (std::nothrow) FileData(file, &children[index]);
    if (!data) return E_OUTOFMEMORY;
    *child = data;
    return S_OK;
}

class File final : public ID3DXFile {
public:
    HRESULT CreateEnumObject(const void* source, D3DXF_FILELOADOPTIONS options,
                             ID3DXFileEnumObject** enumObject) override;
    HRESULT RegisterTemplates(const void* data, size_t size) override;
};

// The bytes are read from disk or taken from a memory record, parsed into a fresh XFile, and then
// handed to the enumeration as a shared pointer. origin is used only to name the input in
// messages.
HRESULT File::CreateEnumObject(const void* source, D3DXF_FILELOADOPTIONS options, ID3DXFileEnumObject** enumObject) {
    constexpr const char* kWhat = "ID3DXFile::CreateEnumObject";
    if (!enumObject) return D3DERR_INVALIDCALL;
    *enumObject = nullptr;
    if (!source || (options != D3DXF_FILELOAD_FROMFILE && options != D3DXF_FILELOAD_FROMMEMORY))
        return D3DERR_INVALIDCALL;
    try {
        // bytes lives outside the branch so that data still points at valid memory when XFileParse
        // runs.
        std::vector<uint8_t> bytes;
        const void* data = nullptr;
        size_t size = 0;
        std::string origin = ".x file in memory";
        if (options == D3DXF_FILELOAD_FROMFILE) {
            const std::string path = PlatformNativePath(static_cast<const wchar_t*>(source));
            origin = "\"" + path + "\"";
            std::string error;
            if (HRESULT hr = ReadFileBytes(path, &bytes, &error); FAILED(hr)) {
                platform_detail::Trace(kWhat, error, hr);
                return hr;
            }
            data = bytes.data();
            size = bytes.size();
        } else {
            const auto* memory = static_cast<const D3DXF_FILELOADMEMORY*>(source);
            // A null pointer with size zero passes through as empty input, while a null pointer
            // with a nonzero size is rejected.
            if (!memory->lpMemory && memory->dSize) return D3DERR_INVALIDCALL;
            data = memory->lpMemory;
            size = memory->dSize;
        }
        auto file = std::make_shared<XFile>();
        std::string error;
        if (HRESULT hr = XFileParse(data, size, file.get(), &error); FAILED(hr)) {
            platform_detail::Trace(kWhat, origin + ": " + error, hr);
            return hr;
        }
        auto* enumeration = new (std::nothrow) EnumObject(std::move(file));
        if (!enumeration) return E_OUTOFMEMORY;
        *enumObject = enumeration;
        return S_OK;
    } catch (const std::bad_alloc&) {
        platform_detail::Trace(kWhat, "out of memory", E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
}

// The text is parsed into a local XFile and then discarded. Parse errors, and any data object
// among the templates, fail with a trace.
HRESULT File::RegisterTemplates(const void* data, size_t size) {
    if (!data) return D3DERR_INVALIDCALL;
    try {
        XFile parsed;
        std::string error;
        HRESULT hr = XFileParse(data, size, &parsed, &error);
        if (SUCCEEDED(hr) && !parsed.objects.empty()) {
            error = "data objects among the templates";
            hr = D3DXERR_INVALIDDATA;
        }
        if (FAILED(hr)) platform_detail::Trace("ID3DXFile::RegisterTemplates", error, hr);
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

namespace platform_detail {

// dynamic_cast lets an ID3DXFileData of another implementation yield null instead of a bad cast.
// Objects that are not meshes also give null.
const XMesh* FileDataMesh(ID3DXFileData* data) {
    const auto* object = dynamic_cast<const FileData*>(data);
    return object ? object->Mesh() : nullptr;
}

}  // namespace platform_detail

HRESULT D3DXFileCreate(ID3DXFile** file) {
    if (!file) return D3DERR_INVALIDCALL;
    *file = new (std::nothrow) File;
    return *file ? S_OK : E_OUTOFMEMORY;
}
