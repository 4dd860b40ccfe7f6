// The scene loader is strict: every misspelt key, wrong type or dangling id in a scene or prefab
// file is an error naming the file, the JSON path and the problem, and a bad file never brings
// the game down.
#include "platform/runtime/scene_loader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../engine_fixture.h"
#include "app/render/png.h"
#include "platform/core/content.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace platform_test {
namespace {

using namespace platform;

// The tests lean on this exact shape: "lid" is child 0 and "base" is child 1, the lid's speed is 1
// and its material is "boxpaint". The root targets "lid" by its inner id, which lets a test tell
// whether two instances each find their own lid.
constexpr const char* kBoxPrefab = R"({
  "materials": [{"id": "boxpaint", "color": [1, 2, 3]}],
  "root": {"name": "box", "components": [{"type": "Probe", "target": "lid"}], "children": [
    {"name": "lid", "id": "lid", "components": [
      {"type": "Probe", "speed": 1}, {"type": "MeshRenderer", "material": "boxpaint"}]},
    {"name": "base", "id": "base"}]}})";

// Its single fault is the field "sped", so an error from this prefab can be matched by one known
// path, root.components[0].sped.
constexpr const char* kBrokenPrefab = R"({
  "root": {"name": "broken", "components": [{"type": "Probe", "sped": 1}]}})";

// One malformed scene and the words its error must hold. The name doubles as the scene name and
// the file name under scenes/, so it must be unique and differ from the fixture's own scenes.
// `want` may not be empty: its first entry is read without a check, and when that entry starts
// with "prefabs/" the error is expected to name a prefab file instead of the scene.
struct BadCase {
    std::string name;
    std::string json;
    std::vector<const char*> want;  // all in one error line
};

// The objects' list of a scene with one object made of `body`.
std::string one(const std::string& body) { return R"({"objects": [{"name": "a", )" + body + "}]}"; }

