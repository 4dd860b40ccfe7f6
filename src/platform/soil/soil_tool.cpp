#include "platform/soil/soil_tool.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/hash.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "platform/soil/soil_field.h"

namespace platform {

namespace {

std::vector<SoilTool*>& registry_of_tools() {
    static std::vector<SoilTool*> tools;
    return tools;
}

constexpr float kGravity = 9.81f;
// A grain carries at most this much (5 litres); a pour of a few hundred litres is some
// hundred grains.
constexpr int kGrainUnits = 500;
constexpr float kGrainLife = 4.0f;  // seconds; a grain that finds nothing by then lands anyway

// The box a tool cuts with, in the world.
struct Box {
    Vec3 c;
    Vec3 axis[3];
    Vec3 half;
};

// Where a vertical line through (x, z) passes through the box: [lo, hi]; false if it misses.
bool vertical_span(const Box& b, float x, float z, float& lo, float& hi) {
    // The line is p(t) = (x, t, z). In each of the box's axes, |dot(p - c, a)| <= half.
    float t0 = -1e9f, t1 = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const Vec3& a = b.axis[i];
        const float base = (x - b.c.x) * a.x + (z - b.c.z) * a.z - b.c.y * a.y;
        if (std::abs(a.y) < 1e-6f) {
            if (std::abs(base) > b.half[i]) return false;
            continue;
        }
        float ta = (-b.half[i] - base) / a.y;
        float tb = (b.half[i] - base) / a.y;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    lo = t0;
    hi = t1;
    return true;
}

std::string litres_of(int64_t units) { return soil_litres(units); }

// A field that only takes what is poured in (a truck's bed, a hopper) has walls or a rim round
// it: a grain that falls on them, just outside its cells, runs in onto its edge.
constexpr float kRim = 0.4f;  // metres
bool on_rim(const SoilField& f, Vec3 world, int& x, int& z) {
    if (f.diggable) return false;
    const SoilGrid& g = f.grid();
    const Vec3 l = f.to_local(world);
    const float fx = l.x / SoilGrid::kCell + (static_cast<float>(g.nx()) - 1) * 0.5f;
    const float fz = l.z / SoilGrid::kCell + (static_cast<float>(g.nz()) - 1) * 0.5f;
    const float hx = static_cast<float>(g.nx() - 1), hz = static_cast<float>(g.nz() - 1);
    const float out = std::max({-fx, fx - hx, -fz, fz - hz, 0.0f}) * SoilGrid::kCell;
    if (out > kRim) return false;
    x = static_cast<int>(std::lround(std::clamp(fx, 0.0f, hx)));
    z = static_cast<int>(std::lround(std::clamp(fz, 0.0f, hz)));
    return true;
}

}  // namespace

void SoilTool::describe(ComponentTypeBuilder<SoilTool>& t) {
    t.field("cut_center", &SoilTool::cut_center)
        .field("cut_size", &SoilTool::cut_size)
        .field("capacity", &SoilTool::capacity)
        .field("opening", &SoilTool::opening)
        .field("pour_angle", &SoilTool::pour_angle)
        .field("pour_rate", &SoilTool::pour_rate)
        .field("density", &SoilTool::density)
        .field("load", &SoilTool::load)
        .field("load_litres", &SoilTool::load_litres)
        .field("pouring", &SoilTool::pouring)
        .field("pour_time", &SoilTool::pour_time)
        .field("pour_wait", &SoilTool::pour_wait)
        .field("pour_on_drop", &SoilTool::pour_on_drop)
        .field("heap", &SoilTool::heap);
}

const std::vector<SoilTool*>& SoilTool::all() { return registry_of_tools(); }

namespace {
std::vector<SoilTool::Event>& the_ledger() {
    static std::vector<SoilTool::Event> events;
    return events;
}
}  // namespace

const std::vector<SoilTool::Event>& SoilTool::ledger() { return the_ledger(); }

int64_t SoilTool::total_units() {
    int64_t t = 0;
    for (const SoilField* f : SoilField::all()) t += f->grid().volume();
    for (const SoilTool* s : all()) {
        t += s->held_;
        for (const Grain& g : s->grains_) t += g.units;
    }
    return t;
}

int64_t SoilTool::capacity_units() const {
    return static_cast<int64_t>(std::llround(capacity / SoilGrid::kLitresPerUnit));
}

void SoilTool::on_enable() {
    auto& tools = registry_of_tools();
    if (std::find(tools.begin(), tools.end(), this) == tools.end()) tools.push_back(this);
    for (const GameObject* o = &game_object(); o && !carrier_; o = o->parent())
        if (auto* rb = o->find_component<Rigidbody>()) carrier_ = rb->self<Rigidbody>();
    load_shown_ = load.active_in_hierarchy();
    pouring_shown_ = pouring.active_in_hierarchy();
    if (GameObject* h = heap.ptr(); h && !heap_scale_known_) {
        heap_scale_ = h->transform().local_scale;
        heap_scale_known_ = true;
    }
    set_held(held_);
}

void SoilTool::on_disable() {
    std::erase(registry_of_tools(), this);
    if (carrier_ && carried_kg_ > 0) carrier_->remove_carried_mass(carried_kg_);
    carried_kg_ = 0;
}

bool SoilTool::tipped() const {
    const Vec3 up = game_object().transform().rotation() * glm::normalize(opening);
    return up.y < std::cos(glm::radians(pour_angle));
}

void SoilTool::set_held(int64_t units) {
    held_ = std::max<int64_t>(0, units);
    // What it holds weighs on the machine, as a carried load.
    const float kg = static_cast<float>(held_) * SoilGrid::kLitresPerUnit * 0.001f * density;
    if (carrier_ && std::abs(kg - carried_kg_) > 0.5f) {
        carrier_->remove_carried_mass(carried_kg_);
        carrier_->add_carried_mass(kg);
        carried_kg_ = kg;
    }
    if (GameObject* h = heap.ptr()) {
        const float full = capacity > 0
                               ? static_cast<float>(held_) /
                                     static_cast<float>(std::max<int64_t>(1, capacity_units()))
                               : 0;
        ObjectRef r = h->ref();
        if (held_ <= 0) {
            if (r.active_self()) r.hide();
        } else {
            if (!r.active_self()) r.show();
            h->transform().local_scale =
                Vec3{heap_scale_.x, heap_scale_.y * std::clamp(full, 0.05f, 1.2f), heap_scale_.z};
        }
    }
}

void SoilTool::note(SoilField& f, int64_t change, bool scoop) {
    auto& list = scoop ? scoop_ : pour_;
    for (Change& c : list)
        if (c.field == &f) {
            c.units += change;
            return;
        }
    list.push_back({&f, change});
}

void SoilTool::flush(bool scoops) {
    auto& list = scoops ? scoop_ : pour_;
    if (list.empty()) return;
    Trace& trace = Engine::current().trace();
    for (const Change& c : list) {
        const auto& fields = SoilField::all();
        if (std::find(fields.begin(), fields.end(), c.field) == fields.end()) continue;
        the_ledger().push_back({Event::Field, c.units});
        if (trace.enabled)
            trace.line("soil " + c.field->game_object().name() + " " + litres_of(c.units));
    }
    list.clear();
    const int64_t total = total_units();
    the_ledger().push_back({Event::Total, total});
    if (trace.enabled) trace.line("soil total " + litres_of(total));
}

void SoilTool::dig(SoilField& f) {
    const Transform& t = game_object().transform();
    Box b;
    const Quat r = t.rotation();
    const Vec3 s = glm::abs(t.lossy_scale());
    b.c = t.transform_point(cut_center);
    b.axis[0] = r * Vec3{1, 0, 0};
    b.axis[1] = r * Vec3{0, 1, 0};
    b.axis[2] = r * Vec3{0, 0, 1};
    b.half = glm::abs(cut_size) * s * 0.5f;
    // The box's extent on each world axis: its footprint, and how low it reaches.
    Vec3 ext{0, 0, 0};
    for (int i = 0; i < 3; ++i) ext += glm::abs(b.axis[i]) * b.half[i];
    // The field's cells that the footprint may cover.
    SoilGrid& g = f.grid();
    int x0 = g.nx(), x1 = -1, z0 = g.nz(), z1 = -1;
    for (const Vec3 corner : {Vec3{-ext.x, 0, -ext.z}, Vec3{ext.x, 0, -ext.z},
                              Vec3{-ext.x, 0, ext.z}, Vec3{ext.x, 0, ext.z}}) {
        int cx, cz;
        f.cell_at(b.c + corner, cx, cz);
        x0 = std::min(x0, cx);
        x1 = std::max(x1, cx);
        z0 = std::min(z0, cz);
        z1 = std::max(z1, cz);
    }
    x0 = std::max(0, x0);
    x1 = std::min(g.nx() - 1, x1);
    z0 = std::max(0, z0);
    z1 = std::min(g.nz() - 1, z1);
    if (x0 > x1 || z0 > z1) return;
    // A box that passes over the soil there without reaching down to it digs nothing: a
    // bucket carried across a yard costs a look at the heights, no more.
    int highest = g.floor();
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) highest = std::max(highest, g.height(x, z));
    float top_y = -1e9f;
    for (const int cx : {x0, x1})
        for (const int cz : {z0, z1}) {
            Vec3 l = f.to_local(f.cell_top(cx, cz));
            l.y = static_cast<float>(highest) * 0.001f;
            top_y = std::max(top_y, f.to_world(l).y);
        }
    if (b.c.y - ext.y >= top_y) return;
    const float floor_y = f.to_world(Vec3{0, static_cast<float>(g.floor()) * 0.001f, 0}).y;
    // Which way the edge moves: what does not fit is pushed that way.
    Vec3 push = has_last_ ? b.c - last_center_ : Vec3{0, 0, 0};
    push.y = 0;
    const int64_t room = capacity_units() - held_;
    int64_t taken = 0;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const Vec3 top = f.cell_top(x, z);
            float lo, hi;
            if (!vertical_span(b, top.x, top.z, lo, hi)) continue;
            if (top.y <= lo) continue;
            // The soil inside the box in this column, in whole millimetres.
            const float bottom = std::max(lo, floor_y);
            const int mm = static_cast<int>((std::min(top.y, hi) - bottom) * 1000.0f);
            if (mm <= 0) continue;
            const int64_t want = std::min<int64_t>(mm, room - taken);
            if (want > 0) taken += g.take(x, z, static_cast<int>(want));
            const int rest = mm - static_cast<int>(std::max<int64_t>(want, 0));
            if (rest <= 0 || glm::dot(push, push) < 1e-8f) continue;
            // Full: the rest goes ahead of the edge, to the first cell out of the box.
            const Vec3 dir = glm::normalize(push);
            for (int k = 1; k < 40; ++k) {
                int px, pz;
                const Vec3 p = top + dir * (SoilGrid::kCell * static_cast<float>(k));
                if (!f.cell_at(p, px, pz)) break;
                const Vec3 ptop = f.cell_top(px, pz);
                float plo, phi;
                if (vertical_span(b, ptop.x, ptop.z, plo, phi) && ptop.y > plo) continue;
                const int moved = g.take(x, z, rest);
                const int put = g.add(px, pz, moved);
                if (put < moved) g.add(x, z, moved - put);  // the ceiling: it stays
                break;
            }
        }
    if (taken > 0) {
        set_held(held_ + taken);
        note(f, -taken, true);
        dug_this_step_ += taken;
        dug_from_ = &f;
    }
}

