#include "platform/soil/soil_field.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {
std::vector<SoilField*>& registry_of_fields() {
    static std::vector<SoilField*> fields;
    return fields;
}

int to_mm(float metres) { return static_cast<int>(std::lround(metres * 1000.0f)); }
}  // namespace

// Bullet's heightfield with its ray accelerator (the height range of each square chunk of
// cells, which lets a long ray, a camera's, pass over the chunks it cannot meet) kept true
// after an edit: Bullet makes it for the whole field; only the chunks an edit reached are
// made again here, in the same way.
class SoilShape : public btHeightfieldTerrainShape {
public:
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
    static constexpr int kChunk = 16;

    void build_ranges() { buildAccelerator(kChunk); }
    // The chunks holding any of the points in r: a chunk's range takes in the row and column
    // of points it shares with the next one.
    void refresh(const SoilGrid::Rect& r) {
        if (m_vboundsGrid.size() == 0 || r.empty()) return;
        const int c = m_vboundsChunkSize;
        const int cx0 = std::max(0, (r.x0 - 1) / c),
                  cx1 = std::min(m_vboundsGridWidth - 1, (r.x1 - 1) / c);
        const int cz0 = std::max(0, (r.z0 - 1) / c),
                  cz1 = std::min(m_vboundsGridLength - 1, (r.z1 - 1) / c);
        for (int cz = cz0; cz <= cz1; ++cz)
            for (int cx = cx0; cx <= cx1; ++cx) {
                // Whole millimetres compared, the lowest and highest given Bullet's own
                // measure of a height.
                int lo_x = cx * c, lo_z = cz * c, hi_x = lo_x, hi_z = lo_z;
                short lo = m_heightfieldDataShort[lo_z * m_heightStickWidth + lo_x], hi = lo;
                for (int z = cz * c; z <= std::min(cz * c + c, m_heightStickLength - 1); ++z) {
                    const short* row = m_heightfieldDataShort + z * m_heightStickWidth;
                    for (int x = cx * c; x <= std::min(cx * c + c, m_heightStickWidth - 1); ++x) {
                        if (row[x] < lo) {
                            lo = row[x];
                            lo_x = x;
                            lo_z = z;
                        } else if (row[x] > hi) {
                            hi = row[x];
                            hi_x = x;
                            hi_z = z;
                        }
                    }
                }
                const Range range(getRawHeightFieldValue(lo_x, lo_z),
                                  getRawHeightFieldValue(hi_x, hi_z));
                m_vboundsGrid[cx + cz * m_vboundsGridWidth] = range;
            }
    }
};

// The heightfield in the dynamics world. Bullet keeps a pointer to the grid's heights and
// never copies them: an edit is seen by the next collision test as it stands.
struct SoilBody {
    std::unique_ptr<SoilShape> shape;
    std::unique_ptr<btRigidBody> body;
    btDiscreteDynamicsWorld* world = nullptr;
    uint32_t version = 0;  // the object's pose it was last placed at
};

std::string soil_litres(int64_t units) {
    // Units are hundredths of a litre: whole litres and two decimals, exactly.
    const bool negative = units < 0;
    const int64_t a = negative ? -units : units;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", negative ? "-" : "",
                  static_cast<long long>(a / 100), static_cast<long long>(a % 100));
    return buf;
}

void SoilField::describe(ComponentTypeBuilder<SoilField>& t) {
    t.field("cells_x", &SoilField::cells_x)
        .field("cells_z", &SoilField::cells_z)
        .field("surface", &SoilField::surface)
        .field("floor", &SoilField::floor)
        .field("ceiling", &SoilField::ceiling)
        .field("repose", &SoilField::repose)
        .field("heap", &SoilField::heap)
        .field("heap_radius", &SoilField::heap_radius)
        .field("heap_litres", &SoilField::heap_litres)
        .field("heap2", &SoilField::heap2)
        .field("heap2_radius", &SoilField::heap2_radius)
        .field("edge", &SoilField::edge)
        .field("material", &SoilField::material)
        .field("diggable", &SoilField::diggable)
        .field("takes_from", &SoilField::takes_from);
}

SoilField::SoilField() = default;
SoilField::~SoilField() {
    detach_body();
    std::erase(registry_of_fields(), this);
}

const std::vector<SoilField*>& SoilField::all() { return registry_of_fields(); }

