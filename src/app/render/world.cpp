// The world half of the renderer: the sky, the shadow map, and the lit meshes.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <span>

#include "app/render/meshes.h"
#include "app/render/renderer.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"
#include "platform/soil/soil_field.h"
#include "platform/soil/soil_tool.h"
#include "platform/vehicle/vehicles.h"

namespace app::render {

using platform::Color;
using platform::Vec3;

namespace {

// Static pieces are merged within squares of this side, metres, so that culling still works
// on a merged level.
constexpr float kCell = 24;
// Props are fewer and larger than a level's pieces, and spread round its edges: coarser squares
// for them keep their draws few.
constexpr float kModelCell = 48;
// Ground textures repeat every this many metres.
constexpr float kGroundTile = 4;
constexpr float kFadedAlpha = 0.3f;
// How far past a caster's outline on the map its shadow may reach a surface, texels: the
// filter's taps blend texels up to one and a half away, and the rasteriser rounds edges.
constexpr float kShadowReach = 3;

glm::mat4 model_of(const platform::GameObject& o) {
    const auto& t = o.transform();
    return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation()) *
           glm::scale(glm::mat4(1), t.lossy_scale());
}

// A flat piece: a plane, or a box far thinner than it is wide. Pieces like these lie on the
// ground and on each other; without help their faces fight in the depth buffer.
bool is_flat(platform::Mesh mesh, const glm::mat4& model, float& area) {
    const float sx = glm::length(glm::vec3(model[0])), sy = glm::length(glm::vec3(model[1])),
                sz = glm::length(glm::vec3(model[2]));
    area = sx * sz;
    if (mesh == platform::Mesh::Plane) return true;
    return mesh == platform::Mesh::Box && sy < 0.25f && sy * 8 < std::min(sx, sz);
}

// Larger flat pieces lie under smaller ones: each halving of the area lifts a piece one step.
int flat_layer(float area, float largest) {
    if (area <= 0 || largest <= area) return 0;
    return std::clamp(static_cast<int>(std::lround(std::log2(largest / area))), 0, 10);
}

bool under(const platform::GameObject* o, const platform::GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Objects that the game moves: anything with a body, and everything of a vehicle.
bool may_move(const platform::GameObject* o) {
    for (; o; o = o->parent())
        if (o->find_component<platform::Rigidbody>() ||
            o->find_component<platform::VehicleController>())
            return true;
    return false;
}

bool opaque(const platform::Material* m) { return !m || m->color.a >= 0.999f; }

Vec3 rgb_of(Color c) { return {c.r, c.g, c.b}; }

}  // namespace

void Renderer::note_fixed_step(platform::Engine& e) {
    if (!e.has_scene()) return;
    if (bodies_scene_ != e.scene().serial()) {
        bodies_.clear();
        bodies_scene_ = e.scene().serial();
    }
    for (BodyPose& b : bodies_) b.seen = false;
    for (platform::Rigidbody* rb : e.physics().bodies()) {
        const platform::GameObject* o = &rb->game_object();
        if (!o->active_in_hierarchy()) continue;
        const Vec3 p = o->transform().position();
        const glm::quat q = o->transform().rotation();
        auto known = std::find_if(bodies_.begin(), bodies_.end(),
                                  [&](const BodyPose& b) { return b.object == o; });
        if (known == bodies_.end()) {
            bodies_.push_back({o, p, p, q, q, glm::mat4(1), true});
            continue;
        }
        // A body placed somewhere new jumps there rather than sliding.
        const bool jumped = glm::distance(p, known->position) > 5;
        known->previous_position = jumped ? p : known->position;
        known->previous_rotation = jumped ? q : known->rotation;
        known->position = p;
        known->rotation = q;
        known->seen = true;
    }
    // Gone or hidden bodies are forgotten; their objects may not outlive this frame.
    bodies_.erase(
        std::remove_if(bodies_.begin(), bodies_.end(), [](const BodyPose& b) { return !b.seen; }),
        bodies_.end());
}

glm::mat4 Renderer::shift_for(const platform::GameObject* o) const {
    if (bodies_.empty()) return glm::mat4(1);
    for (; o; o = o->parent())
        for (const BodyPose& b : bodies_)
            if (b.object == o) return b.shift;
    return glm::mat4(1);
}

void Renderer::clear_batches() {
    for (Batch& b : batches_)
        for (GpuMesh* m : {&b.mesh, &b.shadow_mesh}) {
            if (m->vbo) gl::DeleteBuffers(1, &m->vbo);
            if (m->vao) gl::DeleteVertexArrays(1, &m->vao);
        }
    batches_.clear();
}

void Renderer::build_batches(platform::Engine& e) {
    clear_batches();
    batched_scene_ = e.scene().serial();
    largest_flat_ = 0;
    e.scene().for_each_object([&](platform::GameObject* o) {
        if (o->is_ui()) return;
        for (auto& c : o->components())
            if (auto* mr = dynamic_cast<platform::MeshRenderer*>(c.get())) {
                float area = 0;
                if (is_flat(mr->mesh, model_of(*o), area))
                    largest_flat_ = std::max(largest_flat_, area);
            }
    });

    struct Key {
        const platform::Material* material;
        int cx, cz, layer;
        bool world_uv, flat, casts;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> keys;
    std::vector<std::vector<Vertex>> vertices, shadow_vertices;
    // A piece placed in the world by `model`, appended to the batch of its key: its triangles,
    // and what it casts when the batch casts.
    auto add = [&](const Key& k, const glm::mat4& model, const auto& unit, const auto& unit_shadow,
                   Member mem) {
        size_t i = std::find(keys.begin(), keys.end(), k) - keys.begin();
        if (i == keys.size()) {
            keys.push_back(k);
            vertices.emplace_back();
            shadow_vertices.emplace_back();
            Batch b;
            b.material = k.material;
            b.layer = k.layer;
            b.world_uv = k.world_uv ? 1 / kGroundTile : 0;
            b.flat = k.flat;
            b.casts = k.casts;
            b.shaded = k.casts || mem.model_index < 0;
            b.bounds = bounds_of_unit(mem.box);
            batches_.push_back(std::move(b));
        }
        Batch& b = batches_[i];
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        auto place = [&](const auto& from, std::vector<Vertex>& out) {
            for (size_t v = 0; v < from.size(); ++v) {
                // A mirrored piece keeps its outward faces by turning each triangle over.
                const size_t s = mirrored ? (v / 3) * 3 + (2 - v % 3) : v;
                const auto& u = from[s];
                out.push_back(
                    {Vec3(model * glm::vec4(u.position, 1)), glm::normalize(nm * u.normal), u.uv});
            }
        };
        mem.first = static_cast<GLint>(vertices[i].size());
        mem.count = static_cast<GLsizei>(unit.size());
        mem.shadow_first = static_cast<GLint>(shadow_vertices[i].size());
        mem.shadow_count = b.casts ? static_cast<GLsizei>(unit_shadow.size()) : 0;
        place(unit, vertices[i]);
        if (b.casts) place(unit_shadow, shadow_vertices[i]);
        b.bounds.grow(bounds_of_unit(mem.box));
        b.members.push_back(mem);
    };
    batched_models_.clear();
    batched_model_of_.clear();
    // A model's own materials are its alone: no game code reaches them to repaint one. Props
    // of different kinds painted alike can then share a batch, drawn with the first of them.
    std::vector<const platform::Material*> own_looks;
    auto one_look = [&](const platform::Material* m) {
        for (const platform::Material* o : own_looks)
            if (o->color.r == m->color.r && o->color.g == m->color.g && o->color.b == m->color.b &&
                o->color.a == m->color.a && o->gloss == m->gloss && o->texture == m->texture)
                return o;
        own_looks.push_back(m);
        return m;
    };
    e.scene().for_each_object([&](platform::GameObject* o) {
        if (o->is_ui() || !o->active_in_hierarchy() || may_move(o)) return;
        for (auto& c : o->components()) {
            if (auto* r = dynamic_cast<platform::ModelRenderer*>(c.get())) {
                // Only a model with no moving parts: each piece stands on the object itself.
                const auto& pieces = r->pieces();
                if (!r->enabled() || !pieces || pieces->empty() ||
                    std::any_of(pieces->begin(), pieces->end(),
                                [](const platform::ModelPiece& p) { return p.anchor >= 0; }))
                    continue;
                const ModelMeshes& mm = model_meshes(*r);
                const glm::mat4 model = model_of(*o);
                const int index = static_cast<int>(batched_models_.size());
                batched_models_.push_back({o->ref(), r, model, o->transform().world_version()});
                batched_model_of_.emplace_back(r, index);
                const auto& looks = r->looks();
                const platform::Model* source = r->model.ptr();
                for (size_t i = 0; i < pieces->size(); ++i) {
                    const platform::ModelPiece& p = (*pieces)[i];
                    const platform::Material* m =
                        p.material >= 0 && static_cast<size_t>(p.material) < looks.size()
                            ? looks[static_cast<size_t>(p.material)].ptr()
                            : nullptr;
                    if (!m || !opaque(m) || p.vertices.empty()) continue;
                    const bool own =
                        source && static_cast<size_t>(p.material) < source->materials.size() &&
                        source->materials[static_cast<size_t>(p.material)].look.ptr() == m;
                    const glm::mat4 box =
                        model * glm::translate(glm::mat4(1), (p.min + p.max) * 0.5f) *
                        glm::scale(glm::mat4(1), glm::max(p.max - p.min, Vec3(1e-3f)));
                    // What casts no shadow is one batch a material over the whole level: only
                    // a caster's box decides how much of the shadow map is drawn.
                    const bool casts = r->casts_shadows && !p.shadow.empty();
                    const Key k{own ? one_look(m) : m,
                                casts ? static_cast<int>(std::floor(model[3].x / kModelCell)) : 0,
                                casts ? static_cast<int>(std::floor(model[3].z / kModelCell)) : 0,
                                0,
                                false,
                                false,
                                casts};
                    Member mem{o->ref(), nullptr, m, platform::Mesh::Box,           model, 0,
                               0,        0,       0, o->transform().world_version()};
                    mem.own_vao = mm.mesh.vao;
                    mem.own_first = mm.first[i];
                    mem.own_count = static_cast<GLsizei>(p.vertices.size());
                    mem.box = box;
                    mem.model_index = index;
                    add(k, model, p.vertices, p.shadow, mem);
                }
                continue;
            }
            auto* mr = dynamic_cast<platform::MeshRenderer*>(c.get());
            const platform::Material* m = mr ? mr->material.ptr() : nullptr;
            if (!mr || !mr->enabled() || !m || !opaque(m)) continue;
            const glm::mat4 model = model_of(*o);
            float area = 0;
            const bool flat = is_flat(mr->mesh, model, area);
            // Two-sided planes stay on their own: a merged batch culls back faces.
            if (mr->mesh == platform::Mesh::Plane) continue;
            const Key k{m,
                        static_cast<int>(std::floor(model[3].x / kCell)),
                        static_cast<int>(std::floor(model[3].z / kCell)),
                        flat ? flat_layer(area, largest_flat_) : 0,
                        flat && m->texture,
                        flat,
                        !flat};
            const int unit = static_cast<int>(mr->mesh);
            Member mem{o->ref(), mr, m, mr->mesh, model,
                       0,        0,  0, 0,        o->transform().world_version()};
            mem.own_vao = meshes_[unit].vao;
            mem.own_count = meshes_[unit].count;
            mem.box = model;
            add(k, model, unit_vertices_[unit], unit_shadow_vertices_[unit], mem);
        }
    });
    auto kept = [](const Batch& b) {
        return b.members.size() >= 2 || b.members[0].model_index >= 0;
    };
    for (size_t i = 0; i < batches_.size(); ++i) {
        Batch& b = batches_[i];
        // A batch of one saves nothing; a model's piece stays in it all the same, since its
        // model is no longer drawn on its own.
        if (!kept(b)) continue;
        upload(b.mesh, vertices[i]);
        if (b.casts) upload(b.shadow_mesh, shadow_vertices[i]);
    }
    batches_.erase(
        std::remove_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return !kept(b); }),
        batches_.end());
    batched_.clear();
    for (const Batch& b : batches_)
        for (const Member& m : b.members)
            if (m.renderer) batched_.emplace_back(m.renderer, &m);
    std::sort(batched_.begin(), batched_.end());
    std::sort(batched_model_of_.begin(), batched_model_of_.end());
}