// The list is built on the first call and shared after that. The fixture writes a scene from each
// entry, and two tests walk the same entries, so a case added here is covered by both without
// further work.
const std::vector<BadCase>& bad_cases() {
    static const std::vector<BadCase> cases = [] {
        std::vector<BadCase> v;
        auto add = [&](const char* name, std::string json, std::vector<const char*> want) {
            v.push_back({name, std::move(json), std::move(want)});
        };
        add("unknown_key", one(R"("colour": 1)"), {"objects[0].colour", "unknown key"});
        // The colons around "lights" pin the whole path: the key sits at the top of the file, with
        // nothing between the file name and it.
        add("unknown_top_key", R"({"objects": [], "lights": []})", {": lights:", "unknown key"});
        add("wrong_vector", one(R"("position": [1, 2])"),
            {"objects[0].position", "expected a list of 3 numbers"});
        add("wrong_bool", one(R"("active": "yes")"), {"objects[0].active", "true or false"});
        add("wrong_field_type", one(R"("components": [{"type": "Probe", "speed": "fast"}])"),
            {"objects[0].components[0].speed", "expected a number"});
        add("wrong_children", one(R"("children": {})"), {"objects[0].children", "a list"});
        add("unknown_component", one(R"("components": [{"type": "Nope"}])"),
            {"objects[0].components[0].type", "unknown component 'Nope'"});
        add("unknown_field", one(R"("components": [{"type": "Probe", "sped": 1}])"),
            {"objects[0].components[0].sped", "component 'Probe' has no field 'sped'"});
        // The object gives itself the id "a" and has a Probe, so the target and the component both
        // resolve and the handler's name is the one thing wrong. The Button is second in the list,
        // hence components[1] in the path.
        add("unknown_handler", one(R"("id": "a", "rect": {}, "components": [{"type": "Probe"},
              {"type": "Button", "press": [{"call": "a", "component": "Probe", "handler": "pong"}]}])"),
            {"objects[0].components[1].press[0]", "component 'Probe' has no handler 'pong'"});
        // Here the handler "num" does exist; the error is about the binding, which leaves out the
        // integer the handler needs.
        add("handler_without_arg", one(R"("id": "a", "rect": {}, "components": [{"type": "Probe"},
              {"type": "Button", "click": [{"call": "a", "component": "Probe", "handler": "num"}]}])"),
            {"objects[0].components[1].click[0]", "takes an integer \"arg\""});
        // The id "plain" resolves, but that object has no components. The error must point at the
        // binding in the second object, not at the object it names.
        add("binding_to_wrong_object", R"({"objects": [{"name": "plain", "id": "plain"},
              {"name": "b", "rect": {}, "components": [{"type": "Button",
               "release": [{"call": "plain", "component": "Probe", "handler": "ping"}]}]}]})",
            {"objects[1].components[0].release[0]", "has no component 'Probe'"});
        add("unresolved_id", one(R"("components": [{"type": "Probe", "target": "ghost"}])"),
            {"objects[0].components[0].target", "unknown id 'ghost'"});
        // The first entry resolves to the object itself, so the path has to carry the index of the
        // bad entry, 1, and not just the name of the list.
        add("unresolved_in_list",
            one(R"("id": "a", "components": [{"type": "Probe", "targets": ["a", "ghost"]}])"),
            {"objects[0].components[0].targets[1]", "unknown id 'ghost'"});
        // The later use of the id is the one reported: objects[0] takes "x" and objects[1] is the
        // duplicate.
        add("duplicate_id", R"({"objects": [{"name": "a", "id": "x"}, {"name": "b", "id": "x"}]})",
            {"objects[1].id", "duplicate id 'x'"});
        add("empty_id", one(R"("id": "")"), {"objects[0].id", "non-empty string id"});
        add("unknown_material",
            one(R"("components": [{"type": "MeshRenderer", "material": "nope"}])"),
            {"objects[0].components[0].material", "unknown material 'nope'"});
        // The text stops in the middle of an object, so there is no JSON path to report and just
        // the message is checked.
        add("not_json", R"({"objects": [{"name": )", {"not valid JSON"});
        // Found by fuzzing a loaded scene: the JSON reader throws a different error for a number
        // beyond a double, which went past the loader and ended the game.
        add("number_beyond_double", one(R"("position": [0.1e30905, 0, 0])"),
            {"not valid JSON", "number overflow"});
        add("unknown_prefab", R"({"objects": [{"prefab": "nothere"}]})",
            {"objects[0].prefab", "nothere"});
        add("override_unknown_id", R"({"objects": [{"prefab": "box", "overrides": {"nope": {}}}]})",
            {"objects[0].overrides.nope", "the prefab has no object with id 'nope'"});
        add("override_unknown_key",
            R"({"objects": [{"prefab": "box", "overrides": {"lid": {"colour": 1}}}]})",
            {"objects[0].overrides.lid.colour", "unknown key"});
        add("override_unknown_component", R"({"objects": [{"prefab": "box", "overrides":
              {"lid": {"components": {"Rigidbody": {"mass": 2}}}}}]})",
            {"objects[0].overrides.lid.components.Rigidbody", "object 'lid' has no component"});
        add("override_unknown_field", R"({"objects": [{"prefab": "box", "overrides":
              {"lid": {"components": {"Probe": {"sped": 2}}}}}]})",
            {"objects[0].overrides.lid.components.Probe.sped", "has no field 'sped'"});
        add("override_wrong_type", R"({"objects": [{"prefab": "box", "overrides":
              {"lid": {"active": 0}}}]})",
            {"objects[0].overrides.lid.active", "true or false"});
        // The scene itself is well formed. The fault is in the prefab it uses, so the error must
        // give the prefab's file and a path that starts at that file's root.
        add("broken_prefab", R"({"objects": [{"prefab": "broken"}]})",
            {"prefabs/broken.json: root.components[0].sped", "has no field 'sped'"});
        // Shapes nobody would write on purpose must fail cleanly too.
        add("object_not_object", R"({"objects": [5]})", {"objects[0]", "JSON object"});
        add("objects_not_list", R"({"objects": {}})", {"\"objects\": a list"});
        add("scene_is_a_list", "[]", {"a scene file is an object"});
        add("component_not_object", one(R"("components": [5])"),
            {"objects[0].components[0]", "needs a \"type\""});
        add("rect_not_object", one(R"("rect": 5)"), {"objects[0].rect", "field values"});
        add("id_not_string", one(R"("components": [{"type": "Probe", "target": 5}])"),
            {"objects[0].components[0].target", "expected an object id"});
        add("list_not_list", one(R"("components": [{"type": "Probe", "targets": "a"}])"),
            {"objects[0].components[0].targets", "expected a list"});
        add("binding_not_object",
            one(R"("rect": {}, "components": [{"type": "Button", "press": [5]}])"),
            {"objects[0].components[0].press[0]", "a binding is an object"});
        add("overrides_not_object", R"({"objects": [{"prefab": "box", "overrides": []}]})",
            {"objects[0].overrides", "expected an object"});
        add("remap_not_object", R"({"objects": [{"prefab": "box", "remap": 5}]})",
            {"objects[0].remap", "expected an object"});
        add("asset_without_id", R"({"materials": [{"color": [1, 1, 1]}], "objects": []})",
            {"materials[0]", "needs a string \"id\""});
        // The prefab holds itself as a child, so expanding it would never end without a limit. The
        // path is counted inside loop.json, where the repeated child is root.children[0].
        add("prefab_loop", R"({"objects": [{"prefab": "loop"}]})",
            {"prefabs/loop.json: root.children[0]", "nest too deep"});
        // Files that crashed the loader: a sound file name too long for the file system threw
        // out of it, and children 20,000 deep overflowed its stack.
        add("clip_name_too_long",
            R"({"clips": [{"id": "c", "file": ")" + std::string(5000, 'a') +
                R"("}], "objects": []})",
            {"clips[0].file", "File name too long"});
        // Builds 20,000 objects, each the child of the one before, around an empty innermost one.
        // The closing loop must run as often as the opening loop, or the text would fail as
        // invalid JSON before the nesting limit is reached.
        std::string deep;
        for (int i = 0; i < 20000; ++i) deep += R"({"name": "n", "children": [)";
        deep += "{}";
        for (int i = 0; i < 20000; ++i) deep += "]}";
        add("children_too_deep", R"({"objects": [)" + deep + "]}",
            {"objects[0].children[0].children[0]", "objects nest deeper than 256"});
        // Names that lead out of the content folder are refused, even where a file is there.
        add("prefab_outside", R"({"objects": [{"prefab": "../scenes/good"}]})",
            {"objects[0].prefab", "'../scenes/good' is outside the prefabs folder"});
        add("prefab_absolute", R"({"objects": [{"prefab": "/etc/passwd"}]})",
            {"objects[0].prefab", "outside the prefabs folder"});
        // The name starts inside the content folder and then leaves it: "scenes" goes one level
        // down, the first ".." comes back to the content folder and the second goes above it.
        // Looking at the start of the name alone would not catch this.
        add("clip_outside",
            R"({"clips": [{"id": "c", "file": "scenes/../../x.wav"}], "objects": []})",
            {"clips[0].file", "'scenes/../../x.wav' is outside the content folder"});
        return v;
    }();
    return cases;
}

