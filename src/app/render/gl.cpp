/*
 * Defines the function pointers declared in the header and fills them by name through SDL; they
 * are null until load runs, so it has to succeed before any drawing.
 */
#include "app/render/gl.h"

#include <SDL.h>

namespace gl {

#define SITEWORK_GL_DEFINE(name) decltype(&::gl##name) name = nullptr;
SITEWORK_GL_FUNCTIONS(SITEWORK_GL_DEFINE)
#undef SITEWORK_GL_DEFINE

bool load(std::string& error) {
// Returning at the first missing name leaves the later pointers untouched.
#define SITEWORK_GL_LOAD(name)                                                  \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) {                                                                \
        error = "OpenGL function gl" #name " is missing";                       \
        return false;                                                           \
    }
    SITEWORK_GL_FUNCTIONS(SITEWORK_GL_LOAD)
#undef SITEWORK_GL_LOAD
    return true;
}

}  // namespace gl
