#pragma once
// What the renderer draws from: primitive meshes with shared materials, a camera, a light.
// Game code sets materials and colours; it never draws.
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

enum class Mesh { Box, Cylinder, Sphere, Plane, Wedge };

template <>
struct FieldCodec<Mesh> {
    static std::string kind() { return "mesh (box, cylinder, sphere, plane, wedge)"; }
    static void read(Mesh& v, const Json& j, LoadContext& c);
    static std::string show(Mesh m);
};

class MeshRenderer : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<MeshRenderer>& t);
    Mesh mesh = Mesh::Box;
    MaterialRef material;
    // An empty material leaves the renderer as it is.
    void set_material(const MaterialRef& m) {
        if (m) material = m;
    }
};

class Camera : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Camera>& t);
    float fov = 60;  // vertical, degrees
    float near_plane = 0.1f;
    float far_plane = 1000;
    Color background = Color::rgba8(150, 196, 230);
    int depth = 0;  // the highest depth among active cameras draws the scene

    void on_enable() override;
    void on_disable() override;
};

class Light : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Light>& t);
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float ambient = 0.35f;

    void on_enable() override;
    void on_disable() override;
};

// The scene's cameras and lights that are active and enabled, each put on its list and taken
// off it by the component itself as it comes and goes: a frame finds its view without a walk
// over the scene.
class Views {
public:
    // The camera with the highest depth; of equals, the one that came first. May be null.
    Camera* camera() const;
    // The light that came first. May be null.
    Light* light() const;

    void add(Camera& c);
    void remove(Camera& c);
    void add(Light& l);
    void remove(Light& l);
    void clear();

private:
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
};

}  // namespace platform