// Fills a content folder with the prefabs, one scene for each bad case and a few scenes of its own
// before a test body runs. Tests then load scenes by name through the engine, or read the same
// folder with a fresh Content. Files that a single test needs are written in that test.
class CoreSceneLoader : public EngineTest {
protected:
    CoreSceneLoader() {
        content.write("prefabs/box.json", kBoxPrefab);
        content.write("prefabs/broken.json", kBrokenPrefab);
        content.write("prefabs/loop.json",
                      R"({"root": {"name": "loop", "children": [{"prefab": "loop"}]}})");
        // Each case is a scene of its own, so one malformed file can't hide or add to the errors
        // of another.
        for (auto& c : bad_cases()) scene_file(c.name, c.json);
        scene_file("good", kGood);
        // Four separate faults spread over two objects: an unknown key, an unknown component, an
        // unknown field and a position of the wrong type. A loader that stopped at the first
        // fault, object or component would report fewer.
        scene_file("many", R"({"objects": [
          {"name": "a", "colour": 1, "components": [{"type": "Nope"}, {"type": "Probe", "sped": 1}]},
          {"name": "b", "position": "here"}]})");
        // Listed in the build without a file; and a file the build does not list.
        scene_file("ghostscene", "");
        // The build entry made by the line above stays; just the file goes. That separates "listed
        // but unreadable" from "not listed".
        std::filesystem::remove(content.path() + "/scenes/ghostscene.json");
        // Written directly and not through scene_file, so the file is valid and present but the
        // build does not name it.
        content.write("scenes/offbuild.json", R"({"objects": []})");
    }
    // Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which a
    // function that returns the errors can't do. If the scene loads after all, the test is marked
    // failed and still goes on, so callers check the list before indexing it.
    std::vector<std::string> load_errors(const std::string& name) {
        std::vector<std::string> errors;
        EXPECT_FALSE(engine().load_scene_now(name, &errors)) << name << " loaded";
        return errors;
    }

    // The first object refers to things that come later in the file: "b1/lid", "b2/base" and
    // "late". Ids can therefore be resolved only after the objects they name are known. Two
    // instances of one prefab stand side by side, the first changed in name, pose, material,
    // overrides and children, the second left plain for comparison.
    static constexpr const char* kGood = R"({
      "materials": [{"id": "red", "color": [255, 0, 0]}],
      "objects": [
        {"name": "user", "components": [
          {"type": "Probe", "target": "b1/lid", "targets": ["b2/base", null, "late"]}]},
        {"prefab": "box", "id": "b1", "name": "crate", "position": [1, 0, 0], "rotation": [0, 90, 0],
         "remap": {"boxpaint": "red"},
         "overrides": {"lid": {"active": false, "components": {"Probe": {"speed": 5}}}},
         "children": [{"name": "extra"}]},
        {"prefab": "box", "id": "b2"},
        {"name": "late", "id": "late"}]})";
};