void Renderer::collect(platform::Engine& e, const Vec3& eye, const Frustum& frustum,
                       bool fade_blockers, Vec3 target) {
    opaque_.clear();
    blended_.clear();
    casters_.clear();
    planes_.clear();
    auto blocks = [&](const glm::mat4& model) {
        return fade_blockers && segment_hits_unit_box(model, eye, target);
    };
    auto finish = [&](Item& it) {
        const Vec3 d = it.bounds.center() - eye;
        it.distance = glm::dot(d, d);
        if (it.casts && opaque(it.material)) casters_.push_back(it);
        if (!frustum.sees(it.bounds)) {
            ++stats_.culled;
            return;
        }
        if (it.faded) ++stats_.faded;
        (it.faded || !opaque(it.material) ? blended_ : opaque_).push_back(it);
    };

    // A merged model leaves its batches whole, the first frame it is gone, moved or changed.
    for (BatchedModel& bm : batched_models_) {
        const platform::GameObject* o = bm.object.ptr();
        if (!o) bm.evicted = true;
        if (bm.evicted) continue;
        bm.shown = o->active_in_hierarchy() && bm.renderer->enabled();
        const uint32_t version = o->transform().world_version();
        if (version != bm.version && model_of(*o) != bm.model) bm.evicted = true;
        bm.version = version;
    }
    for (Batch& b : batches_) {
        const bool seen = frustum.sees(b.bounds);
        bool any_out = false;
        for (Member& m : b.members) {
            if (m.model_index >= 0) {
                const BatchedModel& bm = batched_models_[static_cast<size_t>(m.model_index)];
                m.evicted = bm.evicted;
                m.shown = !bm.evicted && bm.shown;
                m.faded = m.shown && seen && blocks(m.box);
                any_out = any_out || !m.shown || m.faded;
                continue;
            }
            const platform::GameObject* o = m.object.ptr();
            // A removed piece is out of its batch for good.
            if (!o) m.evicted = true;
            m.shown = o && o->active_in_hierarchy() && m.renderer->enabled();
            m.faded = false;
            if (!m.shown || m.evicted) {
                any_out = true;
                continue;
            }
            // The model is built again only when the transform says it may have moved.
            const uint32_t version = o->transform().world_version();
            const bool moved = version != m.version && model_of(*o) != m.model;
            m.version = version;
            if (m.renderer->material.ptr() != m.material || m.renderer->mesh != m.mesh || moved) {
                m.evicted = true;  // from now on it is drawn on its own
                any_out = true;
                continue;
            }
            if (seen && blocks(m.box)) {
                m.faded = true;
                any_out = true;
            }
        }
        // The batch in runs of its members still in place.
        // In the coarse mesh for the shadow map, or the full one.
        auto runs = [&](auto&& emit, bool with_faded, bool coarse) {
            GLint first = 0;
            GLsizei count = 0;
            for (const Member& m : b.members) {
                const bool in = m.shown && !m.evicted && (with_faded || !m.faded);
                const GLint f = coarse ? m.shadow_first : m.first;
                const GLsizei n = coarse ? m.shadow_count : m.count;
                if (in && count > 0 && first + count == f) {
                    count += n;
                } else {
                    if (count > 0) emit(first, count);
                    count = in ? n : 0;
                    first = f;
                }
            }
            if (count > 0) emit(first, count);
        };
        Item base;
        base.casts = b.casts;
        base.material = b.material;
        base.vao = b.mesh.vao;
        base.bounds = b.bounds;
        base.world_uv = b.world_uv;
        base.layer = b.layer;
        base.flat = b.flat;
        base.shaded = b.shaded;
        const Vec3 d = b.bounds.center() - eye;
        base.distance = glm::dot(d, d);
        Item caster = base;
        caster.vao = b.shadow_mesh.vao;
        if (!any_out) {
            base.first = 0;
            base.count = b.mesh.count;
            caster.first = 0;
            caster.count = b.shadow_mesh.count;
            if (base.casts) casters_.push_back(caster);
            if (seen) opaque_.push_back(base);
        } else {
            auto add_runs = [&](const Item& from, std::vector<Item>& to, bool with_faded,
                                bool coarse) {
                runs(
                    [&](GLint f, GLsizei n) {
                        Item it = from;
                        it.first = f;
                        it.count = n;
                        to.push_back(it);
                    },
                    with_faded, coarse);
            };
            if (base.casts) add_runs(caster, casters_, true, true);
            if (seen) add_runs(base, opaque_, false, false);
        }
        if (!seen) ++stats_.culled;
        for (const Member& m : b.members)
            if (m.shown && m.faded && !m.evicted) {
                Item it = base;
                it.vao = m.own_vao;
                it.indexed = m.model_index >= 0;  // a model's own mesh is drawn by index
                it.first = m.own_first;
                it.count = m.own_count;
                it.model = m.model;
                it.bounds = bounds_of_unit(m.box);
                it.mirrored = glm::determinant(glm::mat3(m.model)) < 0;
                it.faded = true;
                ++stats_.faded;
                blended_.push_back(it);
            }
    }

    // A model's pieces, each where its anchor stands: a bound object without its scale (the
    // model gives the part its size), or the renderer's own object.
    auto add_model = [&](const platform::ModelRenderer& r, platform::GameObject& o) {
        const ModelMeshes& mm = model_meshes(r);
        const auto& looks = r.looks();
        for (size_t i = 0; i < mm.pieces->size(); ++i) {
            const platform::ModelPiece& p = (*mm.pieces)[i];
            glm::mat4 model, box;
            if (!piece_pose(r, o, p, model, box)) continue;
            Item it;
            it.material = p.material >= 0 && static_cast<size_t>(p.material) < looks.size()
                              ? looks[static_cast<size_t>(p.material)].ptr()
                              : nullptr;
            it.model = model;
            it.mirrored = glm::determinant(glm::mat3(model)) < 0;
            it.bounds = bounds_of_unit(box);
            it.faded = !under(&o, vehicle_) && blocks(box);
            const GLsizei shadow_count = static_cast<GLsizei>(p.shadow.size());
            if (r.casts_shadows && shadow_count > 0 && opaque(it.material)) {
                Item caster = it;
                caster.vao = mm.shadow.vao;
                caster.indexed = true;
                caster.first = mm.shadow_first[i];
                caster.count = shadow_count;
                casters_.push_back(caster);
            }
            if (p.vertices.empty()) continue;
            it.casts = false;  // its coarse copy does, above
            it.vao = mm.mesh.vao;
            it.indexed = true;
            it.first = mm.first[i];
            it.count = static_cast<GLsizei>(p.vertices.size());
            finish(it);
        }
    };

    e.scene().for_each_object([&](platform::GameObject* o) {
        if (!o->active_in_hierarchy() || o->is_ui()) return;
        for (auto& c : o->components()) {
            if (auto* model = dynamic_cast<platform::ModelRenderer*>(c.get())) {
                // Drawn with its batches unless it has left them.
                const auto at =
                    std::lower_bound(batched_model_of_.begin(), batched_model_of_.end(), model,
                                     [](const auto& entry, const platform::ModelRenderer* r) {
                                         return entry.first < r;
                                     });
                if (at != batched_model_of_.end() && at->first == model &&
                    !batched_models_[static_cast<size_t>(at->second)].evicted)
                    continue;
                if (model->enabled()) add_model(*model, *o);
                continue;
            }
            auto* mr = dynamic_cast<platform::MeshRenderer*>(c.get());
            if (!mr || !mr->enabled()) continue;
            // Drawn with its batch unless it has left it.
            const auto at = std::lower_bound(
                batched_.begin(), batched_.end(), mr,
                [](const auto& entry, const platform::MeshRenderer* r) { return entry.first < r; });
            if (at != batched_.end() && at->first == mr && !at->second->evicted) continue;
            Item it;
            it.material = mr->material.ptr();
            const GpuMesh& g = meshes_[static_cast<int>(mr->mesh)];
            it.vao = g.vao;
            it.count = g.count;
            it.unit = static_cast<int>(mr->mesh);
            it.model = shift_for(o) * model_of(*o);
            it.bounds = bounds_of_unit(it.model);
            it.mirrored = glm::determinant(glm::mat3(it.model)) < 0;
            it.two_sided = mr->mesh == platform::Mesh::Plane;
            float area = 0;
            if (is_flat(mr->mesh, it.model, area)) {
                // Flat pieces lie on the ground: their shadow would be too thin to see.
                it.casts = false;
                it.flat = true;
                it.layer = flat_layer(area, largest_flat_);
                if (it.material && it.material->texture) it.world_uv = 1 / kGroundTile;
            }
            it.faded = !under(o, vehicle_) && blocks(it.model);
            if (mr->mesh == platform::Mesh::Plane && !it.faded && opaque(it.material)) {
                it.plane = static_cast<int>(planes_.size());
                planes_.push_back({it.model});
            }
            const glm::vec3 sx(it.model[0]), sz(it.model[2]);
            if (mr->mesh != platform::Mesh::Plane ||
                std::max(glm::length(sx), glm::length(sz)) <= kTiledPlaneAbove) {
                finish(it);
                continue;
            }
            // A wide plane goes a tile at a time: tiles out of view are left out, and a tile
            // that no shadow can reach is drawn without looking in the map.
            const glm::mat4 model = it.model;
            const float step = 1.0f / kPlaneTiles;
            for (int j = 0; j < kPlaneTiles; ++j)
                for (int i = 0; i < kPlaneTiles; ++i) {
                    const glm::vec3 at(-0.5f + step * (static_cast<float>(i) + 0.5f), 0,
                                       -0.5f + step * (static_cast<float>(j) + 0.5f));
                    Item tile = it;
                    tile.vao = tiled_plane_.vao;
                    tile.first = 6 * (j * kPlaneTiles + i);
                    tile.count = 6;
                    tile.unit = -1;
                    tile.bounds =
                        bounds_of_unit(model * glm::translate(glm::mat4(1), at) *
                                       glm::scale(glm::mat4(1), glm::vec3(step, 1, step)));
                    finish(tile);
                }
        }
    });
    collect_soil(frustum, eye);
}

