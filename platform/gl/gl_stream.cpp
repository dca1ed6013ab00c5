// The stream buffer of the OpenGL device and its draws: vertices drawn from
// memory are copied into one streaming vertex buffer (persistently mapped and
// fenced per half where buffer storage exists, otherwise mapped
// unsynchronised at a moving offset and orphaned when full); draws from vertex
// and index buffers use the buffers' own GL objects.
#include "platform/gl/gl_device_impl_internal.h"

#include <cstring>

namespace platform_detail {

GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

void GlDevice::CreateStreamBuffer() {
    glGenBuffers(1, &m_stream);
    BindArrayBuffer(m_stream);
    m_streamPos = 0;
    bool mapped = false;
    if (m_caps.bufferStorage) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_streamSize), nullptr, flags);
        m_streamMap =
            static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_streamSize), flags));
        mapped = m_streamMap != nullptr;
        if (!mapped) {
            glDeleteBuffers(1, &m_stream);
            glGenBuffers(1, &m_stream);
            m_shadow.arrayBuffer = ~0u;
            BindArrayBuffer(m_stream);
        }
    }
    if (!mapped) glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_streamSize), nullptr, GL_STREAM_DRAW);

    // The built-in layout never changes: its vertex array points into the
    // stream buffer once.
    BindVao(m_builtinVao);
    constexpr GLsizei stride = sizeof(BuiltinVertex);
    glVertexAttribPointer(kGlAttribPosition, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(BuiltinVertex, x)));
    glVertexAttribPointer(kGlAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(BuiltinVertex, color)));
    glVertexAttribPointer(kGlAttribTexCoord0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(BuiltinVertex, u)));
    glVertexAttribIPointer(kBuiltinStageLocation, 1, GL_UNSIGNED_INT, stride,
                           reinterpret_cast<const void*>(offsetof(BuiltinVertex, stage)));
    for (GLuint location : {kGlAttribPosition, kGlAttribColor, kGlAttribTexCoord0, kBuiltinStageLocation})
        glEnableVertexAttribArray(location);
}

void GlDevice::DeleteStreamBuffer() {
    for (GLsync& fence : m_halfFence) {
        if (fence) glDeleteSync(fence);
        fence = nullptr;
    }
    if (m_streamMap) {
        BindArrayBuffer(m_stream);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        m_streamMap = nullptr;
    }
    if (m_shadow.arrayBuffer == m_stream) m_shadow.arrayBuffer = ~0u;
    glDeleteBuffers(1, &m_stream);
    m_stream = 0;
    m_input = Input::Unknown;  // attribute pointers named the old buffer
}

// Entering half `half` of the persistent ring: the draws that read it on the
// previous lap were all issued before the fence set when it was left.
void GlDevice::EnterHalf(int half) {
    GLsync& fence = m_halfFence[half];
    if (!fence) return;
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64(0));
    glDeleteSync(fence);
    fence = nullptr;
}

void GlDevice::LeaveHalf(int half) {
    if (m_halfFence[half]) glDeleteSync(m_halfFence[half]);
    m_halfFence[half] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

uint8_t* GlDevice::BeginStream(size_t size, size_t stride, size_t* offset) {
    if (m_streamMap) {
        // Writes go straight into the persistently mapped ring: no GL call,
        // so nothing already drawn this frame is disturbed.
        const size_t half = m_streamSize / 2;
        if (size + stride > half) {
            DeleteStreamBuffer();
            m_streamSize = 2 * (size + stride) + m_streamSize;
            CreateStreamBuffer();
        }
        const size_t halfNow = m_streamSize / 2;
        size_t pos = (m_streamPos + stride - 1) / stride * stride;
        if (pos + size > m_streamSize) {
            LeaveHalf(1);
            EnterHalf(0);
            pos = 0;
        } else if (pos < halfNow && pos + size > halfNow) {
            LeaveHalf(0);
            EnterHalf(1);
            pos = (halfNow + stride - 1) / stride * stride;
        }
        m_streamPos = pos + size;
        *offset = pos;
        return m_streamMap + pos;
    }
    if (size > m_streamSize) {
        BindArrayBuffer(m_stream);
        m_streamSize = std::max(size, 2 * m_streamSize);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_streamSize), nullptr, GL_STREAM_DRAW);
        m_streamPos = 0;
    }
    // Whole vertices from the start of the buffer: the attribute pointers stay
    // at offset 0 and each draw starts at a vertex index.
    size_t pos = (m_streamPos + stride - 1) / stride * stride;
    m_stagingOrphans = pos + size > m_streamSize;
    if (m_stagingOrphans) pos = 0;
    if (m_staging.size() < size) m_staging.resize(size);  // only for a draw larger than any before
    m_streamPos = pos + size;
    *offset = pos;
    return m_staging.data();
}