void SoilTool::land(Grain& gr, SoilField* f, int x, int z) {
    SoilGrid& g = f->grid();
    int left = gr.units;
    // A full column passes the rest to its neighbours, further out until it all fits.
    for (int ring = 0; ring < 40 && left > 0; ++ring)
        for (int dz = -ring; dz <= ring && left > 0; ++dz)
            for (int dx = -ring; dx <= ring && left > 0; ++dx) {
                if (std::max(std::abs(dx), std::abs(dz)) != ring) continue;
                left -= g.add(x + dx, z + dz, left);
            }
    const int put = gr.units - left;
    if (put > 0) note(*f, put, false);
    gr.units = left;
}

void SoilTool::fly(float dt) {
    const auto& fields = SoilField::all();
    for (Grain& gr : grains_) {
        gr.vel.y -= kGravity * dt;
        const Vec3 next = gr.pos + gr.vel * dt;
        // The field whose surface it reaches first (the highest under it).
        SoilField* hit = nullptr;
        int hx = 0, hz = 0;
        float best = -1e9f;
        for (SoilField* f : fields) {
            int x, z;
            if (!f->cell_at(next, x, z) && !on_rim(*f, next, x, z)) continue;
            const float y = f->cell_top(x, z).y;
            if (next.y <= y && y > best) {
                best = y;
                hit = f;
                hx = x;
                hz = z;
            }
        }
        gr.pos = next;
        if (hit) {
            land(gr, hit, hx, hz);
            continue;
        }
        // Nothing below it: it lands on the field nearest the spill point, once it has
        // fallen to that field's surface.
        SoilField* near = nullptr;
        float d2 = 1e30f;
        int nx = 0, nz = 0;
        for (SoilField* f : fields) {
            const SoilGrid& g = f->grid();
            const Vec3 l = f->to_local(gr.pos);
            const float cx = std::clamp(l.x / SoilGrid::kCell + (g.nx() - 1) * 0.5f, 0.0f,
                                        static_cast<float>(g.nx() - 1));
            const float cz = std::clamp(l.z / SoilGrid::kCell + (g.nz() - 1) * 0.5f, 0.0f,
                                        static_cast<float>(g.nz() - 1));
            const int x = static_cast<int>(cx + 0.5f), z = static_cast<int>(cz + 0.5f);
            const Vec3 p = f->cell_top(x, z);
            const float d =
                (p.x - gr.pos.x) * (p.x - gr.pos.x) + (p.z - gr.pos.z) * (p.z - gr.pos.z);
            if (d < d2) {
                d2 = d;
                near = f;
                nx = x;
                nz = z;
            }
        }
        if (near && (gr.pos.y <= near->cell_top(nx, nz).y || gr.vel.y < -kGravity * kGrainLife))
            land(gr, near, nx, nz);
    }
    std::erase_if(grains_, [](const Grain& g) { return g.units <= 0; });
}

