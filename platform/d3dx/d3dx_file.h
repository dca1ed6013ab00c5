// Reading a .x file object by object, for loaders that keep its frame
// hierarchy (what the text format holds: platform/formats/xfile.h).
//
// A file object (D3DXFileCreate) takes the standard templates
// (RegisterTemplates with D3DRM_XTEMPLATES: the parser knows them already, so
// the call only checks that the text holds templates) and opens a .x file on
// disk or in memory as an enumeration of its top-level data objects. What is
// offered:
// - frames (TID_D3DRMFrame), whose children are their transformation
//   matrices, frames and meshes in file order;
// - transformation matrices (TID_D3DRMFrameTransformMatrix): Lock gives their
//   16 floats, row-vector convention;
// - meshes (TID_D3DRMMesh), loaded with D3DXLoadMeshFromXof
//   (platform/d3dx/d3dx_mesh.h) as written in the file, without the
//   matrices of their frames.
// Other objects (top-level materials, headers, animation) are not offered.
// A malformed file fails when it is opened, with D3DXERR_INVALIDDATA and the
// parser's message on the debugger output. Every object of an opened file
// shares its parsed contents and keeps them alive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/result.h"
#include "platform/base/types.h"
#include "platform/device/device.h"

// Identifies the type of a data object.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);

// The types of the objects offered (identifiers of this layer; the
// identifiers a file writes in its templates are not read).
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMMesh;

// The standard templates as text, and their size in bytes.
extern const char D3DRM_XTEMPLATES[];
extern const DWORD D3DRM_XTEMPLATE_BYTES;

// Where CreateEnumObject reads from: a file name (const wchar_t*) or a
// D3DXF_FILELOADMEMORY record.
using D3DXF_FILELOADOPTIONS = DWORD;
constexpr D3DXF_FILELOADOPTIONS D3DXF_FILELOAD_FROMFILE = 0;
constexpr D3DXF_FILELOADOPTIONS D3DXF_FILELOAD_FROMMEMORY = 2;

struct D3DXF_FILELOADMEMORY {
    const void* lpMemory;
    size_t dSize;
};

class ID3DXFileData : public RefCounted {
public:
    virtual HRESULT GetType(GUID* type) = 0;
    // The object's name with its terminator. name null: *size receives the
    // size needed; otherwise *size is the buffer's size (D3DERR_INVALIDCALL
    // when it is too small) and receives the size used.
    virtual HRESULT GetName(char* name, size_t* size) = 0;
    // The object's data: the 16 floats of a transformation matrix; no bytes
    // (size 0) for frames and meshes.
    virtual HRESULT Lock(size_t* size, const void** data) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetChildren(size_t* count) = 0;
    virtual HRESULT GetChild(size_t index, ID3DXFileData** child) = 0;
};

class ID3DXFileEnumObject : public RefCounted {
public:
    virtual HRESULT GetChildren(size_t* count) = 0;
    virtual HRESULT GetChild(size_t index, ID3DXFileData** child) = 0;
};

class ID3DXFile : public RefCounted {
public:
    virtual HRESULT CreateEnumObject(const void* source, D3DXF_FILELOADOPTIONS options,
                                     ID3DXFileEnumObject** enumObject) = 0;
    virtual HRESULT RegisterTemplates(const void* data, size_t size) = 0;
};

HRESULT D3DXFileCreate(ID3DXFile** file);
