/*
 * Builds a scene's object tree from JSON content, adding problems to a caller's list so that one
 * bad entry does not hide the next. A Loader serves one load: shared assets first, then the
 * scene's own, then the objects, so an asset id is known before an object looks it up. A prefab
 * entry reads the prefab's root as an ordinary object and lays the instance's changes over it.
 * References between objects are queued and filled in by resolve once the whole tree exists.
 * Textures get a maker that produces pixels later. check_content takes the build's scenes and the
 * prefabs through the same reading.
 */
#include "platform/runtime/scene_loader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string_view>
#include <utility>

#include "platform/core/content.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/render/image.h"
#include "platform/render/model.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {

// Smooth noise that repeats every `period` lattice cells, so a texture made of it tiles. The
// lattice's values are hashed once when it is made, and the cell and the eased fraction of each
// column and each row once per texture, not for every pixel.
class NoiseLattice {
public:
    // Where a coordinate falls: its cell, the next one (wrapped) and the eased fraction.
    struct Axis {
        // Both indices are already wrapped into 0..period-1, so value() can use them without a
        // check.
        int i0, i1;
        float f;
    };

    // The period must be at least 1, because wrap() divides by it. The table holds period * period
    // values.
    NoiseLattice(int period, uint32_t seed)
        : period_(period), values_(static_cast<size_t>(period) * static_cast<size_t>(period)) {
        for (int j = 0; j < period; ++j)
            for (int i = 0; i < period; ++i) {
                // Unsigned arithmetic wraps on overflow by definition, so a given cell and seed
                // hash to the same value each time.
                uint32_t h = static_cast<uint32_t>(i) * 73856093u ^
                             static_cast<uint32_t>(j) * 19349663u ^ seed;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                // The low 16 bits over 65535 give 0 to 1 with both ends included.
                values_[static_cast<size_t>(j * period + i)] =
                    static_cast<float>(h & 0xffff) / 65535.0f;
            }
    }
    // With period 4, x = -0.25 falls in cell -1 with fraction 0.75: the cells wrap to 3 and 0, and
    // the fraction eases to 0.84375.
    Axis axis(float x) const {
        // Floor, not a plain cast: a cast rounds towards zero and would give a negative coordinate
        // the wrong cell and a negative fraction.
        const int i = static_cast<int>(std::floor(x));
        float f = x - static_cast<float>(i);
        // The easing has zero slope at 0 and at 1, so neighbouring cells meet without a visible
        // crease.
        f = f * f * (3 - 2 * f);
        return {wrap(i), wrap(i + 1), f};
    }
    // Blends along x on the two rows, then between the rows along y. Blending values of 0..1 by
    // fractions of 0..1 keeps the result in 0..1.
    float at(const Axis& x, const Axis& y) const {
        const float v00 = value(x.i0, y.i0), v10 = value(x.i1, y.i0);
        const float v01 = value(x.i0, y.i1), v11 = value(x.i1, y.i1);
        const float a = v00 + (v10 - v00) * x.f;
        const float b = v01 + (v11 - v01) * x.f;
        return a + (b - a) * y.f;
    }

private:
    // The remainder is taken twice because % keeps the sign of the left side: with period 4, -1 %
    // 4 is -1, adding 4 gives 3, and 3 stays 3.
    int wrap(int i) const { return (i % period_ + period_) % period_; }
    float value(int i, int j) const { return values_[static_cast<size_t>(j * period_ + i)]; }

    int period_;
    std::vector<float> values_;
};

// Ground surfaces: a few octaves of noise pick the colour along the list (patches of the
// first colour into the last), and a fine grain on top reads as grit up close.
class GroundNoise {
public:
    // The grain lattice has as many cells as the texture has pixels, so each pixel reads its own
    // lattice value. The changed seed keeps the grain from following the octaves.
    GroundNoise(int size, uint32_t seed) : grain_(size, seed ^ 0x9e3779b9u) {
        // Each octave doubles the period, and one finer than a pixel is left out: size 64 uses
        // periods 4, 8, 16 and 32, size 8 only 4 and 8.
        for (int octave = 0, period = 4; octave < 4 && period <= size; ++octave, period *= 2) {
            Layer layer{NoiseLattice(period, seed + static_cast<uint32_t>(octave) * 977u), {}};
            // Lattice cells per pixel. For size 64 and period 4 this is 1/16, so pixel 63 lies at
            // 3.9375, between cell 3 and cell 0, and the right edge runs on into the left one.
            const float k = static_cast<float>(period) / static_cast<float>(size);
            for (int x = 0; x < size; ++x)
                layer.axes.push_back(layer.lattice.axis(static_cast<float>(x) * k));
            // An Axis holds indices, not pointers into the lattice, so the axes stay valid when
            // the layer is moved.
            layers_.push_back(std::move(layer));
        }
        for (int x = 0; x < size; ++x) grain_axes_.push_back(grain_.axis(static_cast<float>(x)));
    }
    // The colour list must not be empty, since its last index is taken as size() - 1; read_texture
    // puts in white when it has no colours. x and y must be below the size given to the
    // constructor.
    Color at(int x, int y, const std::vector<Color>& colors, float grain) const {
        float v = 0, weight = 0, amp = 1;
        for (const Layer& layer : layers_) {
            v += amp * layer.lattice.at(layer.axes[static_cast<size_t>(x)],
                                        layer.axes[static_cast<size_t>(y)]);
            weight += amp;
            amp *= 0.5f;
        }
        // Dividing by the summed weights brings the octaves back to 0..1 however many there are:
        // four of them weigh 1 + 0.5 + 0.25 + 0.125 = 1.875.
        v = std::clamp(v / weight, 0.0f, 1.0f);
        // Position along the colour list. With three colours, v = 0.75 gives 1.5, halfway between
        // colours 1 and 2; v = 1 gives 2, where lo and hi are both the last colour.
        const float pos = v * static_cast<float>(colors.size() - 1);
        const size_t lo = std::min(static_cast<size_t>(pos), colors.size() - 1);
        const size_t hi = std::min(lo + 1, colors.size() - 1);
        const float f = pos - static_cast<float>(lo);
        // Turns the grain noise from 0..1 into -1..1 and then into a brightness factor around 1: a
        // grain of 0.22 gives 0.78 to 1.22.
        const float g = 1 + grain * (grain_.at(grain_axes_[static_cast<size_t>(x)],
                                               grain_axes_[static_cast<size_t>(y)]) *
                                         2 -
                                     1);
        const Color& a = colors[lo];
        const Color& b = colors[hi];
        // The factor can push a channel above 1, so it is clamped here; otherwise the later
        // conversion to a byte would overflow.
        auto ch = [&](float p, float q) { return std::clamp((p + (q - p) * f) * g, 0.0f, 1.0f); };
        // Alpha is blended but takes no grain, so the grit does not show as flecks of
        // transparency.
        return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), a.a + (b.a - a.a) * f};
    }