bool Renderer::piece_pose(const platform::ModelRenderer& r, const platform::GameObject& o,
                          const platform::ModelPiece& p, glm::mat4& model, glm::mat4& box) const {
    if (p.anchor < 0) {
        model = shift_for(&o) * model_of(o);
    } else {
        const auto& bound = r.bound();
        const platform::GameObject* a = static_cast<size_t>(p.anchor) < bound.size()
                                            ? bound[static_cast<size_t>(p.anchor)].ptr()
                                            : nullptr;
        if (!a || !a->active_in_hierarchy()) return false;
        const auto& t = a->transform();
        model = shift_for(a) * glm::translate(glm::mat4(1), t.position()) *
                glm::mat4_cast(t.rotation());
    }
    box = model * glm::translate(glm::mat4(1), (p.min + p.max) * 0.5f) *
          glm::scale(glm::mat4(1), glm::max(p.max - p.min, Vec3(1e-3f)));
    return true;
}

const Renderer::ModelMeshes& Renderer::model_meshes(const platform::ModelRenderer& r) {
    const auto& pieces = r.pieces();
    auto [it, fresh] = models_.try_emplace(pieces.get());
    ModelMeshes& mm = it->second;
    if (!fresh) return mm;
    mm.pieces = pieces;
    std::vector<Vertex> colour, shadow;
    std::vector<std::pair<GLint, GLsizei>> colour_runs, shadow_runs;
    for (const platform::ModelPiece& p : *pieces) {
        mm.first.push_back(static_cast<GLint>(colour.size()));
        mm.shadow_first.push_back(static_cast<GLint>(shadow.size()));
        colour_runs.emplace_back(mm.first.back(), static_cast<GLsizei>(p.vertices.size()));
        shadow_runs.emplace_back(mm.shadow_first.back(), static_cast<GLsizei>(p.shadow.size()));
        for (const auto& v : p.vertices) colour.push_back({v.position, v.normal, v.uv});
        for (const auto& v : p.shadow) shadow.push_back({v.position, v.normal, v.uv});
    }
    // A model's smooth parts share most corners between triangles: drawn by index, each is
    // shaded once.
    upload_indexed(mm.mesh, colour, colour_runs);
    upload_indexed(mm.shadow, shadow, shadow_runs);
    return mm;
}