void GlDevice::EndStream(size_t offset, size_t size) {
    if (m_streamMap) return;
    BindArrayBuffer(m_stream);
    // Unsynchronised writes behind what earlier draws use; at the end of the
    // buffer, fresh storage (the draws still using the old one keep it).
    const GLbitfield access = m_stagingOrphans
                                  ? (GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)
                                  : (GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    void* target =
        glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), access);
    if (target) {
        std::memcpy(target, m_staging.data(), size);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                        m_staging.data());
    }
}

HRESULT GlDevice::DoDrawUP(D3DPRIMITIVETYPE type, UINT vertexCount, const void* vertices, UINT stride) {
    if (!Ready()) return S_OK;
    const auto* elements = Elements();
    if (!elements) return D3DERR_INVALIDCALL;
    const size_t size = static_cast<size_t>(vertexCount) * stride;
    if (Pretransformed(*elements))
        return DrawPretransformed(type, vertexCount, static_cast<const uint8_t*>(vertices), stride, size, nullptr, 0,
                                  0);
    HRESULT hr = PrepareDraw(false);
    if (FAILED(hr)) return hr;
    size_t offset = 0;
    std::memcpy(BeginStream(size, stride, &offset), vertices, size);
    EndStream(offset, size);
    BindVao(m_vao);
    // Re-pointing attributes is costly for some drivers: they stay pointed at
    // the stream buffer while the layout and stride stay the same.
    if (m_inputDirty || m_input != Input::Memory || m_memoryStride != stride) {
        ApplyVertexInput(*elements, true, 0, stride);
        m_input = Input::Memory;
        m_memoryStride = stride;
        m_inputDirty = false;
    }
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(offset / stride), static_cast<GLsizei>(vertexCount));
    return S_OK;
}

HRESULT GlDevice::PrepareStreamsDraw(const std::vector<D3DVERTEXELEMENT9>& elements) {
    HRESULT hr = PrepareDraw(false);
    if (FAILED(hr)) return hr;
    BindVao(m_vao);
    if (m_inputDirty || m_input != Input::Streams) {
        ApplyVertexInput(elements, false, 0, 0);
        m_input = Input::Streams;
        m_inputDirty = false;
    }
    return S_OK;
}

HRESULT GlDevice::DoDraw(D3DPRIMITIVETYPE type, UINT vertexCount, UINT startVertex) {
    if (!Ready()) return S_OK;
    const auto* elements = Elements();
    if (!elements) return D3DERR_INVALIDCALL;
    if (Pretransformed(*elements)) {
        const StreamBinding& s0 = State().streams[0];
        if (s0.stride == 0) return D3DERR_INVALIDCALL;
        const uint8_t* base = s0.vb->data.Bits() + s0.offset;
        return DrawPretransformed(type, vertexCount, base + static_cast<size_t>(startVertex) * s0.stride, s0.stride,
                                  s0.vb->data.Size() - s0.offset, nullptr, 0, 0);
    }
    if (HRESULT hr = PrepareStreamsDraw(*elements); FAILED(hr)) return hr;
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
    return S_OK;
}

HRESULT GlDevice::DoDrawIndexed(D3DPRIMITIVETYPE type, INT baseVertex, UINT indexCount, UINT startIndex) {
    if (!Ready()) return S_OK;
    const auto* elements = Elements();
    if (!elements) return D3DERR_INVALIDCALL;
    const IndexBufferImpl* ib = State().indices;
    if (Pretransformed(*elements)) {
        const StreamBinding& s0 = State().streams[0];
        if (s0.stride == 0 || s0.offset > s0.vb->data.Size()) return D3DERR_INVALIDCALL;
        return DrawPretransformed(type, indexCount, s0.vb->data.Bits() + s0.offset, s0.stride,
                                  s0.vb->data.Size() - s0.offset, ib, startIndex, baseVertex);
    }
    if (HRESULT hr = PrepareStreamsDraw(*elements); FAILED(hr)) return hr;
    if (m_shadow.elementBuffer != ib->data.backendName) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->data.backendName);
        m_shadow.elementBuffer = ib->data.backendName;
    }
    const bool wide = ib->format == D3DFMT_INDEX32;
    const size_t offset = static_cast<size_t>(startIndex) * (wide ? 4 : 2);
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(indexCount),
                             wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                             baseVertex);
    return S_OK;
}

}  // namespace platform_detail
