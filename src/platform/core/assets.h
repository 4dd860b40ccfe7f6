#pragma once
// Assets that scenes load and components take as field values. Materials are shared by
// reference: painting one repaints every renderer that uses it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;

    // width * height * 4 bytes, top row first. A texture with a maker has them made on the
    // first call.
    const std::vector<uint8_t>& pixels() const {
        if (make_) {
            make_(rgba_);
            make_ = nullptr;
        }
        return rgba_;
    }
    void set_pixels(std::vector<uint8_t> p) {
        rgba_ = std::move(p);
        make_ = nullptr;
    }
    void set_maker(std::function<void(std::vector<uint8_t>&)> make) { make_ = std::move(make); }

private:
    mutable std::vector<uint8_t> rgba_;
    mutable std::function<void(std::vector<uint8_t>&)> make_;
};

struct AudioClip {
    std::string name;
    std::string file;  // resolved path, empty for a silent stand-in
    int sample_rate = 22050;
    std::vector<int16_t> samples;  // mono; loaded on first use by the audio backend
    float length_seconds = 0;
};

struct Material;

// A null-safe shared handle to an asset.
template <class A>
class AssetRef {
public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<A> p) : p_(std::move(p)) {}
    A* ptr() const { return p_.get(); }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const AssetRef& o) const { return p_ == o.p_; }
    const std::string& name() const {
        static const std::string empty;
        return p_ ? p_->name : empty;
    }
    const std::shared_ptr<A>& shared() const { return p_; }

private:
    std::shared_ptr<A> p_;
};

using TextureRef = AssetRef<Texture>;
using AudioClipRef = AssetRef<AudioClip>;

struct Material {
    std::string name;
    Color color;
    TextureRef texture;
    // How much the surface shines where the light glances off it: paint and metal some,
    // ground and cloth none.
    float gloss = 0.35f;
};

class MaterialRef : public AssetRef<Material> {
public:
    using AssetRef<Material>::AssetRef;
    void set_main_color(Color c) const {
        if (ptr()) ptr()->color = c;
    }
    // An empty texture handle leaves the material as it is.
    void set_main_texture(const TextureRef& t) const {
        if (ptr() && t) ptr()->texture = t;
    }
    Color main_color() const { return ptr() ? ptr()->color : Color{0, 0, 0, 0}; }
    TextureRef main_texture() const { return ptr() ? ptr()->texture : TextureRef{}; }
};

}  // namespace platform