void SoilTool::pour(int64_t units) {
    units = std::min(units, held_);
    if (units <= 0) return;
    const Transform& t = game_object().transform();
    // From the lip: the lowest corner of the cutting box.
    const Vec3 s = glm::abs(t.lossy_scale());
    const Vec3 h = glm::abs(cut_size) * s * 0.5f;
    Vec3 lip = t.transform_point(cut_center);
    float lowest = 1e9f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            cut_center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z} /
                             glm::max(s, Vec3(1e-6f));
        const Vec3 w = t.transform_point(corner);
        if (w.y < lowest) {
            lowest = w.y;
            lip = w;
        }
    }
    set_held(held_ - units);
    // A stream of grains, spread a little across the lip, by our own hash.
    int64_t left = units;
    uint32_t n = static_cast<uint32_t>(grains_.size()) + static_cast<uint32_t>(held_);
    while (left > 0) {
        const int u = static_cast<int>(std::min<int64_t>(left, kGrainUnits));
        left -= u;
        const uint32_t k = hash32(++n * 0x9e3779b9U);
        const float jx = (static_cast<float>(k & 1023u) / 1023.0f - 0.5f) * 0.4f;
        const float jz = (static_cast<float>((k >> 10) & 1023u) / 1023.0f - 0.5f) * 0.4f;
        grains_.push_back({lip + Vec3{jx, 0, jz}, Vec3{0, -0.5f, 0}, u});
    }
}

