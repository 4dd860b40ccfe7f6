// The showroom of each garage shows its vehicles side by side, never one inside the other.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "app/render/view_math.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicles.h"

namespace {

using app::render::Bounds;

// The box around what a vehicle shows: its meshes and its parts', not those of a vehicle it
// carries as a child.
Bounds shown_bounds(const platform::GameObject* vehicle) {
    // Starts as a point at the vehicle's own position, so a vehicle without meshes still gives a
    // valid box.
    Bounds b{vehicle->transform().position(), vehicle->transform().position()};
    // A lambda has no name for itself inside its body, so it is handed to itself to recurse.
    auto visit = [&](auto&& self, const platform::GameObject* o) -> void {
        if (!o->active_in_hierarchy()) return;
        // Skips a carried vehicle with all its children. The root has a controller too, so it must
        // be let through.
        if (o != vehicle && o->find_component<platform::VehicleController>()) return;
        if (o->find_component<platform::MeshRenderer>()) {
            // World position, rotation and scale place a unit box; a turned part gets the upright
            // box round its corners, which can be larger than the part.
            const auto& t = o->transform();
            b.grow(app::render::bounds_of_unit(glm::translate(glm::mat4(1), t.position()) *
                                               glm::mat4_cast(t.rotation()) *
                                               glm::scale(glm::mat4(1), t.lossy_scale())));
        }
        for (auto& c : o->children()) self(self, c.get());
    };
    visit(visit, vehicle);
    return b;
}

TEST(GarageShowroom, TheVehiclesOnShowStandApart) {
    for (const char* garage : {"GarageForklift", "GarageLoader", "GarageExcvator"}) {
        SCOPED_TRACE(garage);
        sw_test::Harness h;
        h.load(garage);
        h.frames(2);
        std::vector<std::pair<std::string, Bounds>> shown;
        // Inactive vehicles are left out: the schemes not on show may stand in the same place.
        h.scene().for_each_object([&](platform::GameObject* o) {
            if (o->active_in_hierarchy() && o->find_component<platform::VehicleController>())
                shown.emplace_back(o->name(), shown_bounds(o));
        });
        ASSERT_FALSE(shown.empty());
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Bounds &a = shown[i].second, &b = shown[j].second;
                // A gap on x or z is enough, and touching counts as apart: x 0..2 and 2..4 pass.
                // Height is ignored, so one vehicle above another counts as an overlap.
                const bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.z <= b.min.z ||
                                   b.max.z <= a.min.z;
                EXPECT_TRUE(apart) << shown[i].first << " and " << shown[j].first << " overlap";
            }
    }
}

}  // namespace
