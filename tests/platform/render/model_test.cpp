// Models: the glTF reader turns files into our axes and refuses broken or outside-pointing
// ones, bound nodes follow their objects, and every model in content/ loads, binds what its
// prefab names, carries the parts a player should see and keeps to its triangle budget.
#include "platform/render/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace {

using platform::Model;
using platform::ModelPiece;
using platform::Vec3;
using Json = nlohmann::json;

const std::string kContent = std::string(SITEWORK_SOURCE_DIR) + "/content";

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A binary glTF file of the given JSON and binary chunk.
std::vector<uint8_t> glb(const Json& gltf, std::vector<uint8_t> bin) {
    std::string text = gltf.dump();
    while (text.size() % 4) text += ' ';
    while (bin.size() % 4) bin.push_back(0);
    std::vector<uint8_t> out;
    put_u32(out, 0x46546C67);  // "glTF"
    put_u32(out, 2);
    put_u32(out, static_cast<uint32_t>(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
    put_u32(out, static_cast<uint32_t>(text.size()));
    put_u32(out, 0x4E4F534A);  // "JSON"
    out.insert(out.end(), text.begin(), text.end());
    if (!bin.empty()) {
        put_u32(out, static_cast<uint32_t>(bin.size()));
        put_u32(out, 0x004E4942);  // "BIN"
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// One triangle facing glTF's +z (towards its viewer), on a node "arm" under a node "body" that
// stands 2 m along glTF's +z; the triangle's material is "paint".
struct Fixture {
    Json gltf;
    std::vector<uint8_t> bin;
    Fixture() {
        const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        bin.resize(sizeof pos);
        std::memcpy(bin.data(), pos, sizeof pos);
        gltf = Json::parse(R"({
          "asset": {"version": "2.0"},
          "scene": 0,
          "scenes": [{"nodes": [0]}],
          "nodes": [{"name": "body", "translation": [0, 0, 2], "children": [1]},
                    {"name": "arm", "mesh": 0, "translation": [1, 0, 0]}],
          "meshes": [{"name": "tri", "primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
          "materials": [{"name": "paint", "pbrMetallicRoughness":
                          {"baseColorFactor": [1, 0.5, 0, 1], "metallicFactor": 0, "roughnessFactor": 0.4}}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
          "bufferViews": [{"buffer": 0, "byteLength": 36}],
          "buffers": [{"byteLength": 36}]
        })");
    }
    std::shared_ptr<Model> read(std::string& error) const {
        return platform::read_model(glb(gltf, bin), "fixture", error);
    }
};

TEST(ModelReader, TurnsGltfIntoTheGamesAxesAndKeepsFacesOutward) {
    std::string error;
    auto m = Fixture().read(error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->nodes.size(), 2u);
    EXPECT_EQ(m->nodes[0].name, "body");
    EXPECT_EQ(m->nodes[1].parent, 0);
    // glTF's +z towards the viewer is our -z.
    EXPECT_EQ(m->nodes[0].position, Vec3(0, 0, -2));
    EXPECT_EQ(m->triangles(), 1);
    const auto& v = m->meshes[0][0].vertices;
    const Vec3 n = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
    // The face looked at glTF's viewer; in our axes it looks along -z, and its winding says so.
    EXPECT_LT(n.z, 0);
    EXPECT_LT(v[0].normal.z, 0);
    ASSERT_EQ(m->materials.size(), 1u);
    EXPECT_FLOAT_EQ(m->materials[0].roughness, 0.4f);
    EXPECT_FLOAT_EQ(m->materials[0].look.main_color().g, 0.5f);
    EXPECT_GT(m->materials[0].look.ptr()->gloss, 0.5f);
}

TEST(ModelReader, RefusesBrokenFilesAndFilesThatPointElsewhere) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> spoil;
        const char* says;
    };
    const Case cases[] = {
        {"an accessor longer than its buffer",
         [](Fixture& f) { f.gltf["accessors"][0]["count"] = 4; }, "past"},
        {"a view past the buffer", [](Fixture& f) { f.gltf["bufferViews"][0]["byteOffset"] = 8; },
         ""},
        {"an index past the vertices",
         [](Fixture& f) {
             const uint16_t idx[4] = {0, 1, 7, 0};
             const size_t at = f.bin.size();
             f.bin.resize(at + sizeof idx);
             std::memcpy(&f.bin[at], idx, sizeof idx);
             f.gltf["bufferViews"].push_back(
                 {{"buffer", 0}, {"byteOffset", at}, {"byteLength", 6}});
             f.gltf["accessors"].push_back(
                 {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}});
             f.gltf["buffers"][0]["byteLength"] = f.bin.size();
             f.gltf["meshes"][0]["primitives"][0]["indices"] = 1;
         },
         "past the vertices"},
        {"a buffer in another file",
         [](Fixture& f) {
             f.gltf["buffers"].push_back({{"byteLength", 36}, {"uri", "other.bin"}});
             f.gltf["bufferViews"][0]["buffer"] = 1;
         },
         ""},
        {"a node that is its own child", [](Fixture& f) { f.gltf["nodes"][1]["children"] = {1}; },
         "two parents"},
        {"lines, not triangles",
         [](Fixture& f) { f.gltf["meshes"][0]["primitives"][0]["mode"] = 1; }, "triangles"},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.spoil(f);
        std::string error;
        EXPECT_FALSE(f.read(error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(platform::read_model({1, 2, 3}, "junk", error));
    auto whole = glb(Fixture().gltf, Fixture().bin);
    whole.resize(whole.size() - 10);
    EXPECT_FALSE(platform::read_model(whole, "cut", error));
}

TEST(ModelPieces, PartsMoveWithTheNearestBoundNodeInItsFrame) {
    std::string error;
    Fixture f;
    // A second node with the same triangle hanging under the arm, a metre up.
    f.gltf["nodes"][1]["children"] = {2};
    f.gltf["nodes"].push_back({{"name", "tip"}, {"mesh", 0}, {"translation", {0, 1, 0}}});
    f.gltf["nodes"].push_back({{"name", "tip_shadow"}, {"mesh", 0}});
    f.gltf["nodes"][2]["children"] = {3};
    auto m = f.read(error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->triangles(), 2);         // the coarse copy is not drawn
    EXPECT_EQ(m->shadow_triangles(), 2);  // arm casts itself, tip its copy

    // Unbound: everything in the root's frame, the node poses baked in.
    auto loose = platform::build_pieces(*m, {});
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].anchor, -1);
    EXPECT_EQ(loose[0].vertices.size(), 6u);
    EXPECT_EQ(loose[0].vertices[0].position, Vec3(1, 0, -2));

    // Bound arm: the arm and the tip below it are in the arm's frame, whatever the file says
    // of the arm's own pose; the tip keeps its pose relative to the arm.
    auto bound = platform::build_pieces(*m, {"arm"});
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].anchor, 0);
    EXPECT_EQ(bound[0].vertices[0].position, Vec3(0, 0, 0));
    EXPECT_EQ(bound[0].vertices[3].position, Vec3(0, 1, 0));
    EXPECT_EQ(bound[0].shadow.size(), 6u);
    EXPECT_EQ(bound[0].max.y, 2.0f);
}

// --- The game's own models ------------------------------------------------------------------

std::vector<std::string> object_names(const Json& o) {
    std::vector<std::string> out{o.value("name", "")};
    for (const Json& c : o.value("children", Json::array()))
        for (auto& n : object_names(c)) out.push_back(n);
    return out;
}

TEST(GameModels, EveryModelLoadsAndEveryPrefabBindsNodesThatExist) {
    std::set<std::string> models, used;
    for (auto& e : std::filesystem::directory_iterator(kContent + "/models"))
        if (e.path().extension() == ".glb") models.insert(e.path().stem().string());
    ASSERT_FALSE(models.empty());
    std::map<std::string, std::shared_ptr<Model>> loaded;
    for (const std::string& name : models) {
        std::string error;
        loaded[name] = platform::load_model(kContent + "/models/" + name + ".glb", name, error);
        ASSERT_TRUE(loaded[name]) << name << ": " << error;
        EXPECT_LT(loaded[name]->shadow_triangles(), loaded[name]->triangles()) << name;
    }
    for (auto& e : std::filesystem::directory_iterator(kContent + "/prefabs")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        const Json root = Json::parse(in)["root"];
        const auto objects = object_names(root);
        for (const Json& c : root.value("components", Json::array())) {
            if (c.value("type", "") != "ModelRenderer") continue;
            const std::string name = c.value("model", "");
            ASSERT_TRUE(loaded.count(name)) << e.path().filename() << " names model " << name;
            used.insert(name);
            for (const std::string node : c.value("bind", Json::array())) {
                EXPECT_GE(loaded[name]->find(node), 0) << name << " has no node " << node;
                EXPECT_NE(std::find(objects.begin(), objects.end(), node), objects.end())
                    << e.path().filename() << " has no object " << node;
            }
        }
    }
    for (const std::string& name : models)
        EXPECT_TRUE(used.count(name)) << name << ".glb is drawn by no prefab";
}

TEST(GameModels, MachinesHaveTheirPartsWithinTheTriangleBudget) {
    const std::map<std::string, std::vector<std::string>> machines = {
        {"forklift",
         {"post_FL", "guard_frame_F", "seat", "seatback", "counterweight", "mast_outer_L",
          "mast_inner_L", "chain_L", "chain_R", "tine_L", "tine_R", "wheelFL_tyre"}},
        {"loader",
         {"rearframe", "frontframe", "joint", "cab", "windscreen", "windowL", "wheelFL_tyre",
          "wheelFL_tyre_tread", "armL", "armR", "liftcylL_tube", "liftcylL_piston", "tiltcyl_tube",
          "tiltcyl_piston", "back", "tooth_0"}},
        {"excavator",
         {"trackL_top_links",
          "trackL_bottom_links",
          "trackL_front_links",
          "trackR_rear_links",
          "sprocketRL_teeth",
          "idlerFL_wheel",
          "roller_L_0_wheel",
          "house",
          "cab",
          "windscreen",
          "counterweight",
          "boom",
          "boomcyl_tube",
          "boomcyl_piston",
          "stick",
          "stickcyl_tube",
          "stickcyl_piston",
          "bucketcyl_tube",
          "bucketcyl_piston",
          "floor",
          "tooth_0"}},
        {"dumptruck",
         {"cab", "windscreen", "bedfloor", "bedL", "tailgate", "canopy", "wheelRR_tyre",
          "mirror_L"}},
        {"truck", {"cab", "windscreen", "grille", "tankL", "fifthwheel", "wheelFL_tyre"}},
        {"trailer", {"frame", "kingpin", "legL", "crossmember_0", "wheelAL_tyre", "crateA"}},
    };
    for (const auto& [name, parts] : machines) {
        std::string error;
        auto m = platform::load_model(kContent + "/models/" + name + ".glb", name, error);
        ASSERT_TRUE(m) << name << ": " << error;
        for (const std::string& p : parts) {
            const int node = m->find(p);
            EXPECT_GE(node, 0) << name << " has no " << p;
            if (node >= 0) {
                EXPECT_GE(m->nodes[static_cast<size_t>(node)].mesh, 0) << p;
            }
        }
        EXPECT_GE(m->triangles(), 3000) << name;
        EXPECT_LE(m->triangles(), 20000) << name;
        // The machine's paint is a material of its own, so that a scheme colours panels only.
        bool paint = name == "trailer";  // dressed by its deck, which stays the prefab's own
        for (auto& mat : m->materials) paint |= mat.name == "paint";
        EXPECT_TRUE(paint) << name;
    }
}

}  // namespace