void Renderer::mark_receivers(const ShadowFit& fit) {
    // A surface can lie in a caster's shadow only where the two overlap across the light and
    // the caster is not behind it. The margin covers the filter's reach.
    const ShadowReach reach(fit);
    const float margin = 4 * (fit.max.x - fit.min.x) / static_cast<float>(shadow_resolution_);
    receiver_shapes_.clear();
    for (auto* list : {&opaque_, &blended_})
        for (const Item& it : *list) receiver_shapes_.push_back(reach.shape(it.bounds));
    // A caster whose shadow falls on nothing in view stays out of the map.
    caster_shapes_.clear();
    size_t kept = 0;
    for (const Item& it : casters_) {
        const ShadowReach::Shape c = reach.shape(it.bounds);
        if (std::none_of(receiver_shapes_.begin(), receiver_shapes_.end(),
                         [&](const auto& r) { return ShadowReach::may_shade(c, r, margin); }))
            continue;
        casters_[kept++] = it;
        caster_shapes_.push_back(c);
    }
    casters_.resize(kept);
    size_t i = 0;
    for (auto* list : {&opaque_, &blended_})
        for (Item& it : *list) {
            const ShadowReach::Shape& r = receiver_shapes_[i++];
            it.receives =
                it.shaded &&
                (!settings_.choose_receivers ||
                 std::any_of(caster_shapes_.begin(), caster_shapes_.end(),
                             [&](const auto& c) { return ShadowReach::may_shade(c, r, margin); }));
            stats_.receivers += it.receives;
        }
}

bool Renderer::ensure_shadow_target(int i) {
    ShadowTarget& t = shadow_targets_[i];
    if (t.tex && t.size == shadow_sizes_[i]) return true;
    GLint target = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    if (!t.tex) gl::GenTextures(1, &t.tex);
    t.size = shadow_sizes_[i];
    gl::BindTexture(GL_TEXTURE_2D, t.tex);
    // Sixteen bits resolve millimetres over the map's depth, at half the memory traffic.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, t.size, t.size, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_SHORT, nullptr);
    // Linear filtering of a compared depth texture gives each tap a 2x2 blend for free.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!t.fbo) gl::GenFramebuffers(1, &t.fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.tex, 0);
    const GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) settings_.shadows = false;
    // New storage holds nothing yet: the first map clears all of it.
    t.whole = true;
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    gl::BindTexture(GL_TEXTURE_2D, white_);
    return ok;
}