void SoilField::build() {
    if (built_) return;
    built_ = true;
    // A field larger than this would cost more to relax and draw than a level can spare.
    const int nx = std::clamp(cells_x, 2, 160);
    const int nz = std::clamp(cells_z, 2, 160);
    const int floor_mm = to_mm(floor);
    grid_ = SoilGrid(nx, nz, to_mm(surface), floor_mm, std::max(to_mm(ceiling), floor_mm), repose);
    // A cone for each heap; where two meet, the higher of the two.
    const float cx = (static_cast<float>(nx) - 1) * 0.5f;
    const float cz = (static_cast<float>(nz) - 1) * 0.5f;
    const int base = grid_.height(0, 0);
    if (edge > 0 && base > floor_mm)
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                const int in = std::min({x, z, nx - 1 - x, nz - 1 - z});
                const float d = static_cast<float>(in) * SoilGrid::kCell;
                if (d < edge)
                    grid_.set(x, z,
                              floor_mm + static_cast<int>(std::lround(
                                             static_cast<float>(base - floor_mm) * d / edge)));
            }
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            float top = 0;
            for (auto [c, radius] :
                 {std::pair{heap, heap_radius}, std::pair{heap2, heap2_radius}}) {
                if (radius <= 0 || c.y <= 0) continue;
                const float dx = (static_cast<float>(x) - cx) * SoilGrid::kCell - c.x;
                const float dz = (static_cast<float>(z) - cz) * SoilGrid::kCell - c.z;
                const float r = std::sqrt(dx * dx + dz * dz);
                if (r < radius) top = std::max(top, c.y * (1 - r / radius));
            }
            if (top > 0) grid_.set(x, z, base + to_mm(top));
        }
    if (heap_radius > 0 && heap_litres > 0) {
        // Exactly as much as asked: a millimetre more or less on the heap's columns, from the
        // middle out, until it is so.
        const int64_t want =
            static_cast<int64_t>(std::llround(heap_litres / SoilGrid::kLitresPerUnit));
        const int hx = static_cast<int>(cx + heap.x / SoilGrid::kCell);
        const int hz = static_cast<int>(cz + heap.z / SoilGrid::kCell);
        const int r = std::max(1, static_cast<int>(heap_radius / SoilGrid::kCell));
        for (int round = 0; round < 4000; ++round) {
            int64_t diff = want - grid_.volume();
            if (diff == 0) break;
            // As many whole rounds as every column that still has room would take in turn
            // go on at once: the same heights as one millimetre a column a round.
            int64_t open = 0;
            int least = 0;
            for (int z = hz - r; z <= hz + r; ++z)
                for (int x = hx - r; x <= hx + r; ++x) {
                    if (!grid_.inside(x, z)) continue;
                    const int h = grid_.height(x, z);
                    const int room = diff > 0 ? grid_.ceiling() - h : h - grid_.floor();
                    if (room <= 0) continue;
                    least = open == 0 ? room : std::min(least, room);
                    ++open;
                }
            if (open == 0) break;
            const int whole = static_cast<int>(std::min<int64_t>(
                {least, (diff > 0 ? diff : -diff) / open, static_cast<int64_t>(4000 - round)}));
            if (whole > 0) {
                for (int z = hz - r; z <= hz + r; ++z)
                    for (int x = hx - r; x <= hx + r; ++x) {
                        if (!grid_.inside(x, z)) continue;
                        const int h = grid_.height(x, z);
                        const int room = diff > 0 ? grid_.ceiling() - h : h - grid_.floor();
                        if (room > 0) grid_.set(x, z, diff > 0 ? h + whole : h - whole);
                    }
                round += whole - 1;
                continue;
            }
            bool moved = false;
            for (int z = hz - r; z <= hz + r && diff != 0; ++z)
                for (int x = hx - r; x <= hx + r && diff != 0; ++x) {
                    const int n = diff > 0 ? grid_.add(x, z, 1) : -grid_.take(x, z, 1);
                    diff -= n;
                    moved = moved || n != 0;
                }
            if (!moved) break;
        }
    }
    // A level starts with its soil at rest.
    grid_.settle();
    grid_.keep_initial();
}

void SoilField::on_enable() {
    build();
    if (GameObject* o = takes_from.ptr()) {
        SoilField* from = o->find_component<SoilField>();
        const auto& shown = registry_of_fields();
        if (from && from != this && from->built_ &&
            std::find(shown.begin(), shown.end(), from) == shown.end() &&
            from->grid_.nx() == grid_.nx() && from->grid_.nz() == grid_.nz()) {
            // The soil moves over whole: the other field is left empty, so that it is never
            // counted twice.
            for (int z = 0; z < grid_.nz(); ++z)
                for (int x = 0; x < grid_.nx(); ++x) {
                    grid_.set(x, z, from->grid_.height(x, z));
                    from->grid_.set(x, z, from->grid_.floor());
                }
        }
    }
    auto& fields = registry_of_fields();
    if (std::find(fields.begin(), fields.end(), this) == fields.end()) fields.push_back(this);
    solid_ = true;
    for (const GameObject* o = &game_object(); o; o = o->parent())
        if (o->find_component<Rigidbody>()) solid_ = false;
    if (solid_) attach_body();
}

void SoilField::on_disable() {
    detach_body();
    std::erase(registry_of_fields(), this);
}

void SoilField::on_destroy() { on_disable(); }