TEST_F(CoreSceneLoader, EachMalformedFileGivesAnErrorNamingFilePathAndProblem) {
    for (auto& c : bad_cases()) {
        SCOPED_TRACE(c.name);
        const auto errors = load_errors(c.name);
        ASSERT_FALSE(errors.empty());
        const std::string file = "scenes/" + c.name + ".json";
        bool found = false;
        for (auto& e : errors) {
            // The scene's file name must be in the same error line as the other words, except for
            // cases whose fault is in a prefab. For those, want[0] already holds the prefab's file
            // name.
            bool all =
                std::string(c.want[0]).starts_with("prefabs/") || e.find(file) != std::string::npos;
            for (auto* w : c.want) all = all && e.find(w) != std::string::npos;
            // One line must hold all the words. Words scattered over several errors don't count,
            // since a path in one line and the problem in another would not help the reader. Extra
            // errors are allowed.
            found = found || all;
        }
        EXPECT_TRUE(found) << "got:\n" << testing::PrintToString(errors);
        // Whatever did load still runs.
        frames(3);
    }
}

TEST_F(CoreSceneLoader, ASceneOutsideTheBuildOrWithoutAFileIsAnError) {
    const struct {
        const char* scene;
        const char* want;
    } cases[] = {{"offbuild", "build.json: scene 'offbuild' is not in the build"},
                 {"ghostscene", "scenes/ghostscene.json: cannot be read"}};
    for (auto& c : cases) {
        const auto errors = load_errors(c.scene);
        // Exactly one error: a scene that can't be opened must not set off others. ASSERT stops
        // the test here, because the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.scene;
        EXPECT_NE(errors[0].find(c.want), std::string::npos) << errors[0];
        frames(2);
    }
    // A load asked for by the game fails the same way, at the end of its frame.
    load_scene("good");
    // This call has no error list to fill, so the failure shows through load_failed(). It is read
    // after one frame has run, since the load waits for the end of the frame.
    platform::load_scene("offbuild");
    frames(1);
    EXPECT_TRUE(engine().load_failed());
    frames(2);
}

