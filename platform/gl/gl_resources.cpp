// Resources of the OpenGL device: textures and vertex and index buffers keep
// their data in memory (device_core); here their GL objects are made, updated
// with what was unlocked, and deleted.
#include "platform/gl/gl_device_impl_internal.h"

namespace platform_detail {

void GlDevice::OnTextureCreated(TextureImpl* texture) {
    // Textures in these pools get no GL texture here.
    if (texture->Pool() == D3DPOOL_SYSTEMMEM || texture->Pool() == D3DPOOL_SCRATCH) return;
    if (!MakeCurrent()) return;
    const GlTextureFormat* f = GlTextureFormatOf(texture->Format());
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->backendName = name;
    // ~0u in the shadow means the active unit is unknown, so unit 0 is used instead.
    BindTexture(m_shadow.activeUnit == ~0u ? 0 : m_shadow.activeUnit, name);
    const bool autogen = (texture->Usage() & D3DUSAGE_AUTOGENMIPMAP) != 0;
    if (!autogen)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->Levels().size() - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
    GLint level = 0;
    for (const TextureLevel& lv : texture->Levels()) {
        // Reset for every level because OnTextureUnlocked changes the row length; 0 means each row
        // is exactly the level's width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, level++, static_cast<GLint>(f->internalFormat), static_cast<GLsizei>(lv.width),
                     static_cast<GLsizei>(lv.height), 0, f->clientFormat, f->clientType, lv.bits.data());
    }
    if (autogen) glGenerateMipmap(GL_TEXTURE_2D);
    texture->backendDirtyLevels = 0;
}

void GlDevice::OnTextureUnlocked(TextureImpl* texture, UINT level) {
    if (!texture->backendName || !MakeCurrent()) return;
    const GlTextureFormat* f = GlTextureFormatOf(texture->Format());
    const TextureLevel& lv = texture->Levels()[level];
    const RECT& r = lv.lockedRect;
    BindTexture(m_shadow.activeUnit == ~0u ? 0 : m_shadow.activeUnit, texture->backendName);
    // A row length of the level's width makes each row of the rectangle step one full level row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(lv.width));
    // The first texel comes from the pitch and bytes per pixel. For example, a rectangle at left
    // 4, top 2 with pitch 256 and 4 bytes per pixel starts 2*256 + 4*4 = 528 bytes in.
    const uint8_t* first =
        lv.bits.data() + static_cast<size_t>(r.top) * lv.pitch + static_cast<size_t>(r.left) * texture->BytesPerPixel();
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, r.right - r.left, r.bottom - r.top,
                    f->clientFormat, f->clientType, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Only a change to level 0 regenerates the smaller levels.
    if (level == 0 && (texture->Usage() & D3DUSAGE_AUTOGENMIPMAP)) glGenerateMipmap(GL_TEXTURE_2D);
    // Clamping to 31 keeps the shift inside a 32-bit mask.
    texture->backendDirtyLevels &= ~(1u << std::min(level, 31u));
}

void GlDevice::OnTextureDestroyed(TextureImpl* texture) {
    if (!texture->backendName) return;
    if (MakeCurrent()) {
        // Forgetting the name in the shadow means a later texture that reuses it is bound again,
        // rather than being skipped as already bound.
        for (auto& t : m_shadow.texture)
            if (t == texture->backendName) t = ~0u;
        glDeleteTextures(1, &texture->backendName);
    }
    texture->backendName = 0;
}

void GlDevice::OnBufferCreated(BufferData* buffer) {
    if (!MakeCurrent()) return;
    glGenBuffers(1, &buffer->backendName);
    // Uses the copy-write target, so neither the array-buffer nor the element-buffer shadow
    // changes.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->backendName);
    glBufferData(GL_COPY_WRITE_BUFFER, buffer->Size(), buffer->Bits(),
                 (buffer->Usage() & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    buffer->dirtyBegin = buffer->dirtyEnd = 0;
}

void GlDevice::OnBufferUnlocked(BufferData* buffer, bool) {
    // The dirty range is [dirtyBegin, dirtyEnd); an empty range uploads nothing.
    if (!buffer->backendName || buffer->dirtyBegin >= buffer->dirtyEnd || !MakeCurrent()) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->backendName);
    // A discard re-specifies the whole store from memory; otherwise only the dirty bytes are
    // replaced.
    if (buffer->discardOnUpload) {
        glBufferData(GL_COPY_WRITE_BUFFER, buffer->Size(), buffer->Bits(),
                     (buffer->Usage() & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, buffer->dirtyBegin, buffer->dirtyEnd - buffer->dirtyBegin,
                        buffer->Bits() + buffer->dirtyBegin);
    }
    buffer->dirtyBegin = buffer->dirtyEnd = 0;
    buffer->discardOnUpload = false;
}

void GlDevice::OnBufferDestroyed(BufferData* buffer) {
    if (!buffer->backendName) return;
    if (MakeCurrent()) {
        if (m_shadow.arrayBuffer == buffer->backendName) m_shadow.arrayBuffer = ~0u;
        if (m_shadow.elementBuffer == buffer->backendName) m_shadow.elementBuffer = ~0u;
        glDeleteBuffers(1, &buffer->backendName);
    }
    buffer->backendName = 0;
}

}  // namespace platform_detail