void SoilTool::top_up() {
    owed_ = false;
    const int64_t want = static_cast<int64_t>(std::llround(load_litres / SoilGrid::kLitresPerUnit));
    if (held_ >= want) return;
    // From the field under the bucket (or the nearest), around the point below it: the
    // highest columns first, so that the hollow is where it dug.
    const Vec3 at = game_object().transform().transform_point(cut_center);
    // The field it dug from; or else the one under it, or the nearest.
    SoilField* best = nullptr;
    const auto& fields = SoilField::all();
    if (std::find(fields.begin(), fields.end(), dug_from_) != fields.end()) best = dug_from_;
    float d2 = 1e30f;
    for (SoilField* f : fields) {
        if (dug_from_ == best && best) break;
        if (!f->solid() || !f->diggable) continue;  // not out of a truck's bed
        int x, z;
        const bool in = f->cell_at(at, x, z);
        const Vec3 c = f->to_world(Vec3{0, 0, 0});
        const float d = in ? -1 : (c.x - at.x) * (c.x - at.x) + (c.z - at.z) * (c.z - at.z);
        if (d < d2) {
            d2 = d;
            best = f;
        }
    }
    if (!best) return;
    int cx, cz;
    best->cell_at(at, cx, cz);
    SoilGrid& g = best->grid();
    cx = std::clamp(cx, 0, g.nx() - 1);
    cz = std::clamp(cz, 0, g.nz() - 1);
    int64_t need = want - held_;
    int64_t got = 0;
    // Layer by layer off the ground around the point, 5 cm at a time, widening as needed.
    for (int radius = 4; radius <= 40 && need > 0; radius += 4)
        for (int pass = 0; pass < 40 && need > 0; ++pass) {
            int64_t this_pass = 0;
            for (int z = cz - radius; z <= cz + radius && need > 0; ++z)
                for (int x = cx - radius; x <= cx + radius && need > 0; ++x) {
                    if (!g.inside(x, z)) continue;
                    const int n = g.take(x, z, static_cast<int>(std::min<int64_t>(need, 50)));
                    need -= n;
                    got += n;
                    this_pass += n;
                }
            if (this_pass == 0) break;
        }
    if (got <= 0) return;
    set_held(held_ + got);
    const int64_t total = total_units();
    the_ledger().push_back({Event::TopUp, got});
    the_ledger().push_back({Event::Total, total});
    Trace& trace = Engine::current().trace();
    if (!trace.enabled) return;
    trace.line("soil topup " + best->game_object().name() + " " + litres_of(got));
    trace.line("soil total " + litres_of(total));
}