void Renderer::draw_shadow_map(const ShadowFit& fit, ShadowTarget& t) {
    GLint target = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::Viewport(0, 0, t.size, t.size);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::Disable(GL_BLEND);
    gl::UseProgram(depth_program_);
    // Cleared where the last map wrote and where this one will; all of it at once when those
    // cover most of it.
    if (t.whole || t.drawn_area + map_outline_area_ >
                       0.75f * static_cast<float>(t.size) * static_cast<float>(t.size)) {
        gl::Clear(GL_DEPTH_BUFFER_BIT);
    } else {
        map_clears_.assign(t.drawn.begin(), t.drawn.end());
        map_clears_.insert(map_clears_.end(), map_outlines_.begin(), map_outlines_.end());
        clear_outlines();
    }
    // Handed to the rasteriser now, the clear is under way while the casters are prepared.
    gl::Flush();
    t.drawn.assign(map_outlines_.begin(), map_outlines_.end());
    t.drawn_area = map_outline_area_;
    t.whole = false;
    gl::DepthFunc(GL_LEQUAL);
    // Only the faces toward the light: half the depth work, and the closed meshes' far sides
    // add nothing to the map.
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // Slope-scaled offset: grazing faces push their depth back further.
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 3.0f);
    const glm::mat4 vp = fit.view_proj();
    gl::UniformMatrix4fv(du_.light_view_proj, 1, GL_FALSE, glm::value_ptr(vp));
    // Casters drawn whole from a primitive mesh: one call per mesh and winding, each caster
    // an instance. A software rasteriser pays a good deal for every call it is handed.
    struct Run {
        int unit;
        bool mirrored;
        size_t first;
        GLsizei count;
    };
    Run runs[10];
    int run_count = 0;
    instances_.clear();
    // Never more than the casters: grown with their list, not a frame after it.
    instances_.reserve(casters_.capacity());
    for (int unit = 0; unit < 5; ++unit)
        for (const bool mirrored : {false, true}) {
            const size_t first = instances_.size();
            for (const Item& it : casters_)
                if (it.unit == unit && it.mirrored == mirrored) instances_.push_back(it.model);
            if (instances_.size() > first)
                runs[run_count++] = {unit, mirrored, first,
                                     static_cast<GLsizei>(instances_.size() - first)};
        }
    if (run_count > 0) {
        gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        gl::BufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(instances_.size() * sizeof(glm::mat4)),
                       instances_.data(), GL_STREAM_DRAW);
    }
    for (const Run& r : std::span(runs, static_cast<size_t>(run_count))) {
        const GpuMesh& mesh = shadow_meshes_[r.unit];
        gl::BindVertexArray(mesh.vao);
        for (GLuint c = 0; c < 4; ++c)
            gl::VertexAttribPointer(
                kModelAttribute + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                reinterpret_cast<const void*>((r.first * 4 + c) * sizeof(glm::vec4)));
        gl::FrontFace(r.mirrored ? GL_CCW : GL_CW);
        gl::DrawArraysInstanced(GL_TRIANGLES, 0, mesh.count, r.count);
        ++stats_.draws;
        ++stats_.shadow_draws;
        stats_.triangles += r.count * mesh.count / 3;
    }
    // Merged level pieces, a run of a batch at a time, placed by a value for the whole call.
    for (const Item& it : casters_) {
        if (it.unit >= 0) continue;
        for (GLuint c = 0; c < 4; ++c)
            gl::VertexAttrib4fv(kModelAttribute + c, glm::value_ptr(it.model[static_cast<int>(c)]));
        gl::FrontFace(it.mirrored ? GL_CCW : GL_CW);
        gl::BindVertexArray(it.vao);
        if (it.indexed)
            gl::DrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(static_cast<size_t>(it.first) * 4));
        else
            gl::DrawArrays(GL_TRIANGLES, it.first, it.count);
        ++stats_.draws;
        ++stats_.shadow_draws;
        stats_.triangles += it.count / 3;
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void Renderer::clear_outlines() {
    // In the map's depth pass, with nothing to move: the triangles are given in the map's clip
    // space, at the far plane, and the depth test lets every one of them through.
    gl::DepthFunc(GL_ALWAYS);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    const glm::mat4 identity(1);
    gl::UniformMatrix4fv(du_.light_view_proj, 1, GL_FALSE, glm::value_ptr(identity));
    gl::BindVertexArray(far_vao_);
    for (GLuint c = 0; c < 4; ++c)
        gl::VertexAttrib4fv(kModelAttribute + c, glm::value_ptr(identity[static_cast<int>(c)]));
    gl::BindBuffer(GL_ARRAY_BUFFER, far_vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(map_clears_.size() * sizeof(glm::vec3)),
                   map_clears_.data(), GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(map_clears_.size()));
    ++stats_.draws;
    ++stats_.shadow_draws;
}

void Renderer::draw_sky(const glm::mat4& view_proj, const Vec3& eye, const Vec3& horizon,
                        const Vec3& zenith) {
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_CULL_FACE);
    gl::UseProgram(sky_program_);
    const glm::mat4 inv = glm::inverse(view_proj);
    gl::UniformMatrix4fv(su_.inverse_view_proj, 1, GL_FALSE, glm::value_ptr(inv));
    gl::Uniform3f(su_.eye, eye.x, eye.y, eye.z);
    gl::Uniform3f(su_.horizon, horizon.x, horizon.y, horizon.z);
    gl::Uniform3f(su_.zenith, zenith.x, zenith.y, zenith.z);
    gl::ActiveTexture(GL_TEXTURE2);
    gl::BindTexture(GL_TEXTURE_2D, clouds_);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(quad_vao_);
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl::DepthMask(GL_TRUE);
}

void Renderer::draw_receiver(const Item& it, const glm::mat4& view_proj, int width, int height) {
    const PixelRect whole = pixels_of(view_proj, it.bounds, width, height);
    long shaded = 0;
    for (const PixelRect& r : shadow_rects_) shaded += whole.meet(r).area();
    if (shaded == 0) return draw_item(it, false);
    // Cutting the draw in pieces costs calls; it pays where it spares much of the surface the
    // look in the map.
    if (shaded * 4 > whole.area() * 3) return draw_item(it, true);
    use_item(it, true);
    gl::Enable(GL_SCISSOR_TEST);
    for (const PixelRect& r : shadow_rects_) {
        const PixelRect piece = whole.meet(r);
        if (piece.empty()) continue;
        gl::Scissor(piece.x0, piece.y0, piece.x1 - piece.x0, piece.y1 - piece.y0);
        submit(it);
    }
    gl::Disable(GL_SCISSOR_TEST);
    // Then the rest of it plainly: where the pieces drew it, it lies at the same depth and
    // the strict test turns it away before it is shaded.
    gl::DepthFunc(GL_LESS);
    draw_item(it, false);
    gl::DepthFunc(GL_LEQUAL);
}

void Renderer::land_shadows(const ShadowWindow& window, Vec3 light_dir) {
    overlay_vertices_.clear();
    if (!stencil_) return;
    for (const Item& it : opaque_)
        if (it.receives && it.plane >= 0) planes_[static_cast<size_t>(it.plane)].receives = true;
    const glm::mat4 light_vp = window.fit.view_proj();
    const Vec3 up{0, 1, 0};
    // The plane's own texture coordinates, as its mesh has them.
    auto vertex = [&](glm::vec2 c) { return Vertex{{c.x, 0, c.y}, up, {c.y + 0.5f, c.x + 0.5f}}; };
    int stencil = 0;
    for (PlaneShadows& p : planes_) {
        if (!p.receives || stencil == 255) continue;
        const PlaneShadow on(light_vp, p.model, light_dir);
        if (!on.ok()) continue;
        p.stencil = ++stencil;
        p.first = static_cast<GLint>(overlay_vertices_.size());
        for (const MapOutline& o : map_shapes_) {
            if (!on.before(o.bounds)) continue;
            glm::vec2 q[16];
            const int n = on.land({o.corners, static_cast<size_t>(o.count)}, q);
            // Turned as the plane's own triangles are, so that its faces are the same way up.
            float turn = 0;
            for (int k = 1; k + 1 < n; ++k) {
                const glm::vec2 a = q[k] - q[0], b = q[k + 1] - q[0];
                turn += a.x * b.y - a.y * b.x;
            }
            if (turn > 0) std::reverse(q, q + n);
            for (int k = 1; k + 1 < n; ++k)
                overlay_vertices_.insert(overlay_vertices_.end(),
                                         {vertex(q[0]), vertex(q[k]), vertex(q[k + 1])});
        }
        p.count = static_cast<GLsizei>(overlay_vertices_.size()) - p.first;
    }
    if (overlay_vertices_.empty()) return;
    gl::BindBuffer(GL_ARRAY_BUFFER, overlay_.vbo);
    gl::BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(overlay_vertices_.size() * sizeof(Vertex)),
                   overlay_vertices_.data(), GL_STREAM_DRAW);
}

void Renderer::draw_on_plane(size_t first) {
    const Item& it = opaque_[first];
    PlaneShadows& p = planes_[static_cast<size_t>(it.plane)];
    if (p.count == 0) return draw_item(it, false);  // no shadow lands on it
    if (p.drawn) return;
    p.drawn = true;
    gl::Enable(GL_STENCIL_TEST);
    gl::StencilFunc(GL_NOTEQUAL, p.stencil, 0xff);
    Item patches = it;
    patches.vao = overlay_.vao;
    patches.first = p.first;
    patches.count = p.count;
    // Where patches overlap, the first marks the pixel and the others pass it by. A patch marks
    // the pixels it loses in depth as well: where the plane meets another surface, the patch's
    // triangles and the plane's own may round that depth apart, and the plane must not then be
    // drawn there unshadowed.
    gl::StencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
    draw_item(patches, true);
    stats_.patches += patches.count / 3;
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // All of the plane now, before another plane's patches can mark its pixels with their own
    // value.
    for (size_t i = first; i < opaque_.size(); ++i)
        if (opaque_[i].plane == it.plane) draw_item(opaque_[i], false);
    gl::Disable(GL_STENCIL_TEST);
}

