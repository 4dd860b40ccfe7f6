#pragma once
// Models made in a modelling tool and saved as binary glTF 2.0 (.glb): a hierarchy of named
// nodes, each with an optional mesh, and materials with a base colour, metallic and roughness
// factors and a base colour texture. A ModelRenderer draws one on its object and binds some of
// its nodes to objects of the same name below it, so that what game code moves (a fork, an
// arm, a wheel) moves the model's part, and what it hides hides the part.
//
// Everything here is in the game's axes (x right, y up, z forward, left-handed); glTF's
// right-handed +z is turned into our -z when a file is read, and its winding with it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"
#include "platform/core/handles.h"
#include "platform/core/math.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

// The same layout as the renderer's vertices: position, normal, texture coordinate.
struct ModelVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct ModelMaterial {
    std::string name;
    Color base_color{1, 1, 1, 1};
    float metallic = 1;  // glTF's defaults
    float roughness = 1;
    TextureRef base_color_texture;
    // The factors as the game's own material, which is what the renderer draws with.
    MaterialRef look;
};

struct ModelPrimitive {
    int material = -1;                  // into Model::materials; -1 draws in plain white
    std::vector<ModelVertex> vertices;  // a triangle list, in its node's frame
};

struct ModelNode {
    std::string name;
    int parent = -1;  // always earlier in the list than the node itself
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    int mesh = -1;
    // A node named "X_shadow" is the coarse copy of node X for the shadow map: it is never
    // drawn in colour, and X itself then casts no shadow.
    bool shadow_copy = false;
    int shadow = -1;  // this node's coarse copy, if it has one
};

// A model's parts as the renderer draws them for one set of bound nodes: every part that moves
// with the same anchor (a bound node, or the model's own root) and has the same material is
// one piece, its triangles in the anchor's frame.
struct ModelPiece {
    int anchor = -1;  // index into the bound names, or -1 for the renderer's own object
    int material = -1;
    std::vector<ModelVertex> vertices;
    std::vector<ModelVertex> shadow;  // what it casts into the shadow map
    Vec3 min{0, 0, 0}, max{0, 0, 0};  // of `vertices`, in the anchor's frame
};
struct Model;
std::vector<ModelPiece> build_pieces(const Model& m, const std::vector<std::string>& bound);

struct Model {
    std::string name;
    std::vector<ModelNode> nodes;
    std::vector<std::vector<ModelPrimitive>> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<TextureRef> textures;

    // The first node of that name, or -1.
    int find(std::string_view node) const;
    // Triangles drawn in colour (coarse copies left out), or those of the shadow map.
    int triangles() const;
    int shadow_triangles() const;
    // The node's pose in the model's frame.
    glm::mat4 node_matrix(int node) const;
    // The pieces for that set of bound nodes, made once and shared by every renderer.
    std::shared_ptr<const std::vector<ModelPiece>> pieces_for(
        const std::vector<std::string>& bound) const;

private:
    mutable std::vector<
        std::pair<std::vector<std::string>, std::shared_ptr<const std::vector<ModelPiece>>>>
        pieces_made_;
};

using ModelRef = AssetRef<Model>;

// Reads a binary glTF file's bytes. A file that refers to anything outside itself (another
// file, a URI) is refused: a model is one file. Errors say what is wrong.
std::shared_ptr<Model> read_model(const std::vector<uint8_t>& glb, std::string name,
                                  std::string& error);
std::shared_ptr<Model> load_model(const std::string& path, std::string name, std::string& error);

template <>
struct FieldCodec<ModelRef> {
    static std::string kind() { return "model"; }
    static void read(ModelRef& v, const Json& j, LoadContext& c) { v = c.model(j); }
    static std::string show(const ModelRef& v) { return v ? v.name() : "none"; }
};

class ModelRenderer : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<ModelRenderer>& t);
    ModelRef model;
    // Nodes that follow the object of the same name below this one (or this one itself): the
    // node stands where the object stands, turned as it is turned, and hides with it. The
    // object's scale is not the node's: the model gives the part its size.
    std::vector<std::string> bind;
    // Put before each bound name when the object is looked up (not the node): a copy of a
    // machine whose objects carry other names than the machine's own still moves the parts.
    std::string bind_prefix;
    // The model's materials named in `slots` are drawn with the scene's material at the same
    // place in `materials`, so that game code paints the model through the scene's shared
    // materials (a paint scheme colours the body panels only).
    std::vector<std::string> slots;
    RefList<MaterialRef> materials;
    bool casts_shadows = true;

    void on_enable() override;
    // The objects that `bind` names, in its order (an empty handle where none was found), and
    // the material each of the model's materials is drawn with.
    const std::vector<ObjectRef>& bound() const { return bound_; }
    const std::vector<MaterialRef>& looks() const { return looks_; }
    // The model's pieces for this renderer's bindings, made once per model and binding; empty
    // without a model.
    const std::shared_ptr<const std::vector<ModelPiece>>& pieces() const;
    // Refreshes bound() and looks() after the hierarchy or the fields changed.
    void resolve();

private:
    std::vector<ObjectRef> bound_;
    std::vector<MaterialRef> looks_;
    mutable std::shared_ptr<const std::vector<ModelPiece>> pieces_;
    mutable const Model* pieces_of_ = nullptr;
};

}  // namespace platform
