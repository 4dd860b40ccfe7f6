/*
 * Turns a binary glTF file into a Model and a Model into vertex lists ready to draw. load_model()
 * hands the bytes to read_model(), which checks them, mirrors them into the game's axes and stores
 * the nodes with parents before children, an order build_pieces() depends on. build_pieces() then
 * merges the meshes by the object they move with and by material. ModelRenderer finds the scene
 * objects and materials in resolve() and fetches the merged pieces on demand through a cache in
 * the Model, so renderers with the same bind list share one copy.
 */
#include "platform/render/model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <map>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace platform {

namespace {

constexpr std::string_view kShadowSuffix = "_shadow";

// A file names nothing outside itself: every read of another file is refused.
bool no_file(const std::string&, void*) { return false; }
std::string same_path(const std::string& path, void*) { return path; }
bool refuse_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "a model is one file; it refers to '" + path + "'\n";
    return false;
}
bool refuse_write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// glTF is right-handed with +z towards the viewer; the game is left-handed with +z forward.
// Mirroring z maps one onto the other (and turns every triangle's winding round).
Vec3 mirrored(Vec3 v) { return {v.x, v.y, -v.z}; }
// A mirror turns the rotation axis round as well as flipping z, so turns about x and y change sign
// and turns about z keep theirs. For example, a quarter turn about x takes +y to +z; seen through
// the mirror it takes +y to -z, which is the opposite turn.
Quat mirrored(Quat q) { return Quat(q.w, -q.x, -q.y, q.z); }

// Checked access to the numbers in a parsed file. It only refers to the model and to the caller's
// error string, so both must outlive it. A failed call leaves its reason in that string.
class Reader {
public:
    Reader(const tinygltf::Model& g, std::string& error) : g_(g), error_(error) {}

    // The accessor's elements as floats, `n` to an element; false with the error set if the
    // accessor does not fit in its buffer or is not of that shape.
    bool floats(int index, int n, std::vector<float>& out) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        // Only plain floats are accepted; attributes packed as normalised integers are refused
        // rather than converted.
        if (a->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || components(a->type) != n)
            return fail("accessor " + std::to_string(index) + " is not of " + std::to_string(n) +
                        " floats");
        const uint8_t* base = nullptr;
        size_t stride = 0;
        if (!span(*a, sizeof(float) * static_cast<size_t>(n), base, stride)) return false;
        out.resize(a->count * static_cast<size_t>(n));
        // Elements are copied one at a time because attributes may be interleaved: positions and
        // normals sharing a view have 12-byte elements 24 bytes apart. memcpy is used since the
        // bytes need not be aligned for a float.
        for (size_t i = 0; i < a->count; ++i)
            std::memcpy(&out[i * static_cast<size_t>(n)], base + i * stride,
                        sizeof(float) * static_cast<size_t>(n));
        return true;
    }

    // Widens 1, 2 or 4 byte indices to 32 bits. The values are not compared with the number of
    // vertices here; read_primitive() does that, as it knows the count.
    bool indices(int index, std::vector<uint32_t>& out) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        size_t size = 0;
        switch (a->componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                size = 1;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                size = 2;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                size = 4;
                break;
            default:
                return fail("accessor " + std::to_string(index) + " holds no indices");
        }
        if (a->type != TINYGLTF_TYPE_SCALAR)
            return fail("accessor " + std::to_string(index) + " holds no indices");
        const uint8_t* base = nullptr;
        size_t stride = 0;
        if (!span(*a, size, base, stride)) return false;
        out.resize(a->count);
        for (size_t i = 0; i < a->count; ++i) {
            const uint8_t* p = base + i * stride;
            if (size == 1) out[i] = p[0];
            if (size == 2) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                out[i] = v;
            }
            if (size == 4) std::memcpy(&out[i], p, 4);
        }
        return true;
    }

    // Returns false so that a caller can report and leave in one statement. The new reason
    // replaces the one held before.
    bool fail(const std::string& what) {
        error_ = what;
        return false;
    }