private:
    struct Layer {
        NoiseLattice lattice;
        std::vector<NoiseLattice::Axis> axes;  // the same for columns and rows: it is square
    };
    // Coarsest first: at() halves the amplitude from one layer to the next, so the order decides
    // which octave dominates.
    std::vector<Layer> layers_;
    NoiseLattice grain_;
    std::vector<NoiseLattice::Axis> grain_axes_;
};

// Procedural textures: a pattern of colours, made on first use.
enum class Pattern { Solid, Stripes, Checker, Bands, Camo, Noise, Grit, Tread };

// On an unknown name `out` is left alone, so read_texture keeps its default of Solid after
// reporting the error.
bool pattern_named(std::string_view name, Pattern& out) {
    static constexpr std::pair<std::string_view, Pattern> kNames[] = {
        {"solid", Pattern::Solid}, {"stripes", Pattern::Stripes}, {"checker", Pattern::Checker},
        {"bands", Pattern::Bands}, {"camo", Pattern::Camo},       {"noise", Pattern::Noise},
        {"grit", Pattern::Grit},   {"tread", Pattern::Tread}};
    for (auto& [n, p] : kNames)
        if (n == name) return out = p, true;
    return false;
}

// Writes size * size pixels of four bytes, red, green, blue and alpha, row by row. The colour list
// must not be empty, because the index tables are built modulo its length.
void fill_texture(std::vector<uint8_t>& pixels, const std::string& id, Pattern pattern,
                  const std::vector<Color>& colors, int size) {
    pixels.resize(static_cast<size_t>(size * size * 4));
    const size_t n = colors.size();
    // The flat patterns copy these ready-made bytes; noise and grit blend between colours and so
    // convert pixel by pixel instead.
    std::vector<std::array<uint8_t, 4>> rgba(n);
    for (size_t i = 0; i < n; ++i)
        rgba[i] = {static_cast<uint8_t>(std::lround(colors[i].r * 255)),
                   static_cast<uint8_t>(std::lround(colors[i].g * 255)),
                   static_cast<uint8_t>(std::lround(colors[i].b * 255)),
                   static_cast<uint8_t>(std::lround(colors[i].a * 255))};
    // Seeded from the id, so a texture's blobs come out the same however often it is made in a
    // run, and differently named textures usually differ.
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(id)));
    // A flat list, four numbers to a blob: centre x, centre y, radius and shade. The radius is
    // 0.08 to 0.179 of the size, so about 5 to 11.5 pixels at size 64.
    std::vector<float> blobs;
    if (pattern == Pattern::Camo)
        for (int i = 0; i < 12; ++i)
            blobs.push_back(static_cast<float>(rng() % static_cast<unsigned>(size))),
                blobs.push_back(static_cast<float>(rng() % static_cast<unsigned>(size))),
                blobs.push_back(static_cast<float>(size) *
                                (0.08f + 0.1f * static_cast<float>(rng() % 100) / 100.0f)),
                blobs.push_back(static_cast<float>(rng() % 100));
    // Eight cells to a side, 8 pixels each at size 64. The lower bound of 1 keeps sizes under 8
    // from dividing by zero below.
    const int cell = std::max(1, size / 8);
    // Camo: each blob paints the pixels within its radius, a later blob over an earlier one;
    // only the square around a blob can be inside it.
    std::vector<uint8_t> camo;
    if (pattern == Pattern::Camo) {
        camo.assign(static_cast<size_t>(size * size), 0);
        // Paint runs from 1 to n - 1 and leaves index 0 as the background: with four colours,
        // shade 50 gives 1 + 50 % 3 = 3. With a single colour the range is held at 1, and the
        // modulo table turns paint 1 back into 0.
        const size_t paint_range = std::max<size_t>(1, n - 1);
        for (size_t b = 0; b + 3 < blobs.size(); b += 4) {
            const float cx = blobs[b], cy = blobs[b + 1], r = blobs[b + 2];
            // At most 100: the blob's shade is drawn below 100.
            const auto paint =
                static_cast<uint8_t>(1 + static_cast<size_t>(blobs[b + 3]) % paint_range);
            // The box is a pixel wider than the blob on each side, so rounding cannot cut its rim,
            // and it is clamped so that no write falls outside the texture.
            const int x0 = std::max(0, static_cast<int>(std::floor(cx - r)) - 1);
            const int x1 = std::min(size - 1, static_cast<int>(std::ceil(cx + r)) + 1);
            const int y0 = std::max(0, static_cast<int>(std::floor(cy - r)) - 1);
            const int y1 = std::min(size - 1, static_cast<int>(std::ceil(cy + r)) + 1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                    if (dx * dx + dy * dy < r * r) camo[static_cast<size_t>(y * size + x)] = paint;
                }
        }
    }
    // The colour index of each pixel, from tables made once rather than a divide per pixel.
    std::vector<uint16_t> mod(static_cast<size_t>(2 * size + 101));
    // The table has to reach the largest index used: 100 for camo paint, and for checker the sum
    // of two cell numbers, such as 7 + 7 at size 64.
    for (size_t i = 0; i < mod.size(); ++i) mod[i] = static_cast<uint16_t>(i % n);
    // Twice the size because stripes look up x + y, which reaches 2 * size - 2.
    std::vector<int> run(static_cast<size_t>(2 * size));  // x -> which cell of the pattern
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<int>(i) / cell;
    const int tread_cell = std::max(2, size / 8);
    std::unique_ptr<GroundNoise> ground;
    if (pattern == Pattern::Noise || pattern == Pattern::Grit)
        ground = std::make_unique<GroundNoise>(size,
                                               static_cast<uint32_t>(std::hash<std::string>{}(id)));
    uint8_t* out = pixels.data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x, out += 4) {
            size_t k = 0;
            switch (pattern) {
                case Pattern::Solid:
                    break;
                case Pattern::Stripes:
                    // x + y is constant along a diagonal, so the stripes run slantwise.
                    k = mod[static_cast<size_t>(run[static_cast<size_t>(x + y)])];
                    break;
                case Pattern::Checker:
                    k = mod[static_cast<size_t>(run[static_cast<size_t>(x)] +
                                                run[static_cast<size_t>(y)])];
                    break;
                case Pattern::Bands:
                    // Multiplying before dividing spreads the rows evenly when the size is no
                    // multiple of n: three colours at size 64 change at rows 22 and 43.
                    k = static_cast<size_t>(y * static_cast<int>(n) / size) % n;
                    break;
                case Pattern::Camo:
                    k = mod[camo[static_cast<size_t>(y * size + x)]];
                    break;
                case Pattern::Tread: {
                    // Chevron lugs across the tyre's running surface.
                    const int lug = (y + std::abs(x - size / 2) / 2) % tread_cell;
                    // At size 64 a lug takes 2 rows of every 8, and column 40 is shifted by 4 rows
                    // against the middle column. With one colour the lug falls back to index 0.
                    k = lug < tread_cell / 3 ? std::min<size_t>(1, n - 1) : 0;
                    break;
                }
                case Pattern::Noise:
                case Pattern::Grit:
                    break;
            }
            if (pattern == Pattern::Noise || pattern == Pattern::Grit) {
                // Noise and grit differ only in the strength of the grain.
                const Color c = ground->at(x, y, colors, pattern == Pattern::Grit ? 0.22f : 0.08f);
                out[0] = static_cast<uint8_t>(std::lround(c.r * 255));
                out[1] = static_cast<uint8_t>(std::lround(c.g * 255));
                out[2] = static_cast<uint8_t>(std::lround(c.b * 255));
                out[3] = static_cast<uint8_t>(std::lround(c.a * 255));
            } else {
                std::memcpy(out, rgba[k].data(), 4);
            }
        }
}