void Renderer::draw_item(const Item& it, bool shadowed) {
    use_item(it, shadowed);
    submit(it);
}

void Renderer::submit(const Item& it) {
    if (it.indexed)
        gl::DrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT,
                         reinterpret_cast<const void*>(static_cast<size_t>(it.first) * 4));
    else
        gl::DrawArrays(GL_TRIANGLES, it.first, it.count);
    ++stats_.draws;
    stats_.triangles += it.count / 3;
}

void Renderer::use_item(const Item& it, bool shadowed) {
    const platform::Material* m = it.material;
    const Color col = m ? m->color : Color{1, 1, 1, 1};
    const float gloss = m ? m->gloss : 0.3f;
    const GLuint texture = m ? texture_for(m->texture.shared()) : white_;
    const MeshProgram& p =
        mesh_[(shadowed ? 1 : 0) + (texture != white_ ? 2 : 0) + (gloss > 0 ? 4 : 0)];
    if (mesh_now_ != &p) {
        gl::UseProgram(p.id);
        mesh_now_ = &p;
    }
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(it.model)));
    gl::UniformMatrix4fv(p.u.model, 1, GL_FALSE, glm::value_ptr(it.model));
    gl::UniformMatrix3fv(p.u.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
    gl::Uniform4f(p.u.color, col.r, col.g, col.b, it.faded ? col.a * kFadedAlpha : col.a);
    gl::Uniform1f(p.u.world_uv, it.world_uv);
    gl::Uniform1f(p.u.gloss, gloss);
    if (texture != white_) gl::BindTexture(GL_TEXTURE_2D, texture);
    // The meshes' outward faces turn clockwise on screen under this projection; a mirrored
    // object turns them the other way.
    gl::FrontFace(it.mirrored ? GL_CCW : GL_CW);
    if (it.two_sided)
        gl::Disable(GL_CULL_FACE);
    else
        gl::Enable(GL_CULL_FACE);
    if (it.layer > 0) {
        gl::Enable(GL_POLYGON_OFFSET_FILL);
        gl::PolygonOffset(-1.0f * static_cast<float>(it.layer),
                          -2.0f * static_cast<float>(it.layer));
    } else {
        gl::Disable(GL_POLYGON_OFFSET_FILL);
    }
    gl::BindVertexArray(it.vao);
}

// --- The frame's steps ------------------------------------------------------------------------

void Renderer::view_from_camera(platform::Engine& e) {
    FrameView& v = view_;
    const platform::Camera* cam = v.camera;
    // The world's axes are x right, y up, z forward, and so are the camera's: the left-handed
    // projection keeps forward as +z and puts it into the screen.
    const auto& ct = cam->game_object().transform();
    // The camera that follows the vehicle moves with the vehicle as drawn, or the two would
    // shake against each other.
    const platform::ObjectRef follow = e.vehicles().active_camera().object();
    const platform::ObjectRef vehicle = e.vehicles().active_vehicle().object();
    v.following = vehicle && follow && follow.ptr() == &cam->game_object();
    v.cam_world = (v.following ? shift_for(vehicle.ptr()) : glm::mat4(1)) *
                  glm::translate(glm::mat4(1), ct.position()) * glm::mat4_cast(ct.rotation());
    const glm::mat4 view = glm::inverse(v.cam_world);
    v.aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
    v.near_plane = std::max(cam->near_plane, 0.001f);
    v.far_plane = std::max(cam->far_plane, v.near_plane * 2);
    v.fov = glm::radians(std::clamp(cam->fov, 1.0f, 179.0f));
    const glm::mat4 proj = glm::perspectiveLH_NO(v.fov, v.aspect, v.near_plane, v.far_plane);
    v.view_proj = proj * view;
    v.eye = Vec3(v.cam_world[3]);
}

void Renderer::light_and_sky(platform::Engine& e) {
    FrameView& v = view_;
    const platform::Light* light = e.views().light();
    v.light_dir = glm::normalize(platform::euler(50, -30, 0) * Vec3{0, 0, 1});
    v.light_color = Vec3{1, 1, 1};
    float ambient = 0.35f;
    if (light) {
        v.light_dir = light->game_object().transform().rotation() * Vec3{0, 0, 1};
        v.light_color = rgb_of(light->color) * light->intensity;
        ambient = light->ambient;
    }
    // The sky's colours come from the camera's background: hazy at the horizon, deeper above.
    const Vec3 sky = rgb_of(v.background);
    v.horizon = glm::mix(sky, Vec3(0.93f, 0.95f, 0.97f), 0.45f);
    v.zenith = sky * Vec3(0.72f, 0.82f, 0.95f);
    v.sky_ambient = ambient * glm::mix(Vec3(1), sky * 1.2f, 0.35f);
    v.ground_ambient = ambient * Vec3(0.62f, 0.58f, 0.52f);
    // Thick enough to soften the far edge of the level, thin enough to keep the work area clear.
    v.fog_density = 1.0f / std::max(v.far_plane * 0.6f, 60.0f);
}

void Renderer::clear_target() {
    const Color bg = view_.background;
    // Cleared before the shadow pass: a software rasteriser clears it while the map's draws
    // are being prepared.
    gl::ClearColor(bg.r, bg.g, bg.b, 1);
    gl::DepthMask(GL_TRUE);
    // The sky covers whatever the world leaves uncovered, so only depth needs clearing when
    // there is a camera to draw from: a software rasteriser pays for every byte it clears.
    gl::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
              (view_.camera ? 0 : GL_COLOR_BUFFER_BIT));
}

void Renderer::follow_scene(platform::Engine& e) {
    GLint stencil_bits = 0;
    gl::GetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    stencil_ = stencil_bits > 0;
    if (batched_scene_ != e.scene().serial()) build_batches(e);
    if (bodies_scene_ != e.scene().serial()) bodies_.clear();
    const float alpha = static_cast<float>(e.fixed_step_fraction());
    for (BodyPose& b : bodies_) {
        // The pose between the last two steps, as a change applied to where the body is now.
        const glm::mat4 now = glm::translate(glm::mat4(1), b.position) * glm::mat4_cast(b.rotation);
        const glm::mat4 drawn =
            glm::translate(glm::mat4(1), glm::mix(b.previous_position, b.position, alpha)) *
            glm::mat4_cast(glm::slerp(b.previous_rotation, b.rotation, alpha));
        b.shift = drawn * glm::inverse(now);
    }
}