private:
    // Matrix types give 0, which matches no element size asked for, so floats() refuses them.
    static int components(int type) {
        switch (type) {
            case TINYGLTF_TYPE_SCALAR:
                return 1;
            case TINYGLTF_TYPE_VEC2:
                return 2;
            case TINYGLTF_TYPE_VEC3:
                return 3;
            case TINYGLTF_TYPE_VEC4:
                return 4;
            default:
                return 0;
        }
    }
    // An optional reference that is absent is -1 and ends up here as an error, so callers test for
    // it first. Sparse accessors are refused because their replacement values lie in other views,
    // which floats() and indices() do not read.
    const tinygltf::Accessor* accessor(int index) {
        if (index < 0 || index >= static_cast<int>(g_.accessors.size()))
            return fail("no accessor " + std::to_string(index)), nullptr;
        const tinygltf::Accessor& a = g_.accessors[static_cast<size_t>(index)];
        if (a.sparse.isSparse)
            return fail("accessor " + std::to_string(index) + " is sparse"), nullptr;
        return &a;
    }
    // Where the accessor's elements of `size` bytes start and how far apart they are, once it
    // is known that the last one ends inside its buffer.
    bool span(const tinygltf::Accessor& a, size_t size, const uint8_t*& base, size_t& stride) {
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(g_.bufferViews.size()))
            return fail("an accessor has no buffer view");
        const tinygltf::BufferView& v = g_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || v.buffer >= static_cast<int>(g_.buffers.size()))
            return fail("a buffer view has no buffer");
        const std::vector<unsigned char>& data = g_.buffers[static_cast<size_t>(v.buffer)].data;
        // A stride of 0 in the file means the elements are packed with no gaps.
        stride = v.byteStride ? v.byteStride : size;
        if (stride < size) return fail("a buffer view's stride is smaller than its elements");
        // The offset is tested first so that the subtraction cannot wrap below zero; adding offset
        // and length instead could overflow.
        if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
            return fail("a buffer view reaches past its buffer");
        // The last element needs only its own size, not a whole stride. Three 12-byte normals at
        // offset 12 with stride 24 need 12 + 48 + 12 = 72 bytes, exactly the three 24-byte
        // vertices of the view.
        const size_t need = a.count == 0 ? 0 : a.byteOffset + stride * (a.count - 1) + size;
        if (a.byteOffset > v.byteLength || need > v.byteLength)
            return fail("an accessor reaches past its buffer view");
        base = data.data() + v.byteOffset + a.byteOffset;
        return true;
    }

    const tinygltf::Model& g_;
    std::string& error_;
};

// Converts a decoded image to RGBA whatever its channel count. The size test comes before any
// pixel is read because the loop indexes the source by width, height and channels. An empty
// reference means failure, with the reason in error.
TextureRef texture_of(const tinygltf::Image& img, const std::string& name, std::string& error) {
    if (img.width <= 0 || img.height <= 0 || img.bits != 8 || img.component < 1 ||
        img.component > 4 ||
        img.image.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) *
                                static_cast<size_t>(img.component)) {
        error = "image '" + img.name + "' is not 8-bit pixels of its size";
        return {};
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = img.width;
    t->height = img.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    const size_t n = static_cast<size_t>(img.component);
    for (size_t i = 0, px = rgba.size() / 4; i < px; ++i) {
        const uint8_t* s = &img.image[i * n];
        uint8_t* d = &rgba[i * 4];
        // Grey, grey and alpha, colour, colour and alpha.
        d[0] = s[0];
        // With two channels the second is alpha, not green: grey 200 with alpha 128 becomes 200,
        // 200, 200, 128.
        d[1] = n >= 3 ? s[1] : s[0];
        d[2] = n >= 3 ? s[2] : s[0];
        d[3] = n == 4 ? s[3] : n == 2 ? s[1] : 255;
    }
    t->set_pixels(std::move(rgba));
    return TextureRef(t);
}