TEST_F(CoreSceneLoader, ObjectsMayNestUpToTheCap) {
    std::string deep;
    // 255 around the bottom one: 256 levels.
    for (int i = 0; i < 255; ++i) deep += R"({"name": "n", "children": [)";
    // The bottom object has a name of its own, so finding it proves the deepest level was really
    // made and not dropped. With the children_too_deep case this holds the limit from both sides.
    deep += R"({"name": "bottom"})";
    for (int i = 0; i < 255; ++i) deep += "]}";
    load(R"({"objects": [)" + deep + "]}");
    EXPECT_TRUE(find("bottom"));
}

TEST_F(CoreSceneLoader, ABuildEntryOutsideTheContentFolderIsRefused) {
    content.write("build.json", R"({"scenes": ["good", "../../x", "/tmp/x"]})");
    // A separate Content reads the folder again, so the build.json just written is what gets
    // tested, whatever the fixture's own content object has read before.
    Content fresh(content.path(), {});
    std::vector<std::string> errors;
    fresh.read_build(errors);
    ASSERT_EQ(errors.size(), 2u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("scenes[1]: '../../x' is outside the content folder"),
              std::string::npos);
    EXPECT_NE(errors[1].find("scenes[2]"), std::string::npos);
    // A refused entry is left out while the sound one is kept, so one bad line does not cost the
    // whole build list.
    EXPECT_EQ(fresh.scenes(), std::vector<std::string>{"good"});
    Scene scene("x");
    errors.clear();
    // Asking for the refused name directly must fail too, and as a scene outside the build. The
    // list is cleared first so that errors.at(0) comes from this call and not from read_build.
    EXPECT_FALSE(load_scene_file("../../x", scene, registry, fresh, errors));
    EXPECT_NE(errors.at(0).find("not in the build"), std::string::npos);
}

TEST_F(CoreSceneLoader, EveryErrorOfAFileIsListed) {
    const auto errors = load_errors("many");
    // The exact count catches both a fault that is missed and one that is reported twice; the loop
    // below then checks that each of the four paths is there.
    EXPECT_EQ(errors.size(), 4u) << testing::PrintToString(errors);
    for (auto* path : {"objects[0].colour", "objects[0].components[0].type",
                       "objects[0].components[1].sped", "objects[1].position"}) {
        bool found = false;
        for (auto& e : errors) found = found || e.find(path) != std::string::npos;
        EXPECT_TRUE(found) << path;
    }
}

TEST_F(CoreSceneLoader, CheckContentCoversEveryBuiltSceneAndEveryPrefab) {
    Content fresh(content.path(), {});
    const auto errors = check_content(registry, fresh);
    std::set<std::string> files;
    // Cuts each error down to its file name; the 5 is the length of ".json". For "a/b.json: x" the
    // match is at 3, so the first 8 characters, "a/b.json", are kept. The set then merges the many
    // errors of one file.
    for (auto& e : errors) files.insert(e.substr(0, e.find(".json") + 5));
    for (auto& c : bad_cases()) {
        // These cases are skipped because their error names the prefab's file, so the scene's file
        // need not appear in the set.
        const bool prefab_error = std::string(c.want[0]).starts_with("prefabs/");
        if (prefab_error) continue;
        EXPECT_TRUE(files.count(content.path() + "/scenes/" + c.name + ".json")) << c.name;
    }
    // The broken prefab is reported on its own, used or not; the good one is not.
    EXPECT_TRUE(files.count(content.path() + "/prefabs/broken.json"));
    // Several bad scenes use the box prefab with faulty overrides. Those errors belong to the
    // scene that holds the override, so the prefab's own file must stay out of the set.
    EXPECT_FALSE(files.count(content.path() + "/prefabs/box.json"));
    EXPECT_FALSE(files.count(content.path() + "/scenes/good.json"));
}