// The pixels are made the first time something draws the texture: a run that draws nothing
// (headless, the tests) never pays for them, and a window pays once per texture and run.
std::shared_ptr<Texture> make_texture(const std::string& id, Pattern pattern,
                                      const std::vector<Color>& colors, int size) {
    auto t = std::make_shared<Texture>();
    t->name = id;
    // The size is set at once, so it can be asked for without making the pixels.
    t->width = t->height = size;
    // Captured by value: the maker runs long after the loader and the locals it was made from are
    // gone.
    t->set_maker([id, pattern, colors, size](std::vector<uint8_t>& pixels) {
        fill_texture(pixels, id, pattern, colors, size);
    });
    return t;
}

// The state of a single load. Use a fresh one for each scene, because ids, materials and queued
// references belong to that load; what may be shared between loads goes through Content's caches.
// The registry, the content and the error list are held by reference and must outlive it. Call
// set_file before reading, so errors name the right file, then read_assets, read_object for each
// root, and resolve last.
class Loader : public LoadContext {
public:
    Loader(const Registry& r, Content& c, std::vector<std::string>& errors)
        : reg_(r), content_(c), errors_(errors) {}

    // --- LoadContext
    void error(const std::string& what) override {
        std::string p;
        // Joins names with dots but attaches indices directly: "objects", "[2]", "components",
        // "[0]", "type" becomes objects[2].components[0].type.
        for (auto& s : path_) p += (p.empty() || s[0] == '[' ? "" : ".") + s;
        errors_.push_back(file_ + ": " + (p.empty() ? "(top)" : p) + ": " + what);
    }
    void defer_object(const Json& id, std::function<void(GameObject*)> set,
                      const void* field) override {
        if (id.is_null()) return;  // an intentionally empty reference
        if (!id.is_string()) return error("expected an object id (a string)");
        // The target may stand later in the file, so the reference waits for resolve. Prefixes,
        // file and path are copied because they will have changed by then, and both the lookup and
        // a late error need them as they are now.
        deferred_.push_back(
            {id.get<std::string>(), prefixes_, file_, path_, std::move(set), field});
    }
    void forget_deferred(const void* field) override {
        // Takes back what is queued for this field. An entry left in the queue would be set by
        // resolve and overwrite a value written to the field since, for example by a prefab
        // override.
        std::erase_if(deferred_, [field](const Deferred& d) { return d.field == field; });
    }
    // Null gives an empty reference without an error; a wrong type or an unknown id gives an empty
    // one with an error. The other asset lookups follow the same rule.
    MaterialRef material(const Json& id) override {
        if (id.is_null()) return {};
        if (!id.is_string()) return error("expected a material id"), MaterialRef{};
        std::string name = id.get<std::string>();
        // Goes from the innermost prefab instance outwards, each map working on the name the one
        // before it gave. If the inner map turns "paint" into "body" and the outer one "body" into
        // "red", the result is "red".
        for (auto r = remaps_.rbegin(); r != remaps_.rend(); ++r)
            if (auto f = r->find(name); f != r->end()) name = f->second;
        auto it = materials_.find(name);
        if (it == materials_.end()) return error("unknown material '" + name + "'"), MaterialRef{};
        return it->second;
    }
    TextureRef texture(const Json& id) override {
        if (id.is_null()) return {};
        if (!id.is_string()) return error("expected a texture id"), TextureRef{};
        auto it = textures_.find(id.get<std::string>());
        if (it == textures_.end())
            return error("unknown texture '" + id.get<std::string>() + "'"), TextureRef{};
        return it->second;
    }
    AudioClipRef clip(const Json& id) override {
        if (id.is_null()) return {};
        if (!id.is_string()) return error("expected a clip id"), AudioClipRef{};
        auto it = clips_.find(id.get<std::string>());
        if (it == clips_.end())
            return error("unknown clip '" + id.get<std::string>() + "'"), AudioClipRef{};
        return it->second;
    }
    AssetRef<Model> model(const Json& name) override {
        if (name.is_null()) return {};
        if (!name.is_string()) return error("expected a model name"), ModelRef{};
        // The content names a model without folder or extension: "car" means models/car.glb.
        const std::string rel = "models/" + name.get<std::string>() + ".glb";
        if (auto m = content_.model_cache(rel)) return ModelRef(m);
        if (!Content::stays_inside(rel))
            return error("'" + rel + "' is outside the content folder"), ModelRef{};
        std::string why;
        const std::string file = content_.find_asset(rel, why);
        // An empty reason means that the file was simply not found; otherwise the reason from the
        // search is more exact and is passed on.
        if (file.empty())
            return error(why.empty() ? "no such model '" + rel + "'" : why), ModelRef{};
        auto m = load_model(file, name.get<std::string>(), why);
        // A model that failed to load is not put in the cache, so each later use tries again and
        // reports its own place.
        if (!m) return error(rel + ": " + why), ModelRef{};
        content_.put_model(rel, m);
        return ModelRef(m);
    }
    const Registry& registry() const override { return reg_; }
    // Each push needs its pop, or the paths in all later errors are wrong. The reading code uses
    // PathScope for this, so that early returns keep the balance too.
    void push_path(const std::string& s) override { path_.push_back(s); }
    void pop_path() override { path_.pop_back(); }