// Flattens an indexed mesh into three separate vertices per triangle, so a quad of 4 vertices and
// 6 indices comes out as 6 vertices. Positions are required; normals and texture coordinates are
// optional but must match the positions in number.
bool read_primitive(Reader& r, const tinygltf::Primitive& p, size_t materials,
                    ModelPrimitive& out) {
    // The value -1 is the library's mark for a mode that was not set, and glTF's default is
    // triangles.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
        return r.fail("a primitive is not a list of triangles");
    const auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) return r.fail("a primitive has no positions");
    std::vector<float> positions, normals, uvs;
    if (!r.floats(pos->second, 3, positions)) return false;
    const size_t count = positions.size() / 3;
    if (auto n = p.attributes.find("NORMAL"); n != p.attributes.end()) {
        if (!r.floats(n->second, 3, normals)) return false;
        if (normals.size() != positions.size()) return r.fail("normals and positions differ");
    }
    if (auto t = p.attributes.find("TEXCOORD_0"); t != p.attributes.end()) {
        if (!r.floats(t->second, 2, uvs)) return false;
        if (uvs.size() / 2 != count) return r.fail("texture coordinates and positions differ");
    }
    std::vector<uint32_t> index;
    if (p.indices >= 0) {
        if (!r.indices(p.indices, index)) return false;
    } else {
        // Without indices the vertices are already in triangle order, so they are numbered 0, 1, 2
        // and so on to share the path below.
        index.resize(count);
        for (size_t i = 0; i < count; ++i) index[i] = static_cast<uint32_t>(i);
    }
    if (index.size() % 3) return r.fail("a primitive's indices are not whole triangles");
    // The loop below reads positions, normals and texture coordinates at these indices with no
    // further test, so a bad one has to be caught here.
    for (uint32_t i : index)
        if (i >= count) return r.fail("an index points past the vertices");
    // A material number outside the list becomes -1, no material, instead of failing the model.
    // The caller must therefore have read the materials before the meshes.
    out.material = p.material >= 0 && static_cast<size_t>(p.material) < materials ? p.material : -1;
    out.vertices.resize(index.size());
    for (size_t t = 0; t < index.size(); t += 3) {
        // Mirrored into our axes, so wound the other way round.
        const uint32_t corner[3] = {index[t], index[t + 2], index[t + 1]};
        ModelVertex* v = &out.vertices[t];
        for (int k = 0; k < 3; ++k) {
            const size_t i = corner[k];
            v[k].position =
                mirrored(Vec3(positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]));
            if (!uvs.empty()) v[k].uv = Vec2(uvs[i * 2], uvs[i * 2 + 1]);
            if (!normals.empty())
                v[k].normal =
                    mirrored(Vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]));
        }
        // Flat normals come from the corners after mirroring and rewinding, so they need no
        // mirroring themselves. Source corners (0,0,0), (1,0,0), (0,1,0) face +z; they are stored
        // as (0,0,0), (0,1,0), (1,0,0), whose cross product is (0,0,-1), the mirrored direction. A
        // triangle with no area gets an upward normal to avoid dividing by zero.
        if (normals.empty()) {
            Vec3 n = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
            const float len = glm::length(n);
            n = len > 0 ? n / len : Vec3(0, 1, 0);
            v[0].normal = v[1].normal = v[2].normal = n;
        }
    }
    return true;
}

}  // namespace

// Where names repeat, the first node in parent-before-child order wins.
int Model::find(std::string_view node) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == node) return static_cast<int>(i);
    return -1;
}

// A mesh counts once for each node that uses it. Say a body of 500 triangles has a shadow copy of
// 80, and a wheel of 100 has none: the colour pass counts 600 and the shadow map 180.
static int count_triangles(const Model& m, bool shadow_map) {
    int n = 0;
    for (const ModelNode& node : m.nodes) {
        if (node.mesh < 0) continue;
        // The colour pass draws every node but the coarse copies; the shadow map the copies
        // and the nodes that have none.
        const bool drawn = shadow_map ? node.shadow_copy || node.shadow < 0 : !node.shadow_copy;
        if (!drawn) continue;
        for (const ModelPrimitive& p : m.meshes[static_cast<size_t>(node.mesh)])
            n += static_cast<int>(p.vertices.size() / 3);
    }
    return n;
}

int Model::triangles() const { return count_triangles(*this, false); }
int Model::shadow_triangles() const { return count_triangles(*this, true); }

