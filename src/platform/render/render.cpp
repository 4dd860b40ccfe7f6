/*
 * Turns mesh names in scene data into values and back, names the fields that scene data may set on
 * a mesh renderer, camera or light, and keeps the lists a frame finds its view from. A camera or
 * light joins the current engine's Views when enabled and leaves them when disabled, so an engine
 * must be current at both moments. The lists hold plain pointers and own nothing.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/registry.h"
#include "platform/runtime/engine.h"

namespace platform {

// A value that is not a string, or a name not in the table, reports an error and leaves v as it
// was.
void FieldCodec<Mesh>::read(Mesh& v, const Json& j, LoadContext& c) {
    static const std::pair<const char*, Mesh> names[] = {{"box", Mesh::Box},
                                                         {"cylinder", Mesh::Cylinder},
                                                         {"sphere", Mesh::Sphere},
                                                         {"plane", Mesh::Plane},
                                                         {"wedge", Mesh::Wedge}};
    if (j.is_string())
        for (auto& [n, m] : names)
            if (j.get<std::string>() == n) {
                v = m;
                return;
            }
    c.error("expected a mesh: box, cylinder, sphere, plane or wedge");
}

std::string FieldCodec<Mesh>::show(Mesh m) {
    switch (m) {
        case Mesh::Box:
            return "box";
        case Mesh::Cylinder:
            return "cylinder";
        case Mesh::Sphere:
            return "sphere";
        case Mesh::Plane:
            return "plane";
        case Mesh::Wedge:
            return "wedge";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

void MeshRenderer::describe(ComponentTypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::material);
}

// Scene data says "near" and "far" where the members are near_plane and far_plane.
void Camera::describe(ComponentTypeBuilder<Camera>& t) {
    t.field("fov", &Camera::fov)
        .field("near", &Camera::near_plane)
        .field("far", &Camera::far_plane)
        .field("background", &Camera::background)
        .field("depth", &Camera::depth);
}

void Light::describe(ComponentTypeBuilder<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient);
}

void Camera::on_enable() { Engine::current().views().add(*this); }
void Camera::on_disable() { Engine::current().views().remove(*this); }
void Light::on_enable() { Engine::current().views().add(*this); }
void Light::on_disable() { Engine::current().views().remove(*this); }

Camera* Views::camera() const {
    Camera* best = nullptr;
    // Strictly greater, so of equals the earlier one stays: depths 0, 5, 5 give the second camera.
    for (Camera* c : cameras_)
        if (!best || c->depth > best->depth) best = c;
    return best;
}

Light* Views::light() const { return lights_.empty() ? nullptr : lights_.front(); }

void Views::add(Camera& c) {
    // Taken off first, so that a camera is never listed twice; one added again goes to the back
    // and loses ties to those before it.
    remove(c);
    cameras_.push_back(&c);
}
void Views::remove(Camera& c) { std::erase(cameras_, &c); }
void Views::add(Light& l) {
    remove(l);
    lights_.push_back(&l);
}
// Removing a light that is not listed does nothing, so a light disabled after clear() does no harm
// here.
void Views::remove(Light& l) { std::erase(lights_, &l); }
void Views::clear() {
    cameras_.clear();
    lights_.clear();
}

}  // namespace platform