    // --- Reading
    void set_file(const std::string& f) { file_ = f; }
    const std::string& file() const { return file_; }

    // Textures come before materials, because a material looks up its texture while it is being
    // read. A later asset with the same id replaces an earlier one in the map, which is how a
    // scene's own asset wins over a shared one. The maps are not scoped: what a prefab defines
    // stays known for the rest of the load.
    void read_assets(const Json& top) {
        if (top.contains("textures")) {
            PathScope p(*this, "textures");
            read_list(top["textures"], [&](const Json& t) { read_texture(t); });
        }
        if (top.contains("materials")) {
            PathScope p(*this, "materials");
            read_list(top["materials"], [&](const Json& m) { read_material(m); });
        }
        if (top.contains("clips")) {
            PathScope p(*this, "clips");
            read_list(top["clips"], [&](const Json& m) { read_clip(m); });
        }
    }

    // Objects may nest this deep, prefabs included. Reading is recursive, so without a cap a
    // deep enough file would overflow the stack instead of being an error.
    static constexpr int kMaxNesting = 256;

    // Returns null once an error has been noted, and callers skip a null entry and go on with its
    // siblings. Both kinds of entry come back here for their children, and a prefab for its root,
    // so the one counter covers all the recursion.
    std::unique_ptr<GameObject> read_object(const Json& j, Scene& scene) {
        if (!j.is_object()) return error("an object entry is a JSON object"), nullptr;
        // Checked before the counter goes up, so this early return leaves it balanced.
        if (nesting_ >= kMaxNesting)
            return error("objects nest deeper than " + std::to_string(kMaxNesting)), nullptr;
        ++nesting_;
        auto obj =
            j.contains("prefab") ? read_prefab_instance(j, scene) : read_plain_object(j, scene);
        --nesting_;
        return obj;
    }

    // The keys every kind of object entry shares, first in each entry's list of keys, in this
    // order (see apply_common).
    enum Common { kName, kTag, kActive, kPosition, kRotation, kScale, kCommon };

    std::unique_ptr<GameObject> read_plain_object(const Json& j, Scene& scene) {
        static constexpr std::string_view keys[] = {"name",       "tag",     "active", "position",
                                                    "rotation",   "scale",   "id",     "rect",
                                                    "components", "children"};
        // These numbers are positions in `keys` above and must change together with it: kCommon is
        // 6, so kId is 6, the place of "id".
        enum { kId = kCommon, kRect, kComponents, kChildren };
        const auto v = take_keys(j, keys);
        auto obj = std::make_unique<GameObject>(str_at(v[kName], "name", "object"), &scene);
        apply_common(*obj, v.data());
        // Registered under the prefix of the prefab instance being read, so the same id may occur
        // in several instances.
        if (v[kId]) register_id(*v[kId], obj.get());
        // "rect" is a short form of a RectTransform component. It is added before the listed
        // components and so comes first among them.
        if (v[kRect]) {
            PathScope p(*this, "rect");
            add_component(*obj, "RectTransform", *v[kRect], true);
        }
        read_components(*obj, v[kComponents]);
        // Asked after all components are read, because the RectTransform may come from the list as
        // well as from "rect".
        if (obj->find_component<RectTransform>()) obj->set_ui(true);
        read_children(*obj, v[kChildren], scene);
        return obj;
    }

    // Call it once all objects are read, while they are still alive and with no PathScope open: it
    // overwrites file_ and path_ so that errors point to where the reference was written, and it
    // does not put them back.
    void resolve() {
        for (auto& d : deferred_) {
            file_ = d.file;
            path_ = d.path;
            GameObject* o = lookup(d.id, d.prefixes);
            if (!o) {
                error("unknown id '" + d.id + "'");
                // The field is not touched, and the remaining references are still filled in.
                continue;
            }
            d.set(o);
        }
        deferred_.clear();
    }

private:
    // "components": [{"type": T, field: value...}] added to the object in order.
    void read_components(GameObject& obj, const Json* list) {
        // An absent list is allowed and adds nothing.
        if (!list) return;
        PathScope p(*this, "components");
        if (!list->is_array()) return error("expected a list of components");
        for (size_t i = 0; i < list->size(); ++i) {
            PathScope q(*this, "[" + std::to_string(i) + "]");
            const Json& c = (*list)[i];
            const auto type = c.is_object() ? c.find("type") : c.end();
            if (!c.is_object() || type == c.end() || !type->is_string()) {
                error("a component needs a \"type\"");
                continue;
            }
            // The entry still contains its "type" key, so shorthand is off and read_fields passes
            // over that key.
            add_component(obj, type->get_ref<const std::string&>(), c, false);
        }
    }