// Climbs from the node to its root, putting each parent's transform on the left, so a point is
// scaled, rotated and moved by the node first and by its ancestors after. The climb ends because a
// parent's index is lower than its child's. A negative node gives the identity.
glm::mat4 Model::node_matrix(int node) const {
    glm::mat4 m(1);
    for (int i = node; i >= 0; i = nodes[static_cast<size_t>(i)].parent) {
        const ModelNode& n = nodes[static_cast<size_t>(i)];
        m = glm::translate(glm::mat4(1), n.position) * glm::mat4_cast(n.rotation) *
            glm::scale(glm::mat4(1), n.scale) * m;
    }
    return m;
}

// Returns null with the reason in error as soon as anything is unusable. The order of the steps
// matters: materials look up textures, primitives are checked against the materials, and nodes are
// checked against the meshes.
std::shared_ptr<Model> read_model(const std::vector<uint8_t>& glb, std::string name,
                                  std::string& error) {
    tinygltf::TinyGLTF gltf;
    gltf.SetFsCallbacks({no_file, same_path, refuse_read, refuse_write, nullptr});
    tinygltf::Model g;
    std::string err, warn;
    // The loader takes the length as an unsigned int, so a larger size would be cut short by the
    // cast below.
    if (glb.size() > 0xffffffffu) return error = "the file is too large", nullptr;
    if (!gltf.LoadBinaryFromMemory(&g, &err, &warn, glb.data(),
                                   static_cast<unsigned int>(glb.size()))) {
        error = err.empty() ? "not a binary glTF file" : err;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return nullptr;
    }
    auto m = std::make_shared<Model>();
    m->name = std::move(name);
    Reader r(g, error);

    // One texture is kept per image, in the file's order, because materials find theirs by image
    // number. An image that cannot be used fails the whole model, even if no material refers to
    // it.
    for (size_t i = 0; i < g.images.size(); ++i) {
        TextureRef t = texture_of(g.images[i], m->name + "/" + g.images[i].name, error);
        if (!t) return nullptr;
        m->textures.push_back(t);
    }
    for (const tinygltf::Material& gm : g.materials) {
        ModelMaterial mm;
        mm.name = gm.name;
        const auto& pbr = gm.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            mm.base_color = {static_cast<float>(pbr.baseColorFactor[0]),
                             static_cast<float>(pbr.baseColorFactor[1]),
                             static_cast<float>(pbr.baseColorFactor[2]),
                             static_cast<float>(pbr.baseColorFactor[3])};
        mm.metallic = std::clamp(static_cast<float>(pbr.metallicFactor), 0.0f, 1.0f);
        mm.roughness = std::clamp(static_cast<float>(pbr.roughnessFactor), 0.0f, 1.0f);
        // A material names a texture, and the texture names an image, so there are two numbers to
        // check. If either is out of range the material simply has no texture.
        const int tex = pbr.baseColorTexture.index;
        if (tex >= 0 && static_cast<size_t>(tex) < g.textures.size()) {
            const int src = g.textures[static_cast<size_t>(tex)].source;
            if (src >= 0 && static_cast<size_t>(src) < m->textures.size())
                mm.base_color_texture = m->textures[static_cast<size_t>(src)];
        }
        // Our shading has one highlight for everything: smooth surfaces shine, and metal
        // shines more and shows less of its own colour in diffuse light.
        auto look = std::make_shared<Material>();
        look->name = m->name + "/" + mm.name;
        // Full metal keeps 0.65 of its colour. With roughness 0.2 its gloss would be 0.8 + 0.25 =
        // 1.05, which is why the sum is capped at 1.
        const float dim = 1 - 0.35f * mm.metallic;
        look->color = {mm.base_color.r * dim, mm.base_color.g * dim, mm.base_color.b * dim,
                       mm.base_color.a};
        look->texture = mm.base_color_texture;
        look->gloss = std::min(1.0f, (1 - mm.roughness) + 0.25f * mm.metallic);
        mm.look = MaterialRef(look);
        m->materials.push_back(std::move(mm));
    }
    for (const tinygltf::Mesh& gm : g.meshes) {
        std::vector<ModelPrimitive> prims;
        for (const tinygltf::Primitive& p : gm.primitives) {
            ModelPrimitive mp;
            if (!read_primitive(r, p, m->materials.size(), mp)) {
                error = "mesh '" + gm.name + "': " + error;
                return nullptr;
            }
            prims.push_back(std::move(mp));
        }
        m->meshes.push_back(std::move(prims));
    }

    // Nodes in an order where each parent comes before its children: the scene's roots and
    // then depth first. A node reached twice (the file is not a tree) is an error.
    std::vector<int> order, parent_of(g.nodes.size(), -1);
    std::vector<char> seen(g.nodes.size(), 0);
    std::vector<std::pair<int, int>> stack;  // node, its parent's place in `order`
    auto visit_roots = [&](const std::vector<int>& roots) {
        // Pushed in reverse because the stack gives back the last one first; this keeps the file's
        // order among roots, and the same is done for children below.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, -1});
    };
    // A file that names no default scene uses its first one. With no scenes at all the stack stays
    // empty and the model has no nodes.
    const int scene = g.defaultScene >= 0 ? g.defaultScene : 0;
    if (static_cast<size_t>(scene) < g.scenes.size())
        visit_roots(g.scenes[static_cast<size_t>(scene)].nodes);
    // Maps a node's number in the file to its position in the new order. If root 2 has children 0
    // and 1, the order is 2, 0, 1, and both children record parent 0, the place of node 2.
    std::vector<int> place(g.nodes.size(), -1);
    while (!stack.empty()) {
        auto [n, parent] = stack.back();
        stack.pop_back();
        if (n < 0 || static_cast<size_t>(n) >= g.nodes.size())
            return error = "no node " + std::to_string(n), nullptr;
        // This test also ends the walk on a cycle, since going round it reaches a node already
        // seen.
        if (seen[static_cast<size_t>(n)])
            return error = "node " + std::to_string(n) + " has two parents", nullptr;
        seen[static_cast<size_t>(n)] = 1;
        place[static_cast<size_t>(n)] = static_cast<int>(order.size());
        order.push_back(n);
        parent_of[static_cast<size_t>(n)] = parent;
        const auto& kids = g.nodes[static_cast<size_t>(n)].children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back({*it, place[static_cast<size_t>(n)]});
    }
    // Nodes are appended in the walk's order, so the parent places recorded above are valid
    // indices into m->nodes. Nodes that the scene does not reach are left out, so file numbers
    // must not be used on the Model.
    for (int n : order) {
        const tinygltf::Node& gn = g.nodes[static_cast<size_t>(n)];
        ModelNode node;
        node.name = gn.name;
        node.parent = parent_of[static_cast<size_t>(n)];
        if (gn.mesh >= 0) {
            if (static_cast<size_t>(gn.mesh) >= m->meshes.size())
                return error = "node '" + gn.name + "' has no mesh " + std::to_string(gn.mesh),
                       nullptr;
            node.mesh = gn.mesh;
        }
        if (gn.matrix.size() == 16) {
            glm::mat4 mat;
            for (int c = 0; c < 4; ++c)
                for (int row = 0; row < 4; ++row)
                    mat[c][row] = static_cast<float>(gn.matrix[static_cast<size_t>(c * 4 + row)]);
            const glm::mat4 flip = glm::scale(glm::mat4(1), Vec3(1, 1, -1));
            // Flipping z on both sides gives the transform between mirrored spaces, the matrix
            // form of what mirrored() does to a position and a rotation. The parts are then split
            // out because ModelNode holds no matrix; skew and perspective are dropped.
            mat = flip * mat * flip;
            glm::vec3 skew;
            glm::vec4 perspective;
            glm::decompose(mat, node.scale, node.rotation, node.position, skew, perspective);
        } else {
            if (gn.translation.size() == 3)
                node.position = mirrored(Vec3(static_cast<float>(gn.translation[0]),
                                              static_cast<float>(gn.translation[1]),
                                              static_cast<float>(gn.translation[2])));
            // The file stores a quaternion as x, y, z, w, while Quat takes w first.
            if (gn.rotation.size() == 4)
                node.rotation = glm::normalize(mirrored(
                    Quat(static_cast<float>(gn.rotation[3]), static_cast<float>(gn.rotation[0]),
                         static_cast<float>(gn.rotation[1]), static_cast<float>(gn.rotation[2]))));
            // Scale along the axes is the same in a mirrored space, so it is copied unchanged.
            if (gn.scale.size() == 3)
                node.scale = Vec3(static_cast<float>(gn.scale[0]), static_cast<float>(gn.scale[1]),
                                  static_cast<float>(gn.scale[2]));
        }
        m->nodes.push_back(std::move(node));
    }
    // Done once all nodes exist, because a copy may come before the node it stands for.
    for (ModelNode& node : m->nodes) {
        const std::string_view n = node.name;
        if (n.size() <= kShadowSuffix.size() || !n.ends_with(kShadowSuffix)) continue;
        node.shadow_copy = true;
        // A copy whose original is not found is still marked as one, so it is drawn in the shadow
        // map alone.
        const int of = m->find(n.substr(0, n.size() - kShadowSuffix.size()));
        if (of >= 0)
            m->nodes[static_cast<size_t>(of)].shadow = static_cast<int>(&node - m->nodes.data());
    }
    return m;
}