TEST_F(CoreSceneLoader, PrefabInstancesKeepTheirOwnIdsOverridesAndChildOrder) {
    load_scene("good");
    Probe& user = comp("user");
    ObjectRef crate = find("crate");
    ASSERT_TRUE(crate);
    ObjectRef lid1 = crate.child(0);

    // Ids inside an instance are reached from the scene as "instance/inner id".
    EXPECT_EQ(user.target, lid1);
    EXPECT_EQ(user.target.parent(), crate);
    // And from inside the instance by the inner id alone: each copy sees its own lid.
    EXPECT_EQ(comp("crate").target, lid1);
    // targets[0] is "b2/base", so its parent is the root of the second instance. That instance has
    // no name in the scene and keeps the prefab's, "box".
    ObjectRef box2 = user.targets[0].parent();
    EXPECT_EQ(box2.name(), "box");
    // Both copies were made from the same "target": "lid", yet each must point into itself. If
    // inner ids were shared across the scene, one of the two would get the other's lid.
    EXPECT_EQ(box2.get<Probe>()->target, box2.child(0));

    // Overrides change this instance only.
    EXPECT_FALSE(lid1.active_self());
    EXPECT_EQ(lid1.get<Probe>()->speed, 5);
    EXPECT_TRUE(box2.child(0).active_self());
    EXPECT_EQ(box2.child(0).get<Probe>()->speed, 1);

    // Material remaps too.
    EXPECT_EQ(lid1.get<MeshRenderer>()->material.name(), "red");
    EXPECT_EQ(box2.child(0).get<MeshRenderer>()->material.name(), "boxpaint");

    // Extra children come after the prefab's own, so indices into it keep.
    ASSERT_EQ(crate.child_count(), 3);
    EXPECT_EQ(crate.child(1).name(), "base");
    EXPECT_EQ(crate.child(2).name(), "extra");

    // The instance's pose, and a list with an empty slot and a reference to a later object.
    EXPECT_EQ(crate.position(), Vec3(1, 0, 0));
    // A quaternion and its negative describe the same rotation, and their dot product is then -1.
    // Taking the absolute value accepts either sign, with a small tolerance for rounding.
    EXPECT_NEAR(std::abs(glm::dot(crate.rotation(), euler(0, 90, 0))), 1.0f, 1e-6f);
    // The null entry keeps its place, so "late" stays at index 2 and is not moved up to 1.
    ASSERT_EQ(user.targets.size(), 3);
    EXPECT_FALSE(user.targets[1]);
    EXPECT_EQ(user.targets[2].name(), "late");
}