    // "children": [objects] appended in order.
    void read_children(GameObject& obj, const Json* list, Scene& scene) {
        if (!list) return;
        PathScope p(*this, "children");
        if (!list->is_array()) return error("expected a list of objects");
        for (size_t i = 0; i < list->size(); ++i) {
            PathScope q(*this, "[" + std::to_string(i) + "]");
            if (auto c = read_object((*list)[i], scene)) obj.add_child(std::move(c));
        }
    }

    // A reference waiting for its target, with the surroundings it was read in. `field` is only
    // compared as an address, to find the entry again in forget_deferred.
    struct Deferred {
        std::string id;
        std::vector<std::string> prefixes;
        std::string file;
        std::vector<std::string> path;
        std::function<void(GameObject*)> set;
        const void* field;
    };

    // One pass over an object's keys: the value of each allowed key (null when absent), and an
    // error for any other key. Lookups by name in the object afterwards would cost a search
    // of its keys each.
    template <size_t N>
    std::array<const Json*, N> take_keys(const Json& j, const std::string_view (&allowed)[N]) {
        // The pointers lead into `j` itself, so they are good only while that JSON value lives
        // unchanged.
        std::array<const Json*, N> out{};
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            size_t i = 0;
            while (i < N && allowed[i] != k) ++i;
            if (i < N) {
                // The position in `allowed` becomes the position in the result, which is why each
                // caller's enum has to follow its key list.
                out[i] = &*it;
            } else {
                PathScope p(*this, k);
                error("unknown key");
            }
        }
        return out;
    }

    template <size_t N>
    void check_keys(const Json& j, const std::string_view (&allowed)[N]) {
        take_keys(j, allowed);
    }

    template <class F>
    void read_list(const Json& j, F f) {
        if (!j.is_array()) return error("expected a list");
        for (size_t i = 0; i < j.size(); ++i) {
            PathScope p(*this, "[" + std::to_string(i) + "]");
            f(j[i]);
        }
    }

    // A string value that may be absent.
    std::string str_at(const Json* v, const char* key, const char* fallback) {
        // Absent and wrong are told apart: a missing value takes the fallback silently, one of
        // another type takes it with an error.
        if (!v) return fallback;
        if (!v->is_string()) {
            PathScope p(*this, key);
            return error("expected a string"), fallback;
        }
        return v->get<std::string>();
    }

    std::string str(const Json& j, const char* key, const char* fallback) {
        const auto it = j.find(key);
        return str_at(it == j.end() ? nullptr : &*it, key, fallback);
    }

    // Returns an empty string after an error; callers stop there, as the asset could not be stored
    // under an id.
    std::string asset_id(const Json& j) {
        if (!j.is_object() || !j.contains("id") || !j["id"].is_string())
            return error("an asset needs a string \"id\""), "";
        return j["id"].get<std::string>();
    }

    void read_texture(const Json& j) {
        const std::string id = asset_id(j);
        if (id.empty()) return;
        static constexpr std::string_view keys[] = {"id", "pattern", "colors", "size", "file"};
        check_keys(j, keys);
        // A picture takes a different set of keys, so it branches off before the pattern is looked
        // at.
        if (j.contains("file")) return read_picture(id, j);
        Pattern pattern = Pattern::Solid;
        if (!pattern_named(str(j, "pattern", "solid"), pattern)) {
            PathScope p(*this, "pattern");
            // Reading goes on as a solid texture, so the id is still defined and the materials
            // using it do not each report an unknown texture.
            error("expected solid, stripes, checker, bands, camo, noise, grit or tread");
        }
        std::vector<Color> colors;
        if (j.contains("colors")) {
            PathScope p(*this, "colors");
            if (!j["colors"].is_array() || j["colors"].empty())
                error("expected a list of colours");
            else
                for (size_t i = 0; i < j["colors"].size(); ++i) {
                    PathScope q(*this, "[" + std::to_string(i) + "]");
                    Color c;
                    FieldCodec<Color>::read(c, j["colors"][i], *this);
                    colors.push_back(c);
                }
        }
        // Keeps the list from being empty, as fill_texture and GroundNoise require.
        if (colors.empty()) colors.push_back({1, 1, 1, 1});
        int size = 64;
        if (j.contains("size")) {
            PathScope p(*this, "size");
            FieldCodec<int>::read(size, j["size"], *this);
            // An out-of-range size is reported and replaced, so the pixel buffer stays at 1024 *
            // 1024 * 4 bytes at most.
            if (size < 1 || size > 1024) error("size must be 1..1024"), size = 64;
        }
        // An id is unique only within its file, so the cache key carries both: the same id in two
        // files gives two textures. On a hit the cached texture is used and the pattern, colours
        // and size just read are dropped.
        const std::string key = file_ + "#" + id;
        auto t = content_.texture_cache(key);
        if (!t) {
            t = make_texture(id, pattern, colors, size);
            content_.put_texture(key, t);
        }
        textures_[id] = TextureRef(t);
    }

    // A texture from a PNG file in the content folder.
    void read_picture(const std::string& id, const Json& j) {
        PathScope p(*this, "file");
        const std::string rel = str(j, "file", "");
        // "id" and "file" are the two keys allowed, so a third one must be a pattern setting or an
        // unknown key.
        if (j.size() > 2) return error("a picture from a file takes no pattern, colours or size");
        // Keyed by path, so several ids naming one picture share a texture, which keeps the name
        // of the first. The "file:" prefix marks these keys off from those of pattern textures.
        auto t = content_.texture_cache("file:" + rel);
        if (!t) {
            if (!Content::stays_inside(rel))
                return error("'" + rel + "' is outside the content folder");
            std::string why;
            const std::string path = content_.find_asset(rel, why);
            if (path.empty()) return error(why.empty() ? "no such picture '" + rel + "'" : why);
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            t = std::make_shared<Texture>();
            t->name = id;
            // Read into the texture's own width and height, which gives the size without decoding
            // the picture. A refused picture returns before it is cached.
            if (!image_size(bytes, t->width, t->height) || t->width > 4096 || t->height > 4096)
                return error("'" + rel + "' is not a PNG picture of at most 4096 pixels a side");
            // Decoded when it is first drawn: a run without a window never pays for it.
            t->set_maker([path, w = t->width, h = t->height](std::vector<uint8_t>& pixels) {
                // The maker keeps the path and not the bytes, so an undrawn picture costs no
                // memory for its file.
                std::ifstream again(path, std::ios::binary);
                const std::vector<uint8_t> file((std::istreambuf_iterator<char>(again)),
                                                std::istreambuf_iterator<char>());
                int fw = 0, fh = 0;
                pixels = decode_image(file, fw, fh);
                // Changed on disk since it was named: nothing rather than the wrong size.
                if (fw != w || fh != h) pixels.clear();
            });
            content_.put_texture("file:" + rel, t);
        }
        textures_[id] = TextureRef(t);
    }

    void read_material(const Json& j) {
        const std::string id = asset_id(j);
        if (id.empty()) return;
        static constexpr std::string_view keys[] = {"id", "color", "texture", "gloss"};
        check_keys(j, keys);
        // A fresh instance per scene load: paint applied in one scene stays in that scene.
        auto m = std::make_shared<Material>();
        m->name = id;
        if (j.contains("color")) {
            PathScope p(*this, "color");
            FieldCodec<Color>::read(m->color, j["color"], *this);
        }
        if (j.contains("texture")) {
            PathScope p(*this, "texture");
            // Looked up right away and not queued, so the texture has to be defined already:
            // shared, in the same file, or by a file read earlier in this load.
            m->texture = texture(j["texture"]);
        }
        if (j.contains("gloss")) {
            PathScope p(*this, "gloss");
            FieldCodec<float>::read(m->gloss, j["gloss"], *this);
            // Out of range is reported and replaced by 0.35, so the material can still be used.
            if (m->gloss < 0 || m->gloss > 1) error("gloss must be 0..1"), m->gloss = 0.35f;
        }
        materials_[id] = MaterialRef(m);
    }

    void read_clip(const Json& j) {
        const std::string id = asset_id(j);
        if (id.empty()) return;
        static constexpr std::string_view keys[] = {"id", "file"};
        check_keys(j, keys);
        const std::string rel = str(j, "file", "");
        // Cached by path, like pictures: two ids for one sound file share a clip, named after the
        // first.
        auto c = content_.clip_cache(rel);
        if (!c) {
            c = std::make_shared<AudioClip>();
            c->name = id;
            PathScope p(*this, "file");
            if (!Content::stays_inside(rel)) {
                error("'" + rel + "' is outside the content folder");
                return;
            }
            std::string why;
            c->file = content_.find_asset(rel, why);
            if (c->file.empty()) {
                error(why.empty() ? "no such sound file '" + rel + "'" : why);
                return;
            }
            // Reached only when the file was found. The error returns above leave both the cache
            // and the id unset, so a component that uses the id reports an unknown clip as well.
            content_.put_clip(rel, c);
        }
        clips_[id] = AudioClipRef(c);
    }

    // The shared keys' values, as take_keys found them (the first kCommon of its list).
    void apply_common(GameObject& obj, const Json* const* v) {
        // An absent key changes nothing. For a plain object that leaves the defaults, and for a
        // prefab instance or an override it leaves what the prefab had set.
        if (v[kName]) obj.set_name(str_at(v[kName], "name", "object"));
        if (v[kTag]) obj.set_tag(str_at(v[kTag], "tag", ""));
        if (v[kActive]) {
            PathScope p(*this, "active");
            bool a = true;
            FieldCodec<bool>::read(a, *v[kActive], *this);
            obj.set_active(a);
        }
        Transform& t = obj.transform();
        if (v[kPosition]) {
            PathScope p(*this, "position");
            FieldCodec<Vec3>::read(t.local_position, *v[kPosition], *this);
        }
        if (v[kRotation]) {
            PathScope p(*this, "rotation");
            Vec3 e{0, 0, 0};
            FieldCodec<Vec3>::read(e, *v[kRotation], *this);
            // The file gives three angles, while the transform keeps the rotation in the form
            // euler() returns.
            t.local_rotation = euler(e);
        }
        if (v[kScale]) {
            PathScope p(*this, "scale");
            FieldCodec<Vec3>::read(t.local_scale, *v[kScale], *this);
        }
        // The codec wrote the values in place.
        t.mark_changed();
    }

    void register_id(const Json& id, GameObject* o) {
        PathScope p(*this, "id");
        if (!id.is_string() || id.get<std::string>().empty())
            return error("expected a non-empty string id");
        const std::string full = prefix() + id.get<std::string>();
        // emplace keeps the first object when an id repeats, so references go to that one.
        if (!ids_.emplace(full, o).second) error("duplicate id '" + full + "'");
    }

    // The last entry already holds the whole chain, since each was built on the one before it:
    // "a/", then "a/b/".
    std::string prefix() const { return prefixes_.empty() ? "" : prefixes_.back(); }

    // Searches from the inside out. For "hub" written within "car/wheel/" it tries
    // "car/wheel/hub", then "car/hub", then "hub", so a prefab finds its own object before one of
    // the same name outside.
    GameObject* lookup(const std::string& id, const std::vector<std::string>& prefixes) {
        for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
            auto f = ids_.find(*it + id);
            if (f != ids_.end()) return f->second;
        }
        auto f = ids_.find(id);
        return f == ids_.end() ? nullptr : f->second;
    }

    // `shorthand` says that the type was given by the key around the fields ("rect", or an
    // override's type name), so a "type" key inside is treated as a field. The object owns the
    // component; the returned pointer is only lent, and null after an error.
    Behaviour* add_component(GameObject& obj, const std::string& type_name, const Json& j,
                             bool shorthand) {
        const ComponentType* type = reg_.find(type_name);
        if (!type) {
            PathScope p(*this, "type");
            error("unknown component '" + type_name + "'");
            return nullptr;
        }
        // Checked before the component is created, so a malformed entry does not leave one with
        // only default values behind.
        if (!j.is_object()) return error("expected an object of field values"), nullptr;
        Behaviour* c = obj.add_component(type->create(), type);
        read_fields(*c, *type, j, shorthand);
        return c;
    }

    // Fields that are not listed keep their value: the default in a new component, the prefab's in
    // an override.
    void read_fields(Behaviour& c, const ComponentType& type, const Json& j, bool shorthand) {
        for (auto& [k, v] : j.items()) {
            if (!shorthand && k == "type") continue;
            PathScope p(*this, k);
            // Handled before the component's own fields, so every type accepts "enabled" without
            // describing it.
            if (k == "enabled") {
                bool e = true;
                FieldCodec<bool>::read(e, v, *this);
                c.set_enabled(e);
                continue;
            }
            const FieldDesc* f = type.field(k);
            if (!f) {
                error("component '" + type.name + "' has no field '" + k + "'");
                continue;
            }
            f->read(c, v, *this);
        }
    }

    // {"prefab": NAME, "id": ..., name/tag/active/position/rotation/scale, "overrides": {
    //    inner id (or "." for the root): {"active", "name", "tag", "position", "rotation", "scale",
    //               "components": {Type: {field: value}}}}}
    std::unique_ptr<GameObject> read_prefab_instance(const Json& j, Scene& scene) {
        static constexpr std::string_view keys[] = {
            "name",   "tag", "active",    "position",   "rotation", "scale",
            "prefab", "id",  "overrides", "components", "children", "remap"};
        enum { kPrefab = kCommon, kId, kOverrides, kComponents, kChildren, kRemap };
        const auto v = take_keys(j, keys);
        const std::string pname = str_at(v[kPrefab], "prefab", "");
        if (!Content::stays_inside(pname)) {
            PathScope p(*this, "prefab");
            error("'" + pname + "' is outside the prefabs folder");
            return nullptr;
        }
        const std::string ppath = content_.prefab_path(pname);
        std::string err;
        // Null with an empty reason means there is no such prefab, and a filled one that the file
        // could not be read.
        const Json* pj = content_.json_file(ppath, err);
        if (!pj) {
            PathScope p(*this, "prefab");
            error(err.empty() ? "unknown prefab '" + pname + "'" : err);
            return nullptr;
        }
        // Bounds a prefab that contains itself, directly or through others: the ninth level is
        // refused. The count is taken back on this path because the normal decrement below is not
        // reached.
        if (++depth_ > 8) {
            --depth_;
            error("prefabs nest too deep");
            return nullptr;
        }
        // "remap": {prefab material id: scene material id}, for this instance only.
        std::map<std::string, std::string> remap;
        if (v[kRemap]) {
            PathScope p(*this, "remap");
            if (!v[kRemap]->is_object())
                error("expected an object of material id: material id");
            else
                for (auto& [from, to] : v[kRemap]->items()) {
                    if (!to.is_string()) {
                        PathScope q(*this, from);
                        error("expected a material id");
                        continue;
                    }
                    remap[from] = to.get<std::string>();
                }
        }
        // An instance without an id gets a number, such as "#1" or "#2", so the inner ids of two
        // unnamed instances of one prefab do not collide.
        std::string inst = v[kId] && v[kId]->is_string() ? v[kId]->get<std::string>()
                                                         : "#" + std::to_string(++anon_);
        const std::string saved_file = file_;
        const auto saved_path = path_;
        // From here errors name the prefab's file, with paths starting at its top. The old file
        // and path come back below whether or not an object was read.
        file_ = ppath;
        path_.clear();
        std::unique_ptr<GameObject> obj;
        if (!pj->is_object() || !pj->contains("root")) {
            error("a prefab file holds {\"root\": object}");
        } else {
            for (auto& [k, v] : pj->items())
                if (k != "root" && k != "textures" && k != "materials" && k != "clips") {
                    PathScope p(*this, k);
                    error("unknown key");
                }
            read_assets(*pj);
            // The prefix and the remap apply to the prefab's own objects only. Both are pushed
            // after its assets are read and popped before the instance's extra components and
            // children, which belong to the outer file and use its ids.
            prefixes_.push_back(prefix() + inst + "/");
            remaps_.push_back(remap);
            PathScope p(*this, "root");
            obj = read_object((*pj)["root"], scene);
            remaps_.pop_back();
            prefixes_.pop_back();
        }
        file_ = saved_file;
        path_ = saved_path;
        --depth_;
        if (!obj) return nullptr;
        // Laid over the finished prefab root, so the instance's values win and keys it leaves out
        // keep the prefab's.
        apply_common(*obj, v.data());
        // Registered under the outer prefix: with the id "car", the outer file reaches the root as
        // "car" and an inner object as "car/door".
        if (v[kId]) register_id(*v[kId], obj.get());
        // Extra components and children go after the prefab's own, so indices keep.
        read_components(*obj, v[kComponents]);
        read_children(*obj, v[kChildren], scene);
        if (v[kOverrides]) {
            PathScope p(*this, "overrides");
            const Json& ov = *v[kOverrides];
            if (!ov.is_object()) {
                error("expected an object of inner id: changes");
            } else {
                for (auto& [inner, change] : ov.items()) {
                    PathScope q(*this, inner);
                    // "." names the instance's own root.
                    auto f = inner == "." ? ids_.end() : ids_.find(prefix() + inst + "/" + inner);
                    if (inner == ".") {
                        // The root is reached directly, as it may have no id of its own inside the
                        // prefab.
                        apply_override(*obj, change);
                        continue;
                    }
                    // Only ids below this instance's prefix count. An inner prefab is reached
                    // through its own id, as in "wheel/hub", but extra children added above are
                    // not, as they were registered outside the instance.
                    if (f == ids_.end()) {
                        error("the prefab has no object with id '" + inner + "'");
                        continue;
                    }
                    apply_override(*f->second, change);
                }
            }
        }
        return obj;
    }

    void apply_override(GameObject& obj, const Json& change) {
        if (!change.is_object()) return error("expected an object");
        static constexpr std::string_view keys[] = {"name",     "tag",   "active",    "position",
                                                    "rotation", "scale", "components"};
        enum { kComponents = kCommon };
        const auto v = take_keys(change, keys);
        apply_common(obj, v.data());
        if (!v[kComponents]) return;
        PathScope p(*this, "components");
        const Json& cs = *v[kComponents];
        if (!cs.is_object()) return error("expected an object of type: fields");
        for (auto& [type_name, fields] : cs.items()) {
            PathScope q(*this, type_name);
            Behaviour* target = nullptr;
            // The search does not stop at a match, so of several components of one type the last
            // is changed.
            for (auto& c : obj.components())
                if (c->type() && c->type()->name == type_name) target = c.get();
            if (!target) {
                error("object '" + obj.name() + "' has no component '" + type_name + "'");
                continue;
            }
            if (!fields.is_object()) {
                error("expected an object of field values");
                continue;
            }
            read_fields(*target, *target->type(), fields, true);
        }
    }

    const Registry& reg_;
    Content& content_;
    std::vector<std::string>& errors_;
    std::string file_;
    std::vector<std::string> path_;
    std::vector<std::string> prefixes_;
    // Borrowed pointers: the objects belong to their parents or to the roots the caller holds, and
    // must stay alive until resolve has run.
    std::map<std::string, GameObject*> ids_;
    std::vector<Deferred> deferred_;
    std::map<std::string, MaterialRef> materials_;
    std::map<std::string, TextureRef> textures_;
    std::map<std::string, AudioClipRef> clips_;
    // One map for each prefab being read, outermost first, even when it is empty.
    std::vector<std::map<std::string, std::string>> remaps_;
    // Counts prefabs within prefabs, while nesting_ counts objects of both kinds.
    int depth_ = 0;
    int nesting_ = 0;
    // Rises through the whole load and is never reset, so generated names do not repeat.
    int anon_ = 0;
};