void SoilField::attach_body() {
    if (!Engine::has_current()) return;
    if (!body_) {
        body_ = std::make_unique<SoilBody>();
        const float lo = static_cast<float>(grid_.floor()) * 0.001f;
        const float hi = static_cast<float>(grid_.ceiling()) * 0.001f;
        // The declared range covers the deepest dig and the highest heap: the grid keeps
        // every column inside it, and Bullet's bounds are made from it.
        body_->shape = std::make_unique<SoilShape>(grid_.nx(), grid_.nz(),
                                                   reinterpret_cast<const short*>(grid_.data()),
                                                   0.001f, lo, std::max(hi, lo + 0.01f), 1, false);
        body_->shape->setLocalScaling(btVector3(SoilGrid::kCell, 1, SoilGrid::kCell));
        body_->shape->build_ranges();
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body_->shape.get());
        info.m_friction = 0.9f;
        body_->body = std::make_unique<btRigidBody>(info);
        body_->body->setUserPointer(nullptr);
    }
    if (body_->world) return;
    const Transform& t = game_object().transform();
    const float mid = static_cast<float>(grid_.floor() + grid_.ceiling()) * 0.0005f;
    body_->body->setWorldTransform(
        btTransform(to_bt(t.rotation()), to_bt(t.transform_point(Vec3{0, mid, 0}))));
    body_->version = t.world_version();
    body_->world = &bullet_world(Engine::current().physics());
    // Wheels and tracks roll on it by their rays, and loads rest on it; a machine's own boxes
    // pass into it, so that a bucket lowered into a heap cuts it instead of riding on it.
    body_->world->addRigidBody(
        body_->body.get(), collision_group::kStatic,
        collision_group::kLoad | collision_group::kWheelRay | collision_group::kCamera);
}

void SoilField::detach_body() {
    if (!body_ || !body_->world) return;
    // A scene change makes a fresh dynamics world; the old one is gone only after the scene's
    // components have been told.
    if (Engine::has_current() && body_->world == &bullet_world(Engine::current().physics()))
        body_->world->removeRigidBody(body_->body.get());
    body_->world = nullptr;
}

bool SoilField::cell_at(Vec3 world, int& x, int& z) const {
    const Vec3 l = to_local(world);
    const float fx = l.x / SoilGrid::kCell + (static_cast<float>(grid_.nx()) - 1) * 0.5f;
    const float fz = l.z / SoilGrid::kCell + (static_cast<float>(grid_.nz()) - 1) * 0.5f;
    x = static_cast<int>(std::floor(fx + 0.5f));
    z = static_cast<int>(std::floor(fz + 0.5f));
    return grid_.inside(x, z);
}

Vec3 SoilField::cell_top(int x, int z) const {
    const float lx =
        (static_cast<float>(x) - (static_cast<float>(grid_.nx()) - 1) * 0.5f) * SoilGrid::kCell;
    const float lz =
        (static_cast<float>(z) - (static_cast<float>(grid_.nz()) - 1) * 0.5f) * SoilGrid::kCell;
    const int h = grid_.inside(x, z) ? grid_.height(x, z) : grid_.floor();
    return to_world(Vec3{lx, static_cast<float>(h) * 0.001f, lz});
}

Vec3 SoilField::to_local(Vec3 world) const {
    const Transform& t = game_object().transform();
    return glm::inverse(t.rotation()) * (world - t.position());
}

Vec3 SoilField::to_world(Vec3 local) const {
    const Transform& t = game_object().transform();
    return t.position() + t.rotation() * local;
}

void SoilField::fixed_update(float) {
    grid_.relax();
    if (!body_ || !body_->world) {
        const SoilGrid::Rect r = grid_.take_physics_changes();
        if (body_) body_->shape->refresh(r);
        return;
    }
    const Transform& t = game_object().transform();
    if (t.world_version() != body_->version) {
        // Moved by game code: the heightfield goes with it.
        const float mid = static_cast<float>(grid_.floor() + grid_.ceiling()) * 0.0005f;
        body_->body->setWorldTransform(
            btTransform(to_bt(t.rotation()), to_bt(t.transform_point(Vec3{0, mid, 0}))));
        body_->world->updateSingleAabb(body_->body.get());
        body_->version = t.world_version();
    }
    const SoilGrid::Rect r = grid_.take_physics_changes();
    if (r.empty()) return;
    body_->shape->refresh(r);
    // A body asleep over a new hole would stay in the air: wake what stands over the change,
    // from the floor to the ceiling.
    const float cx = (static_cast<float>(grid_.nx()) - 1) * 0.5f;
    const float cz = (static_cast<float>(grid_.nz()) - 1) * 0.5f;
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int i = 0; i < 8; ++i) {
        const float x = static_cast<float>((i & 1) ? r.x1 : r.x0 - 1) - cx;
        const float z = static_cast<float>((i & 2) ? r.z1 : r.z0 - 1) - cz;
        const int y = (i & 4) ? grid_.ceiling() : grid_.floor();
        const btVector3 p = to_bt(to_world(
            Vec3{x * SoilGrid::kCell, static_cast<float>(y) * 0.001f, z * SoilGrid::kCell}));
        lo.setMin(p);
        hi.setMax(p);
    }
    wake_bodies_near(Engine::current().physics(), lo, hi);
}

}  // namespace platform