void Renderer::focus_on_vehicle(platform::Engine& e) {
    FrameView& v = view_;
    // Only the follow camera looks past what stands in its way; a placed camera keeps its view.
    vehicle_ = nullptr;
    const platform::ObjectRef vehicle = e.vehicles().active_vehicle().object();
    if (!vehicle) return;
    vehicle_ = vehicle.ptr();
    Bounds vb{vehicle_->transform().position(), vehicle_->transform().position()};
    // The vehicle's own pieces only: a walk of its subtree, not of the scene.
    auto grow = [&](auto& self, const platform::GameObject* o) -> void {
        if (!o->active_in_hierarchy()) return;
        if (o->find_component<platform::MeshRenderer>())
            vb.grow(bounds_of_unit(shift_for(o) * model_of(*o)));
        if (const auto* r = o->find_component<platform::ModelRenderer>())
            for (const platform::ModelPiece& p : *r->pieces()) {
                glm::mat4 model, box;
                if (piece_pose(*r, *o, p, model, box)) vb.grow(bounds_of_unit(box));
            }
        for (const auto& c : o->children()) self(self, c.get());
    };
    grow(grow, vehicle_);
    v.target = vb.center();
    v.fade = v.following;
}

void Renderer::fit_shadows() {
    FrameView& v = view_;
    const int resolution = std::clamp(settings_.shadow_size, 256, 4096);
    if (shadow_resolution_ != resolution) {
        shadow_resolution_ = resolution;
        static constexpr int kSixteenths[kShadowTargets] = {4, 6, 8, 12, 16};
        for (int i = 0; i < kShadowTargets; ++i)
            shadow_sizes_[i] = resolution * kSixteenths[i] / 16;
    }
    bool shadows = settings_.shadows;
    if (shadows) {
        v.fit = fit_shadow(v.cam_world, v.fov, v.aspect, v.near_plane,
                           std::min(settings_.shadow_distance, v.far_plane), v.light_dir, 60,
                           resolution);
        casters_.erase(std::remove_if(casters_.begin(), casters_.end(),
                                      [&](const Item& it) { return !v.fit.covers(it.bounds); }),
                       casters_.end());
        // Nothing to cast a shadow (a menu, an empty view): no map to clear and wait for.
        shadows = !casters_.empty();
    }
    if (shadows) {
        mark_receivers(v.fit);
        shadows = !casters_.empty();
    }
    if (shadows) {
        // The casters' outlines across the light, worked out once when they were chosen.
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (const ShadowReach::Shape& c : caster_shapes_) {
            const Bounds l = c.in_light();
            lo = glm::min(lo, glm::vec2(l.min));
            hi = glm::max(hi, glm::vec2(l.max));
        }
        // Past the filter's reach and the receivers' margin.
        v.window = narrow_shadow_fit(v.fit, lo, hi, resolution, shadow_sizes_, 6);
        while (shadow_sizes_[v.map] != v.window.size) ++v.map;
        shadows = ensure_shadow_target(v.map);
        // The casters' outlines on the map, with room for how far their shadows reach: what
        // the next map has to clear of this one, and where the shadows may land on the
        // ground. Joined where they overlap: a vehicle's parts make a few triangles, and a
        // patch on the ground is shaded once, not once for every part over it.
        map_shapes_.clear();
        for (const Item& it : casters_) map_shapes_.emplace_back(v.window, it.bounds, kShadowReach);
        join_outlines(map_shapes_);
        map_outlines_.clear();
        map_outline_area_ = 0;
        const float texels = static_cast<float>(v.window.size) * 0.5f;
        for (const MapOutline& s : map_shapes_) {
            const glm::vec2* o = s.corners;
            for (int k = 1; k + 1 < s.count; ++k)
                map_outlines_.insert(map_outlines_.end(),
                                     {{o[0], 1.0f}, {o[k], 1.0f}, {o[k + 1], 1.0f}});
            map_outline_area_ += s.area * texels * texels;
        }
    }
    v.shadows = shadows;
}

void Renderer::place_shadows() {
    const FrameView& v = view_;
    // Where on screen the shadows may fall, with room for the filter and the margins.
    const float grow = 6 * (v.fit.max.x - v.fit.min.x) / static_cast<float>(shadow_resolution_);
    float floor_y = 1e30f;
    for (auto* list : {&opaque_, &blended_})
        for (const Item& it : *list)
            if (it.receives) floor_y = std::min(floor_y, it.bounds.min.y);
    shadow_rects_.clear();
    for (const Item& it : casters_)
        shadow_rects_.push_back(shadow_pixels(v.view_proj,
                                              {it.bounds.min - grow, it.bounds.max + grow},
                                              v.light_dir, floor_y - grow, v.width, v.height));
    shadow_rects_.resize(static_cast<size_t>(group_pixels(shadow_rects_, kShadowRects)));
    land_shadows(v.window, v.light_dir);
}

bool Renderer::patched(const Item& it) const {
    return it.plane >= 0 && planes_[static_cast<size_t>(it.plane)].stencil > 0;
}

