// Game code never tests for null: a missing reference, child, component or list element must
// make every step on it do nothing, and an operation given such a handle as its argument must
// leave its target as it was.
#include <gtest/gtest.h>

#include "../engine_fixture.h"
#include "platform/audio/audio.h"
#include "platform/core/animation.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace platform_test {
namespace {

using namespace platform;

// Holds asset lists the way game components do (paint textures per scheme).
class Palette : public Behaviour {
public:
    // Ties the field names used in the scene text to the members; the type has to be registered
    // before the scene is loaded.
    static void describe(ComponentTypeBuilder<Palette>& t) {
        t.field("paint", &Palette::paint).field("textures", &Palette::textures);
    }
    MaterialRef paint;
    RefList<TextureRef> textures;
};

// The nulls in the two lists are deliberate: they keep their place as empty elements. Gravity is
// off for b so that its position stays put over the frames the tests run.
constexpr const char* kScene = R"({
  "textures": [{"id": "stripes", "pattern": "stripes", "colors": [[255, 0, 0], [0, 0, 255]]},
               {"id": "checks", "pattern": "checker"}],
  "materials": [{"id": "paint", "color": [10, 20, 30], "texture": "stripes"}],
  "objects": [
    {"name": "holder", "components": [
      {"type": "Probe", "targets": ["a", null, "b"]},
      {"type": "Palette", "paint": "paint", "textures": ["checks", null]}]},
    {"name": "a", "id": "a", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "children": [{"name": "a0"}, {"name": "a1"}]},
    {"name": "b", "id": "b", "position": [-4, 0, 7], "components": [
      {"type": "MeshRenderer", "material": "paint"},
      {"type": "AudioSource"}, {"type": "Rigidbody", "use_gravity": false}, {"type": "BoxCollider"},
      {"type": "Text", "text": "kept"}, {"type": "Slider", "value": 0.5}]}
  ]})";

class CoreHandles : public EngineTest {
protected:
    CoreHandles() {
        // Must come before load(), which looks up "Palette" by name.
        registry.add<Palette>("Palette");
        load(kScene);
    }
};

// What each read gives on an empty handle. Note that tag() is "" and yet compare_tag("") is false:
// no object matches no tag.
void expect_neutral(const ObjectRef& h) {
    EXPECT_FALSE(h);
    EXPECT_EQ(h.ptr(), nullptr);
    EXPECT_EQ(h.name(), "");
    EXPECT_EQ(h.tag(), "");
    EXPECT_FALSE(h.compare_tag(""));
    EXPECT_FALSE(h.active_self());
    EXPECT_FALSE(h.active_in_hierarchy());
    EXPECT_FALSE(h.is_being_destroyed());
    EXPECT_FALSE(h.child(0));
    EXPECT_EQ(h.child_count(), 0);
    EXPECT_FALSE(h.parent());
    EXPECT_EQ(h.position(), Vec3(0, 0, 0));
    EXPECT_EQ(h.euler_angles(), Vec3(0, 0, 0));
    // The quaternion takes w first, so this is the identity, not a zero rotation.
    EXPECT_EQ(h.rotation(), Quat(1, 0, 0, 0));
    EXPECT_FALSE(h.get<Probe>());
    EXPECT_FALSE(h.get<Rigidbody>());
}

TEST_F(CoreHandles, EmptyAndDestroyedObjectHandlesMakeEveryStepANoOp) {
    ObjectRef a = find("a");
    // Taken while the parent is alive; the child is destroyed along with it.
    ObjectRef a0 = a.child(0);
    a.destroy();
    // Lets the destruction go through before the handles are tried.
    frames(1);

    const struct {
        const char* how;
        ObjectRef h;
    } cases[] = {{"never set", ObjectRef{}}, {"destroyed", a}, {"child of destroyed", a0}};
    // b is the bystander: it is used as source and as target below and must end where it began.
    const Vec3 b_pos = find("b").position();
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        const ObjectRef& h = c.h;
        h.show();
        h.hide();
        h.set_active(true);
        h.set_position({5, 5, 5});
        h.set_rotation(euler(10, 20, 30));
        h.set_local_position({1, 1, 1});
        h.rotate_local({0, 45, 0});
        h.translate_local({0, 0, 3});
        h.copy_world_pose_from(find("b"));
        // The reverse of the line before: a real target with an empty source has to keep its pose.
        find("b").copy_world_pose_from(h);
        h.get<Rigidbody>()->set_kinematic(true);
        h.get<BoxCollider>()->set_enabled(false);
        h.get<Probe>()->start_sequence("anything");
        h.destroy();
        // Checked after all the writes, so none of them may have stuck to the handle.
        expect_neutral(h);
    }
    frames(1);
    EXPECT_EQ(find("b").position(), b_pos);
    EXPECT_TRUE(find("holder").active_in_hierarchy());
}

