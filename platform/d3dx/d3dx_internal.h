// Shared by the helper library's units (textures, sprites, fonts, effects,
// meshes, .x files): the trace of failures on the debugger output, small
// buffers, and the meshes of a .x file's objects.
#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/d3dx/d3dx_buffer.h"

struct XMesh;
class ID3DXFileData;

namespace platform_detail {

// The mesh of a mesh object of a .x file's enumeration, as written; null for
// other objects (platform/d3dx/d3dx_file.h).
const XMesh* FileDataMesh(ID3DXFileData* data);

// Writes "<what>: <message> (hr=0x########)" and a line end to the debugger
// output.
void Trace(const char* what, const std::string& message, HRESULT hr);

// A buffer holding text and its terminating NUL (error messages); null when it
// cannot be had.
ID3DXBuffer* TextBuffer(const std::string& text);

}  // namespace platform_detail