// Reads the whole file into memory and leaves all checking of its content to read_model(). The
// name is used to label the model, its textures and its materials, not to find the file.
std::shared_ptr<Model> load_model(const std::string& path, std::string name, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot open the file", nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return read_model(bytes, std::move(name), error);
}

// Bakes node poses into the vertices so that only bound nodes can still move. With hull > arm >
// bucket and only "arm" bound, the hull has anchor -1 and its own pose, the arm anchor 0 and the
// identity, and the bucket anchor 0 and its pose relative to the arm.
std::vector<ModelPiece> build_pieces(const Model& m, const std::vector<std::string>& bound) {
    // Each node's anchor (the bound node it moves with, or the root) and its pose there.
    std::vector<int> anchor(m.nodes.size(), -1);
    std::vector<glm::mat4> in_anchor(m.nodes.size(), glm::mat4(1));
    // One pass is enough because a parent's anchor and pose are settled before its children are
    // reached.
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        const auto b = std::find(bound.begin(), bound.end(), n.name);
        if (b != bound.end()) {
            // The object's pose stands for the node's own.
            anchor[i] = static_cast<int>(b - bound.begin());
            continue;
        }
        const glm::mat4 local = glm::translate(glm::mat4(1), n.position) *
                                glm::mat4_cast(n.rotation) * glm::scale(glm::mat4(1), n.scale);
        if (n.parent >= 0) {
            anchor[i] = anchor[static_cast<size_t>(n.parent)];
            in_anchor[i] = in_anchor[static_cast<size_t>(n.parent)] * local;
        } else {
            in_anchor[i] = local;
        }
    }
    std::vector<ModelPiece> pieces;
    // Holds positions in the list rather than pointers, because the list may move its elements as
    // it grows. For the same reason, a reference from piece() is good only until the next call.
    std::map<std::pair<int, int>, size_t> at;
    auto piece = [&](int a, int material) -> ModelPiece& {
        auto [it, fresh] = at.try_emplace({a, material}, pieces.size());
        if (fresh) {
            pieces.emplace_back();
            pieces.back().anchor = a;
            pieces.back().material = material;
        }
        return pieces[it->second];
    };
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        if (n.mesh < 0) continue;
        const glm::mat4& to = in_anchor[i];
        // The inverse transpose keeps normals perpendicular to their faces under uneven scale.
        // Doubling x turns the direction (1,1,0) into (0.5,1,0), not (2,1,0); the length is put
        // right afterwards.
        const glm::mat3 normal_to = glm::transpose(glm::inverse(glm::mat3(to)));
        const bool mirrored = glm::determinant(glm::mat3(to)) < 0;
        for (const ModelPrimitive& p : m.meshes[static_cast<size_t>(n.mesh)]) {
            ModelPiece& pc = piece(anchor[i], p.material);
            auto add = [&](std::vector<ModelVertex>& out) {
                // For a mirrored node, k = 0, 1, 2 picks corners 0, 2, 1, which undoes the change
                // of winding the negative scale makes.
                for (size_t v = 0; v < p.vertices.size(); v += 3)
                    for (int k = 0; k < 3; ++k) {
                        // A node scaled inside out keeps its faces outward.
                        const ModelVertex& s = p.vertices[v + (mirrored && k ? 3 - k : k)];
                        ModelVertex d = s;
                        d.position = Vec3(to * glm::vec4(s.position, 1));
                        const Vec3 nn = normal_to * s.normal;
                        const float len = glm::length(nn);
                        d.normal = len > 0 ? nn / len : s.normal;
                        out.push_back(d);
                    }
            };
            // A coarse copy goes to the shadow list alone, a node that has a copy goes to the
            // visible list alone, and any other node goes to both.
            if (!n.shadow_copy) add(pc.vertices);
            if (n.shadow_copy || n.shadow < 0) add(pc.shadow);
        }
    }
    for (ModelPiece& pc : pieces) {
        // The box covers the visible vertices and falls back on the shadow ones only when there
        // are none, so a coarse copy that sticks out does not widen it.
        const auto& v = pc.vertices.empty() ? pc.shadow : pc.vertices;
        if (v.empty()) continue;
        pc.min = pc.max = v[0].position;
        for (const ModelVertex& x : v) {
            pc.min = glm::min(pc.min, x.position);
            pc.max = glm::max(pc.max, x.position);
        }
    }
    return pieces;
}