TEST_F(CoreHandles, EmptyComponentHandlesAreSafeToCall) {
    ObjectRef b = find("b");
    // Taken while the component exists, so this handle goes from full to empty, unlike one that
    // was never set.
    Ref<AudioSource> gone = b.get<AudioSource>();
    b.destroy();
    frames(1);
    ASSERT_FALSE(gone);
    EXPECT_FALSE(gone.object());

    // A component the object does not carry reads empty too.
    EXPECT_FALSE(find("a").get<MeshRenderer>());
    EXPECT_FALSE(find("a").get<MeshRenderer>().object());

    // The same calls through a handle that was never set and through one whose component was
    // destroyed.
    for (Ref<AudioSource> src : {Ref<AudioSource>{}, gone}) {
        src->play();
        src->play_one_shot(AudioClipRef{});
        src->set_volume(0.3f);
    }
    Ref<Rigidbody> {
        } -> set_kinematic(true);
    Ref<Rigidbody> {
        } -> set_velocity({1, 0, 0});
    Ref<BoxCollider> {
        } -> set_enabled(false);
    Ref<Animation> {
        } -> set_enabled(true);
    Ref<MeshRenderer> {
        } -> set_material(comp<Palette>("holder").paint);
    Ref<Text> {
        } -> set_text("nobody reads this");
    Ref<Slider> {
        } -> set_value(3);
    Ref<Probe> {
        } -> start_sequence("anything");
    Ref<Probe> {
        } -> invoke_repeating("ping", 0, 0.1f);
    // The ping was asked for with no delay, so it would show up within these frames if it had been
    // queued anywhere.
    frames(3);

    EXPECT_TRUE(engine().audio().plays().empty());
    EXPECT_TRUE(journal_of("?.").empty());
    // The one real Probe in the scene must not pick up calls made through an empty handle.
    EXPECT_EQ(journal_of("holder.ping"), std::vector<std::string>{});
}

TEST_F(CoreHandles, AWriteThroughAnEmptyHandleIsNeverReadBack) {
    Ref<Rigidbody> one, other;
    one->is_kinematic = true;
    one->mass = 9;
    EXPECT_FALSE(one->is_kinematic) << "read back through the same handle";
    EXPECT_FALSE(other->is_kinematic) << "read back through another";
    // Compared with a newly made Rigidbody, so the check follows the default mass if that changes.
    EXPECT_EQ(other->mass, Rigidbody{}.mass);
    Ref<Probe> probe;
    probe->speed = 4;
    probe->targets.push_back(find("a"));
    frames(1);  // the frame's stand-ins are swept
    EXPECT_EQ(probe->speed, 0);
    EXPECT_EQ(
        Ref<Probe> {} -> targets.size(), 0);
    // a carries no Rigidbody, so this is one more empty handle, reached through a real object.
    EXPECT_FALSE(find("a").get<Rigidbody>()->is_kinematic);
}

TEST_F(CoreHandles, ChildAndListIndicesOutOfRangeAreEmpty) {
    ObjectRef a = find("a");
    ASSERT_EQ(a.child_count(), 2);
    EXPECT_EQ(a.child(0).name(), "a0");
    EXPECT_EQ(a.child(1).name(), "a1");
    // -1 lies below the range and 2 is the first index past the two children.
    for (int i : {-1, 2, 3, 1000}) EXPECT_FALSE(a.child(i)) << "child " << i;

    const RefList<ObjectRef>& targets = comp("holder").targets;
    // The null counts towards the size, so b keeps index 2 as written in the scene.
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0].name(), "a");
    EXPECT_EQ(targets[2].name(), "b");
    // Index 1 is in range but null, while 3 is the first past the end; both read the same.
    for (int i : {-1, 1, 3, 1000}) EXPECT_FALSE(targets[i]) << "targets[" << i << "]";

    const RefList<TextureRef>& textures = comp<Palette>("holder").textures;
    EXPECT_TRUE(textures[0]);
    for (int i : {-1, 1, 2}) EXPECT_FALSE(textures[i]) << "textures[" << i << "]";
}

