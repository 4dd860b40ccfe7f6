/*
 * Turns UI strings into GL textures and keeps one for each combination of text, size, wrap width,
 * alignment and weight. After init has found the font files, get answers from the cache or renders
 * and uploads the string, stamping the entry with the current frame. end_frame advances that
 * count, so it belongs once after each frame's drawing; it also frees stale entries, so a pointer
 * from get should not be kept beyond it. Uploading and deleting, the destructor included, need the
 * GL context current.
 */
#include "app/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <vector>

namespace app::render {

namespace {
// Debian's fonts-dejavu-core puts them here; the setup script installs it.
const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                 "/usr/local/share/fonts/"};
constexpr uint64_t kKeepFrames = 120;
constexpr int kMaxPixelSize = 512;

bool readable(const std::string& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
}  // namespace

Align align_from_name(const std::string& name) {
    if (name == "left") return Align::Left;
    if (name == "right") return Align::Right;
    return Align::Center;
}

TextCache::~TextCache() {
    for (auto& [k, e] : entries_) gl::DeleteTextures(1, &e.texture);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    // Comes after the fonts are closed, since they belong to the library, and only if init started
    // it.
    if (ready_) TTF_Quit();
}

bool TextCache::init(std::string& error) {
    if (TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    ready_ = true;
    for (const char* dir : kFontDirs) {
        const std::string r = std::string(dir) + "DejaVuSans.ttf";
        if (!readable(r)) continue;
        regular_path_ = r;
        const std::string b = std::string(dir) + "DejaVuSans-Bold.ttf";
        // Without a bold file, bold text falls back to the regular face instead of failing.
        bold_path_ = readable(b) ? b : r;
        return true;
    }
    error = "the DejaVuSans font is not installed (Debian package fonts-dejavu-core)";
    return false;
}

TTF_Font* TextCache::font(int px, bool bold) {
    const auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? bold_path_ : regular_path_).c_str(), px);
    if (!f) std::fprintf(stderr, "sitework: cannot open the font: %s\n", TTF_GetError());
    // A failed open is stored as null too, so the error is printed once per size and weight, not
    // every frame.
    fonts_[key] = f;
    return f;
}

const TextCache::Entry* TextCache::get(std::string_view text, int px, int wrap_px, Align align,
                                       bool bold) {
    if (text.empty() || px < 1 || regular_path_.empty()) return nullptr;
    // Clamped before the lookup, so that requests for 600 and 900 share the entry made at 512.
    if (px > kMaxPixelSize) px = kMaxPixelSize;
    if (auto it = entries_.find(KeyView{px, wrap_px, align, bold, text}); it != entries_.end()) {
        it->second.last_used = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px, bold);
    if (!f) return nullptr;
    // Alignment is state of the font object, which strings of every alignment share, so it is set
    // before each render.
    TTF_SetFontWrappedAlign(f, align == Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
    // White glyphs; the UI shader tints them with the label's colour.
    const std::string owned(text);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, owned.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(wrap_px));
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;

    Entry e;
    e.width = rgba->w;
    e.height = rgba->h;
    e.last_used = frame_;
    gl::GenTextures(1, &e.texture);
    gl::BindTexture(GL_TEXTURE_2D, e.texture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Rows may be padded; GL wants their length in pixels, so a pitch of 256 bytes gives 64. Reset
    // afterwards, as later uploads would inherit it.
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    SDL_LockSurface(rgba);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba->pixels);
    SDL_UnlockSurface(rgba);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    // The key owns its copy of the text, and map nodes do not move, so the pointer survives later
    // insertions.
    return &entries_.emplace(Key{px, wrap_px, align, bold, owned}, e).first->second;
}

void TextCache::end_frame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With a sweep every 60 frames, a texture goes 121 to 180 frames after its last use.
        if (frame_ - it->second.last_used > kKeepFrames) {
            gl::DeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace app::render