void read_shared_assets(Loader& L, Content& content, std::vector<std::string>& errors) {
    const std::string assets = content.dir() + "/assets.json";
    std::error_code ec;
    // The shared file is optional: without it nothing is reported. The error_code form does not
    // throw when the path cannot be looked at.
    if (std::filesystem::exists(assets, ec)) {
        std::string err;
        const Json* aj = content.json_file(assets, err);
        L.set_file(assets);
        if (!aj)
            errors.push_back(err);
        else if (!aj->is_object())
            L.error("expected an object with textures, materials and clips");
        else {
            for (auto& [k, v] : aj->items())
                if (k != "textures" && k != "materials" && k != "clips") {
                    PathScope p(L, k);
                    L.error("unknown key");
                }
            L.read_assets(*aj);
        }
    }
}

// False means that the objects were never reached. Errors inside single objects still give true,
// so load_scene_file judges by the error list instead.
bool read_into(Loader& L, const std::string& path, Content& content, Scene& scene,
               std::vector<std::string>& errors) {
    // Shared assets first, then the scene's own.
    read_shared_assets(L, content, errors);
    std::string err;
    const Json* j = content.json_file(path, err);
    // Set after the shared assets, which leave their own file name behind.
    L.set_file(path);
    if (!j) {
        errors.push_back(err);
        return false;
    }
    if (!j->is_object()) {
        L.error("a scene file is an object with \"objects\"");
        return false;
    }
    for (auto& [k, v] : j->items())
        if (k != "objects" && k != "textures" && k != "materials" && k != "clips") {
            PathScope p(L, k);
            L.error("unknown key");
        }
    L.read_assets(*j);
    if (!j->contains("objects") || !(*j)["objects"].is_array()) {
        L.error("expected \"objects\": a list");
        return false;
    }
    // Holds the finished trees until the references are resolved, since ids_ points into them.
    std::vector<std::unique_ptr<GameObject>> roots;
    {
        // The block closes this scope before resolve, which replaces the path; a scope still open
        // then would pop an entry that is not its own.
        PathScope p(L, "objects");
        for (size_t i = 0; i < (*j)["objects"].size(); ++i) {
            PathScope q(L, "[" + std::to_string(i) + "]");
            if (auto o = L.read_object((*j)["objects"][i], scene)) roots.push_back(std::move(o));
        }
    }
    L.resolve();
    for (auto& r : roots) scene.add_root(std::move(r));
    return true;
}

}  // namespace