void SoilTool::start_mission_pour(float seconds) {
    if (owed_) top_up();
    drop_wait_ = -1;
    pour_left_ = held_;
    pour_each_ = static_cast<float>(held_) / std::max(seconds, 0.1f);
}

void SoilTool::fixed_update(float dt) {
    dug_this_step_ = 0;
    // The mission's events: a load shown is owed once the scoop is done; a load hidden was
    // dropped, and pours with the mission's pouring, or by itself if none comes.
    const bool load_now = load.active_in_hierarchy();
    if (load_now && !load_shown_) owed_ = true;
    if (!load_now && load_shown_ && pour_on_drop) {
        if (owed_) top_up();
        drop_wait_ = pour_wait;
    }
    load_shown_ = load_now;
    const bool pouring_now = pouring.active_in_hierarchy();
    if (pouring_now && !pouring_shown_) start_mission_pour(pour_time);
    pouring_shown_ = pouring_now;
    if (drop_wait_ >= 0) {
        drop_wait_ -= dt;
        if (drop_wait_ < 0) start_mission_pour(0.5f);
    }
    const bool mission_pour = pour_left_ > 0;

    const bool tip = tipped();
    if (!tip && !mission_pour && held_ < capacity_units())
        for (SoilField* f : SoilField::all())
            if (f->solid() && f->diggable) dig(*f);
    last_center_ = game_object().transform().transform_point(cut_center);
    has_last_ = true;
    if (dug_this_step_ == 0 && !scoop_.empty()) {
        flush(true);
        // Out of the soil with a load owed: the rest comes from the pile now.
        if (owed_) top_up();
    }

    if (mission_pour) {
        const int64_t u = std::max<int64_t>(1, static_cast<int64_t>(pour_each_ * dt));
        const int64_t n = std::min(u, pour_left_);
        pour_left_ -= n;
        pour(n);
    } else if (tip && held_ > 0) {
        pour(std::max<int64_t>(1, static_cast<int64_t>(pour_rate / SoilGrid::kLitresPerUnit * dt)));
    }
    fly(dt);
    if (grains_.empty() && !pour_.empty() && pour_left_ <= 0 && !(tip && held_ > 0)) flush(false);
}

}  // namespace platform