// Only the settings are registered. The lists built from them are renewed by resolve(), so a
// change to bind, slots or materials needs that call to take effect.
void ModelRenderer::describe(ComponentTypeBuilder<ModelRenderer>& t) {
    t.field("model", &ModelRenderer::model)
        .field("bind", &ModelRenderer::bind)
        .field("slots", &ModelRenderer::slots)
        .field("materials", &ModelRenderer::materials)
        .field("casts_shadows", &ModelRenderer::casts_shadows);
}

namespace {
// Tests the object itself and then its children depth first, so the first match in that order is
// used when names repeat.
GameObject* find_below(GameObject& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (auto& c : o.children())
        if (GameObject* f = find_below(*c, name)) return f;
    return nullptr;
}
}  // namespace

void ModelRenderer::on_enable() { resolve(); }

// Keeps two lists in step with the pieces: bound_ has one entry per name in bind, so a piece's
// anchor indexes it, and looks_ one per model material. A name that is not found still gets an
// empty reference; skipping it would shift the later entries.
void ModelRenderer::resolve() {
    bound_.clear();
    for (const std::string& name : bind) {
        GameObject* o = find_below(game_object(), bind_prefix + name);
        bound_.push_back(o ? o->ref() : ObjectRef{});
    }
    looks_.clear();
    if (const Model* m = model.ptr())
        for (const ModelMaterial& mm : m->materials) {
            MaterialRef look = mm.look;
            // slots[i] names the material that materials[i] replaces. An empty replacement leaves
            // the model's own look, and when a slot is listed twice the last one that is set wins.
            for (size_t i = 0; i < slots.size(); ++i)
                if (slots[i] == mm.name && materials[static_cast<int>(i)])
                    look = materials[static_cast<int>(i)];
            looks_.push_back(look);
        }
    // The bind list may have changed, which pieces() cannot notice by itself, so it is made to ask
    // again.
    pieces_.reset();
}

