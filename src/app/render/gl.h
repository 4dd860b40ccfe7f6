#pragma once
// The OpenGL ES 3.0 entry points the renderer uses, loaded at run time through SDL so that
// nothing links against a particular GL library. Only ES 3.0 core calls appear here, which is
// also what WebGL 2 offers. Call them as gl::Clear(...).
#include <GLES3/gl3.h>

#include <string>

#define SITEWORK_GL_FUNCTIONS(X) \
    X(ActiveTexture)             \
    X(AttachShader)              \
    X(BindBuffer)                \
    X(BindFramebuffer)           \
    X(BindRenderbuffer)          \
    X(BindTexture)               \
    X(BindVertexArray)           \
    X(BlendFuncSeparate)         \
    X(BufferData)                \
    X(BufferSubData)             \
    X(CheckFramebufferStatus)    \
    X(Clear)                     \
    X(ClearColor)                \
    X(ColorMask)                 \
    X(CompileShader)             \
    X(CreateProgram)             \
    X(CreateShader)              \
    X(CullFace)                  \
    X(DeleteBuffers)             \
    X(DeleteFramebuffers)        \
    X(DeleteProgram)             \
    X(DeleteRenderbuffers)       \
    X(DeleteShader)              \
    X(DeleteTextures)            \
    X(DeleteVertexArrays)        \
    X(DepthFunc)                 \
    X(DepthMask)                 \
    X(Disable)                   \
    X(DrawArrays)                \
    X(DrawArraysInstanced)       \
    X(DrawBuffers)               \
    X(DrawElements)              \
    X(Enable)                    \
    X(EnableVertexAttribArray)   \
    X(Finish)                    \
    X(Flush)                     \
    X(FramebufferRenderbuffer)   \
    X(FramebufferTexture2D)      \
    X(FrontFace)                 \
    X(GenBuffers)                \
    X(GenFramebuffers)           \
    X(GenRenderbuffers)          \
    X(GenTextures)               \
    X(GenVertexArrays)           \
    X(GetError)                  \
    X(GetIntegerv)               \
    X(GetProgramInfoLog)         \
    X(GetProgramiv)              \
    X(GetShaderInfoLog)          \
    X(GetShaderiv)               \
    X(GetString)                 \
    X(GetUniformLocation)        \
    X(LinkProgram)               \
    X(PixelStorei)               \
    X(PolygonOffset)             \
    X(ReadBuffer)                \
    X(ReadPixels)                \
    X(RenderbufferStorage)       \
    X(Scissor)                   \
    X(ShaderSource)              \
    X(StencilFunc)               \
    X(StencilOp)                 \
    X(TexImage2D)                \
    X(TexParameteri)             \
    X(Uniform1f)                 \
    X(Uniform1i)                 \
    X(Uniform2f)                 \
    X(Uniform3f)                 \
    X(Uniform4f)                 \
    X(UniformMatrix3fv)          \
    X(UniformMatrix4fv)          \
    X(UseProgram)                \
    X(VertexAttrib4fv)           \
    X(VertexAttribDivisor)       \
    X(VertexAttribPointer)       \
    X(Viewport)

namespace gl {

#define SITEWORK_GL_DECLARE(name) extern decltype(&::gl##name) name;
SITEWORK_GL_FUNCTIONS(SITEWORK_GL_DECLARE)
#undef SITEWORK_GL_DECLARE

// Loads every entry point from the current context; false with the first missing name.
bool load(std::string& error);

// Every shader of the game starts with this line and sets its own precision, so that the same
// sources compile on desktop ES drivers and in a browser's WebGL 2.
inline constexpr const char* kShaderVersion = "#version 300 es\n";

}  // namespace gl