void Renderer::order_draws() {
    // Neighbouring tiles of a plane that are drawn alike go in one call. Those of a plane with
    // shadow patches are all drawn alike, plainly round the patches.
    for (auto* list : {&opaque_, &blended_}) {
        size_t out = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            const Item& b = (*list)[i];
            if (out > 0) {
                Item& a = (*list)[out - 1];
                if (a.vao == b.vao && a.indexed == b.indexed && a.first + a.count == b.first &&
                    a.plane == b.plane && a.model == b.model && a.material == b.material &&
                    (a.receives == b.receives || patched(a)) && a.faded == b.faded) {
                    a.count += b.count;
                    a.bounds.grow(b.bounds);
                    a.distance = std::min(a.distance, b.distance);
                    continue;
                }
            }
            (*list)[out++] = b;
        }
        list->resize(out);
    }
    // Solid things front to back, then the flat pieces from the top layer down to the ground:
    // hidden pixels are rejected before they are shaded, and the ground is shaded only where
    // it shows. See-through things go back to front after them.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.flat != b.flat) return !a.flat;
        if (a.layer != b.layer) return a.layer > b.layer;
        return a.distance < b.distance;
    });
    std::sort(blended_.begin(), blended_.end(),
              [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

// --- The world's passes -------------------------------------------------------------------------

void Renderer::shadow_pass() {
    draw_shadow_map(view_.window.fit, shadow_targets_[view_.map]);
    gl::Viewport(0, 0, view_.width, view_.height);
}

void Renderer::world_pass() {
    const FrameView& v = view_;
    // One camera and one light for the frame, in every variant of the mesh shader.
    // Depth from 0 to 1 in the map: the light's clip space, halved and shifted in the shader.
    const glm::mat4 light_vp = v.window.fit.view_proj();
    const float shadow_texel = 1.0f / static_cast<float>(std::max(v.window.size, 1));
    const glm::vec2 view_span = glm::vec2(v.fit.max - v.fit.min);
    const glm::vec2 view_scale = glm::vec2(v.window.fit.max - v.window.fit.min) / view_span;
    const glm::vec2 view_offset = glm::vec2(v.window.fit.min - v.fit.min) / view_span;
    for (const MeshProgram& p : mesh_) {
        gl::UseProgram(p.id);
        gl::UniformMatrix4fv(p.u.view_proj, 1, GL_FALSE, glm::value_ptr(v.view_proj));
        gl::Uniform1f(p.u.shadow_texel, shadow_texel);
        gl::Uniform4f(p.u.shadow_view, view_scale.x, view_scale.y, view_offset.x, view_offset.y);
        gl::UniformMatrix4fv(p.u.light_view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
        gl::Uniform3f(p.u.light_dir, v.light_dir.x, v.light_dir.y, v.light_dir.z);
        gl::Uniform3f(p.u.light_color, v.light_color.x, v.light_color.y, v.light_color.z);
        gl::Uniform3f(p.u.sky_ambient, v.sky_ambient.x, v.sky_ambient.y, v.sky_ambient.z);
        gl::Uniform3f(p.u.ground_ambient, v.ground_ambient.x, v.ground_ambient.y,
                      v.ground_ambient.z);
        gl::Uniform3f(p.u.eye, v.eye.x, v.eye.y, v.eye.z);
        gl::Uniform3f(p.u.fog_color, v.horizon.x, v.horizon.y, v.horizon.z);
        gl::Uniform1f(p.u.fog_density, v.fog_density);
    }
    mesh_now_ = nullptr;
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, v.shadows ? shadow_targets_[v.map].tex : 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, white_);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::CullFace(GL_BACK);

    gl::Disable(GL_BLEND);
    for (size_t i = 0; i < opaque_.size(); ++i) {
        const Item& it = opaque_[i];
        if (patched(it))
            draw_on_plane(i);
        else if (v.shadows && it.receives)
            draw_receiver(it, v.view_proj, v.width, v.height);
        else
            draw_item(it, false);
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::sky_pass() {
    draw_sky(view_.view_proj, view_.eye, view_.horizon, view_.zenith);
    mesh_now_ = nullptr;
}

void Renderer::blended_pass() {
    const FrameView& v = view_;
    // Tested against the world's depth, which they leave as it is.
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_BLEND);
    gl::DepthMask(GL_FALSE);
    for (const Item& it : blended_) {
        bool shadowed = v.shadows && it.receives;
        if (shadowed) {
            const PixelRect whole = pixels_of(v.view_proj, it.bounds, v.width, v.height);
            shadowed = std::any_of(shadow_rects_.begin(), shadow_rects_.end(),
                                   [&](const PixelRect& r) { return !whole.meet(r).empty(); });
        }
        draw_item(it, shadowed);
    }
    draw_particles();
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindVertexArray(0);
    gl::FrontFace(GL_CCW);
}

void Renderer::draw_particles() {
    const std::span<const platform::Particle> live = particles_->live();
    if (live.empty()) return;
    const FrameView& v = view_;
    const glm::vec3 right(v.cam_world[0]), up(v.cam_world[1]);
    const Frustum frustum(v.view_proj);
    particle_vertices_.clear();
    static constexpr glm::vec2 kCorners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const platform::Particle& p : live) {
        const float size = p.size();
        if (!frustum.sees({p.position - size, p.position + size})) continue;
        const Color c = p.color();
        for (const glm::vec2& corner : kCorners)
            particle_vertices_.push_back({p.position, corner, {c.r, c.g, c.b, c.a}, size});
    }
    if (particle_vertices_.empty()) return;
    gl::UseProgram(particle_program_);
    mesh_now_ = nullptr;
    gl::UniformMatrix4fv(pu_.view_proj, 1, GL_FALSE, glm::value_ptr(v.view_proj));
    gl::Uniform3f(pu_.right, right.x, right.y, right.z);
    gl::Uniform3f(pu_.up, up.x, up.y, up.z);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindVertexArray(particle_vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0,
                      static_cast<GLsizeiptr>(particle_vertices_.size() * sizeof(ParticleVertex)),
                      particle_vertices_.data());
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particle_vertices_.size()));
    ++stats_.draws;
    stats_.triangles += static_cast<int>(particle_vertices_.size() / 3);
}

void Renderer::draw_scene(platform::Engine& e, int width, int height) {
    particles_ = &e.particles();
    view_ = FrameView{};
    view_.width = width;
    view_.height = height;
    view_.camera = e.has_scene() ? e.views().camera() : nullptr;
    if (view_.camera) view_.background = view_.camera->background;
    clear_target();
    if (!view_.camera) return;
    // The scene as drawn this frame: its merged pieces, and its bodies between their steps.
    follow_scene(e);
    // The view: the camera, and the light on what it sees.
    view_from_camera(e);
    light_and_sky(e);
    focus_on_vehicle(e);
    // What the camera sees and what may cast a shadow on it, then where the shadows fall.
    collect(e, view_.eye, Frustum(view_.view_proj), view_.fade, view_.target);
    fit_shadows();
    if (view_.shadows) shadow_pass();
    // What is left of getting the frame ready is done while the rasteriser draws the map: the
    // first draw that looks in it waits for it.
    if (view_.shadows) place_shadows();
    order_draws();
    world_pass();
    sky_pass();
    blended_pass();
}

void Renderer::collect_soil(const Frustum& frustum, const Vec3& eye) {
    const platform::Material* sand = nullptr;
    for (platform::SoilField* f : platform::SoilField::all()) {
        if (!f->material) continue;  // a field drawn by nothing
        const platform::GameObject& o = f->game_object();
        const platform::Transform& t = o.transform();
        Item it;
        it.material = f->material.ptr();
        it.model = shift_for(&o) * glm::translate(glm::mat4(1), t.position()) *
                   glm::mat4_cast(t.rotation());
        const platform::SoilGrid& g = f->grid();
        const float lo = static_cast<float>(g.floor()) * 0.001f;
        const float hi = static_cast<float>(g.ceiling()) * 0.001f;
        it.bounds = bounds_of_unit(
            it.model * glm::translate(glm::mat4(1), Vec3{0, (lo + hi) * 0.5f, 0}) *
            glm::scale(glm::mat4(1),
                       Vec3{static_cast<float>(g.nx() - 1) * platform::SoilGrid::kCell,
                            std::max(hi - lo, 0.01f),
                            static_cast<float>(g.nz() - 1) * platform::SoilGrid::kCell}));
        const Vec3 nearest = glm::clamp(eye, it.bounds.min, it.bounds.max);
        const SoilMeshes::Mesh& m = soil_.update(*f, glm::length(eye - nearest));
        sand = sand ? sand : f->material.ptr();
        if (m.count == 0) continue;  // no soil on it at all
        it.vao = m.vao;
        it.count = m.count;
        it.indexed = true;
        // A layer of sand lies a few centimetres over the ground and whatever road or pad is
        // painted on it: drawn in front of the highest flat piece, or far off those show
        // through it.
        it.layer = 11;
        it.casts = false;
        const Vec3 d = it.bounds.center() - eye;
        it.distance = glm::dot(d, d);
        if (!frustum.sees(it.bounds)) {
            ++stats_.culled;
            continue;
        }
        opaque_.push_back(it);
    }
    soil_.sweep();
    if (!sand) return;
    // The grains in flight, as small lumps of the same sand.
    const GpuMesh& box = meshes_[static_cast<int>(platform::Mesh::Box)];
    for (const platform::SoilTool* tool : platform::SoilTool::all())
        for (const platform::SoilTool::Grain& gr : tool->grains()) {
            Item it;
            it.material = sand;
            it.vao = box.vao;
            it.count = box.count;
            it.unit = static_cast<int>(platform::Mesh::Box);
            it.model =
                glm::translate(glm::mat4(1), gr.pos) *
                glm::scale(glm::mat4(1), Vec3(0.1f + 0.00012f * static_cast<float>(gr.units)));
            it.bounds = bounds_of_unit(it.model);
            it.casts = false;
            const Vec3 d = it.bounds.center() - eye;
            it.distance = glm::dot(d, d);
            if (frustum.sees(it.bounds)) opaque_.push_back(it);
        }
}

}  // namespace app::render
