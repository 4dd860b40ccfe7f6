#include "modes/loader/wheelloader.h"

#include "modes/loader/gamemanagerLoader.h"
#include "modes/loader/playerscriptLoader.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"

namespace game {

using namespace platform;

bool wheelloader::armsdown = false;
bool wheelloader::armsup = false;
bool wheelloader::bucketdown = false;
bool wheelloader::bucketup = false;

void wheelloader::describe(ComponentTypeBuilder<wheelloader>& t) {
    t.field("armsmovespeed", &wheelloader::armsmovespeed)
        .field("bucketmovespeed", &wheelloader::bucketmovespeed)
        .field("arms", &wheelloader::arms)
        .field("bucket", &wheelloader::bucket);
    t.handler("armsuptrue", &wheelloader::armsuptrue)
        .handler("armsupfalse", &wheelloader::armsupfalse)
        .handler("armsdowntrue", &wheelloader::armsdowntrue)
        .handler("armsdownfalse", &wheelloader::armsdownfalse)
        .handler("bucketuptrue", &wheelloader::bucketuptrue)
        .handler("bucketupfalse", &wheelloader::bucketupfalse)
        .handler("bucketdowntrue", &wheelloader::bucketdowntrue)
        .handler("bucketdownfalse", &wheelloader::bucketdownfalse);
    t.sequence("stonecall", &wheelloader::stonecall);
    t.static_field("armsdown", &wheelloader::armsdown)
        .static_field("armsup", &wheelloader::armsup)
        .static_field("bucketdown", &wheelloader::bucketdown)
        .static_field("bucketup", &wheelloader::bucketup);
}

void wheelloader::start() {
    // A button held while the last loader scene was left must not move a tool here.
    armsdown = false;
    armsup = false;
    bucketdown = false;
    bucketup = false;
}

void wheelloader::on_disable() {
    // Hiding the loader stops its sequences, so a cycle cut short must not block the next.
    cycle_running_ = false;
}

double wheelloader::arms_limit_x() const {
    // The arms' rotation relative to the loader body: the same as the world rotation for a
    // loader standing level and unturned, and unchanged when the loader turns or tilts, so the
    // limits keep the arms between the same angles wherever the loader is. (The scenes turn
    // our loader half round to face +z; read in world space, that turn alone would leave the
    // x component at zero and the arms without limits.)
    const Quat body = object().rotation();
    const Quat rel = glm::conjugate(body) * arms.rotation();
    return static_cast<double>(rel.x);
}

void wheelloader::update() {
    if (arms_limit_x() <= kArmsLowLimit) armsdown = false;
    if (arms_limit_x() >= kArmsHighLimit) armsup = false;
    if (playerscriptLoader::throughstones) {
        bucketdown = true;
        if (!cycle_running_) {
            cycle_running_ = true;
            start_sequence("stonecall");
        }
    }
    const float d = platform::time().delta_time();
    const Vec3 x_axis{1, 0, 0};
    if (armsup) arms.rotate_local((x_axis * armsmovespeed) * d);
    if (armsdown) arms.rotate_local((-x_axis * armsmovespeed) * d);
    if (bucketup) bucket.rotate_local((x_axis * bucketmovespeed) * d);
    if (bucketdown) bucket.rotate_local((-x_axis * bucketmovespeed) * d);
}

void wheelloader::armsuptrue() { armsup = true; }
void wheelloader::armsupfalse() { armsup = false; }
void wheelloader::armsdowntrue() { armsdown = true; }
void wheelloader::armsdownfalse() { armsdown = false; }
void wheelloader::bucketuptrue() { bucketup = true; }
void wheelloader::bucketupfalse() { bucketup = false; }
void wheelloader::bucketdowntrue() { bucketdown = true; }
void wheelloader::bucketdownfalse() { bucketdown = false; }

Sequence wheelloader::stonecall() {
    co_await wait(8);
    playerscriptLoader::throughstones = false;
    bucketdown = false;
    co_await wait(1);
    bucketup = true;
    co_await wait(8);
    bucketup = false;
    const Ref<gamemanagerLoader>& gm = gamemanagerLoader::getvar;
    gm->loaderbtns.show();
    gm->gamplaybtns.show();
    gm->fillbar1.hide();
    gm->levels[handoff::levelnoL].child(1).show();
    cycle_running_ = false;
}

}  // namespace game