// Fetches the pieces at first use and again when the model pointer differs from the one they came
// from. Without a model it gives a shared empty list, so the result is never null. The reference
// is to a member that a later call may replace; copy the pointer to hold on to a list.
const std::shared_ptr<const std::vector<ModelPiece>>& ModelRenderer::pieces() const {
    static const std::shared_ptr<const std::vector<ModelPiece>> none =
        std::make_shared<const std::vector<ModelPiece>>();
    const Model* m = model.ptr();
    if (!m) return none;
    if (!pieces_ || pieces_of_ != m) {
        pieces_ = m->pieces_for(bind);
        pieces_of_ = m;
    }
    return pieces_;
}

// Builds the pieces for a bind list once and keeps them with the model. Order is part of the
// match, since anchors are positions in the list: {"a", "b"} and {"b", "a"} are built separately.
// Changes to the model's nodes or meshes afterwards do not reach lists already made.
std::shared_ptr<const std::vector<ModelPiece>> Model::pieces_for(
    const std::vector<std::string>& bound) const {
    for (auto& [names, made] : pieces_made_)
        if (names == bound) return made;
    auto made = std::make_shared<const std::vector<ModelPiece>>(build_pieces(*this, bound));
    pieces_made_.emplace_back(bound, made);
    return made;
}

}  // namespace platform