TEST_F(CoreHandles, AnEmptyArgumentLeavesTheTargetAsItWas) {
    ObjectRef a = find("a"), b = find("b");
    const RefList<ObjectRef>& targets = comp("holder").targets;
    const Vec3 b_pos = b.position();
    const Quat b_rot = b.rotation();

    // Three ways to get an empty handle: never set, a null element, and an index past the end of
    // the list. The texture calls below repeat them.
    b.copy_world_pose_from(ObjectRef{});
    b.copy_world_pose_from(targets[1]);
    b.copy_world_pose_from(targets[7]);
    EXPECT_EQ(b.position(), b_pos);
    EXPECT_EQ(b.rotation(), b_rot);

    Palette& pal = comp<Palette>("holder");
    // Kept as a handle to compare with later, after checking that the scene really gave the paint
    // this texture.
    const TextureRef stripes = pal.paint.main_texture();
    ASSERT_EQ(stripes.name(), "stripes");
    pal.paint.set_main_texture(TextureRef{});
    pal.paint.set_main_texture(pal.textures[1]);
    pal.paint.set_main_texture(pal.textures[9]);
    EXPECT_EQ(pal.paint.main_texture(), stripes);

    MeshRenderer& mr = comp<MeshRenderer>("b");
    mr.set_material(MaterialRef{});
    // b's renderer was loaded with the same material that the palette names, so this is what it
    // must still hold.
    EXPECT_EQ(mr.material, pal.paint);

    // And with a real argument each of them does its work.
    b.copy_world_pose_from(a);
    EXPECT_EQ(b.position(), a.position());
    // For unit quaternions the dot product is 1 when they are equal; this allows for rounding
    // where an exact comparison would not.
    EXPECT_NEAR(glm::dot(b.rotation(), a.rotation()), 1.0f, 1e-6f);
    pal.paint.set_main_texture(pal.textures[0]);
    EXPECT_EQ(pal.paint.main_texture().name(), "checks");
    // The material is shared: the renderer sees the new texture without being told.
    EXPECT_EQ(mr.material.main_texture().name(), "checks");
}

// Pixels are made on first read, and the made pixels are the pattern's colours.
TEST_F(CoreHandles, ProceduralTexturesAreMadeWhenFirstRead) {
    const Texture& t = *comp<Palette>("holder").paint.main_texture().ptr();
    ASSERT_EQ(t.width, 64);
    const std::vector<uint8_t>& px = t.pixels();
    // Four bytes a pixel, 16384 in all. The scene gives no size, so 64 is the default.
    ASSERT_EQ(px.size(), 64u * 64u * 4u);
    size_t red = 0, blue = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        // Each comparison adds 1 or 0, so the two sums count the pixels that are exactly one
        // colour, alpha included.
        red += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 0 && px[i + 3] == 255;
        blue += px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 255 && px[i + 3] == 255;
    }
    // The counts must add up to all 4096 pixels, which rules out any blended colour. Each colour
    // then has to cover more than 1024, so neither is a mere trace.
    EXPECT_EQ(red + blue, 64u * 64u);
    EXPECT_GT(red, 64u * 64u / 4);
    EXPECT_GT(blue, 64u * 64u / 4);
    // A second read returns the same buffer, so the reference taken above still points at the
    // pixels.
    EXPECT_EQ(&t.pixels(), &px);  // made once
}

TEST_F(CoreHandles, TagsAndNamesCompareExactly) {
    ObjectRef a = find("a");
    // The near misses differ by case, by a trailing space or by being only the first part of the
    // tag.
    const struct {
        const char* tag;
        bool match;
    } cases[] = {
        {"Player", true}, {"player", false}, {"Player ", false}, {"", false}, {"Play", false}};
    for (auto& c : cases) EXPECT_EQ(a.compare_tag(c.tag), c.match) << "'" << c.tag << "'";
    EXPECT_FALSE(scene().find("A"));
    EXPECT_TRUE(scene().find("a"));
}

}  // namespace
}  // namespace platform_test