// An override reads a field the prefab already set. The prefab's own id fixups must not
// survive it: they would write into the list storage the override replaced, or put back a
// reference the override cleared.
TEST_F(CoreSceneLoader, AnOverrideReplacesTheListsAndReferencesOfThePrefab) {
    // Each kind of reference is set once to "knob" here: a single target, a list of targets and
    // the target of a binding. Whatever still points to the knob after the override was left over
    // from the prefab.
    content.write("prefabs/panel.json", R"({"root": {"name": "panel", "id": "panel", "rect": {},
      "components": [
        {"type": "Probe", "target": "knob", "targets": ["knob"]},
        {"type": "Image"},
        {"type": "Button", "click": [{"hide": "knob"}]}],
      "children": [{"name": "knob", "id": "knob"}]}})");
    // The key "." addresses the prefab's root object. The new lists hold 6 and 5 entries against
    // the prefab's 1, so the override can't simply reuse the old single slot, and a late write
    // through an old address would not go unnoticed in a sanitizer build.
    load(R"({"objects": [{"name": "other", "id": "other"},
      {"prefab": "panel", "id": "p", "overrides": {".": {"components": {
        "Probe": {"target": null, "targets": ["other", null, "other", "other", "other", "other"]},
        "Button": {"click": [{"show": "other"}, {"hide": "other"}, {"show": "other"},
                             {"hide": "other"}, {"show": "other"}]}}}}}]})");
    Probe& p = comp("panel");
    EXPECT_FALSE(p.target);
    ASSERT_EQ(p.targets.size(), 6);
    EXPECT_EQ(p.targets[0].name(), "other");
    EXPECT_FALSE(p.targets[1]);
    EXPECT_EQ(p.targets[5].name(), "other");
    const Bindings& click = comp<Button>("panel").click;
    ASSERT_EQ(click.size(), 5u);
    // Show and hide entries alternate, but all of them aim at "other". A fixup left from the
    // prefab would show up as "knob" in the first entry.
    for (auto& b : click) EXPECT_EQ(b.target.name(), "other");
}

}  // namespace
}  // namespace platform_test

namespace platform_test {
namespace {

// A picture kept as a PNG file: its size is known once the scene is read, its pixels (top row
// first) once something asks for them; a file that is missing, not a PNG or outside the content
// folder is an error of the file that names it.
TEST_F(CoreSceneLoader, APictureFromAFileIsReadAsItIsDrawnAndABadOneIsAnError) {
    // Three by two pixels of four bytes each, 24 in all. The sides differ so that swapped width
    // and height show up, no two pixels are alike so that a wrong order does, and alphas of 128
    // and 4 reveal colours that were multiplied by alpha.
    const std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0,   0,   255, 128,
                                     9,   9, 9, 255, 1, 2,   3, 4,   200, 100, 50,  255};
    const std::vector<uint8_t> png = app::render::encode_png(3, 2, px);
    // The string is built from a range because PNG data contains zero bytes, and a string made
    // from a plain char pointer would end at the first one.
    content.write("pictures/tile.png", std::string(png.begin(), png.end()));
    content.write("pictures/not.png", "not a picture");
    // The Image always asks for "pic", so each texture entry passed in has to use that id;
    // otherwise the error would be about the reference and not the file.
    auto with = [](const std::string& texture) {
        return R"({"textures": [)" + texture + R"(], "objects": [{"name": "tile", "components": [
            {"type": "Image", "texture": "pic"}]}]})";
    };
    scene_file("picture", with(R"({"id": "pic", "file": "pictures/tile.png"})"));
    // The last entry names a picture that is there and valid. Its fault is the extra "size", which
    // belongs to a generated pattern and can't be combined with a file.
    const std::vector<std::pair<std::string, const char*>> bad = {
        {R"({"id": "pic", "file": "pictures/none.png"})", "no such picture"},
        {R"({"id": "pic", "file": "pictures/not.png"})", "is not a PNG picture"},
        {R"({"id": "pic", "file": "../outside.png"})", "outside the content folder"},
        {R"({"id": "pic", "file": "pictures/tile.png", "size": 4})", "takes no pattern"},
    };
    for (size_t i = 0; i < bad.size(); ++i)
        scene_file("badpicture" + std::to_string(i), with(bad[i].first));

    load_scene("picture");
    const Texture* t = comp<Image>("tile").texture.ptr();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    // The size is checked before this call, which is the first to ask for the pixels.
    EXPECT_EQ(t->pixels(), px);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].second);
        const auto errors = load_errors("badpicture" + std::to_string(i));
        ASSERT_FALSE(errors.empty());
        // The picture's fault must come first in the list. Further errors may follow it, so the
        // count is not checked.
        EXPECT_NE(errors[0].find(bad[i].second), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("textures[0].file"), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace platform_test