bool load_scene_file(const std::string& name, Scene& scene, const Registry& registry,
                     Content& content, std::vector<std::string>& errors) {
    // The list may already hold errors from earlier loads, as in check_content, so success means
    // that none were added. After a false return the scene may still hold the objects that could
    // be read.
    const size_t before = errors.size();
    if (!content.read_build(errors)) return false;
    if (!content.in_build(name)) {
        errors.push_back(content.dir() + "/build.json: scene '" + name + "' is not in the build");
        return false;
    }
    Loader L(registry, content, errors);
    read_into(L, content.scene_path(name), content, scene, errors);
    return errors.size() == before;
}

std::vector<std::string> check_content(const Registry& registry, Content& content) {
    std::vector<std::string> errors;
    if (!content.read_build(errors)) return errors;
    for (auto& name : content.scenes()) {
        Scene scene(name);
        // The result is not needed, because the errors gather in the shared list and the next
        // scene is checked either way.
        load_scene_file(name, scene, registry, content, errors);
    }
    // Every prefab on its own too, so that an unused one cannot rot.
    const std::string dir = content.dir() + "/prefabs";
    std::error_code ec;
    if (std::filesystem::exists(dir, ec)) {
        std::filesystem::recursive_directory_iterator it(dir, ec), end;
        // Stepping with an error_code ends the loop on a failure instead of throwing; the error is
        // reported after the loop.
        for (; !ec && it != end; it.increment(ec)) {
            const std::filesystem::path& file = it->path();
            if (file.extension() != ".json") continue;
            // Lexically: the iterator only yields files below dir.
            std::string rel = file.lexically_relative(dir).replace_extension("").string();
            // A new scene and loader for each prefab, so ids and assets of one cannot hide
            // something missing in another.
            Scene scene("prefab:" + rel);
            Loader L(registry, content, errors);
            read_shared_assets(L, content, errors);
            Json fake = {{"objects", Json::array({Json{{"prefab", rel}}})}};
            // Reuse the scene reader on a one-object scene holding the prefab.
            L.set_file(file.string());
            auto o = L.read_object(fake["objects"][0], scene);
            // Only the prefab and the shared assets are loaded here, so a reference to an object
            // that a surrounding scene would supply is reported as unknown.
            L.resolve();
            if (o) scene.add_root(std::move(o));
        }
        if (ec) errors.push_back(dir + ": " + ec.message());
    }
    return errors;
}

}  // namespace platform
