#pragma once
// UI text: strings rendered with SDL_ttf into textures, kept while they are in use. The UI shows
// few strings and most of them stay the same for many frames, so one texture per string is
// cheaper than a glyph atlas and simpler.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "app/render/gl.h"

typedef struct _TTF_Font TTF_Font;

namespace app::render {

enum class Align { Left, Center, Right };
Align align_from_name(const std::string& name);

class TextCache {
public:
    struct Entry {
        GLuint texture = 0;
        int width = 0, height = 0;  // pixels; the texture's top row comes first
        uint64_t last_used = 0;
    };

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Opens SDL_ttf and finds the fonts; false with a message when they are missing.
    bool init(std::string& error);
    // The text at a pixel size, wrapped at wrap_px (0: only at line breaks) and aligned within
    // its lines; null for empty text or when no font could be opened.
    const Entry* get(std::string_view text, int px, int wrap_px, Align align, bool bold);
    // Drops the textures of strings not drawn for a while (a ticking timer makes a new string
    // every second).
    void end_frame();

private:
    TTF_Font* font(int px, bool bold);

    bool ready_ = false;
    std::string regular_path_, bold_path_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    // Looked up by a view of the text, so that finding a string already drawn builds none.
    struct Key {
        int px, wrap;
        Align align;
        bool bold;
        std::string text;
    };
    struct KeyView {
        int px, wrap;
        Align align;
        bool bold;
        std::string_view text;
    };
    struct Less {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.px != b.px) return a.px < b.px;
            if (a.wrap != b.wrap) return a.wrap < b.wrap;
            if (a.align != b.align) return a.align < b.align;
            if (a.bold != b.bold) return a.bold < b.bold;
            return std::string_view(a.text) < std::string_view(b.text);
        }
    };
    std::map<Key, Entry, Less> entries_;
    uint64_t frame_ = 0;
};

}  // namespace app::render
