#include "props/crane.h"

#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

bool crane::outerarmup = false;
bool crane::outerarmdown = false;
bool crane::middlearmout = false;
bool crane::middlearmin = false;
bool crane::innerarmout = false;
bool crane::innerarmin = false;

void crane::describe(ComponentTypeBuilder<crane>& t) {
    t.field("movingspeed", &crane::movingspeed)
        .field("outerarm", &crane::outerarm)
        .field("middlearm", &crane::middlearm)
        .field("innerarm", &crane::innerarm);
    t.static_field("outerarmup", &crane::outerarmup)
        .static_field("outerarmdown", &crane::outerarmdown)
        .static_field("middlearmout", &crane::middlearmout)
        .static_field("middlearmin", &crane::middlearmin)
        .static_field("innerarmout", &crane::innerarmout)
        .static_field("innerarmin", &crane::innerarmin);
    t.handler("outerarmuptrue", &crane::outerarmuptrue)
        .handler("outerarmupfalse", &crane::outerarmupfalse)
        .handler("outerarmdowntrue", &crane::outerarmdowntrue)
        .handler("outerarmdownfalse", &crane::outerarmdownfalse)
        .handler("middlearmouttrue", &crane::middlearmouttrue)
        .handler("middlearmoutfalse", &crane::middlearmoutfalse)
        .handler("middlearmintrue", &crane::middlearmintrue)
        .handler("middlearminfalse", &crane::middlearminfalse)
        .handler("innerarmouttrue", &crane::innerarmouttrue)
        .handler("innerarmoutfalse", &crane::innerarmoutfalse)
        .handler("innerarmintrue", &crane::innerarmintrue)
        .handler("innerarminfalse", &crane::innerarminfalse);
}

void crane::outerarmuptrue() { outerarmup = true; }
void crane::outerarmupfalse() { outerarmup = false; }
void crane::outerarmdowntrue() { outerarmdown = true; }
void crane::outerarmdownfalse() { outerarmdown = false; }
void crane::middlearmouttrue() { middlearmout = true; }
void crane::middlearmoutfalse() { middlearmout = false; }
void crane::middlearmintrue() { middlearmin = true; }
void crane::middlearminfalse() { middlearmin = false; }
void crane::innerarmouttrue() { innerarmout = true; }
void crane::innerarmoutfalse() { innerarmout = false; }
void crane::innerarmintrue() { innerarmin = true; }
void crane::innerarminfalse() { innerarmin = false; }

void crane::start() {
    // A crane button still held when the last scene was left has no release coming: without
    // this the crane would start moving on its own in the next scene that has one.
    outerarmup = false;
    outerarmdown = false;
    middlearmout = false;
    middlearmin = false;
    innerarmout = false;
    innerarmin = false;
}

void crane::update() {
    // The inner arm's reach, every frame, as the shortest text that reads back as the same
    // single-precision number.
    char line[32];
    debug_log().log(shortest_text(innerarm.position().z, line));

    // Limits first, each on a fresh reading, so a part overshoots by at most one frame's step.
    if (static_cast<double>(outerarm.rotation().x) <= kOuterArmUp) outerarmup = false;
    if (static_cast<double>(outerarm.rotation().x) >= kOuterArmDown) outerarmdown = false;
    if (static_cast<double>(middlearm.position().z) >= kMiddleArmOut) middlearmout = false;
    if (static_cast<double>(middlearm.position().z) <= kMiddleArmIn) middlearmin = false;
    if (static_cast<double>(innerarm.position().z) >= kInnerArmOut) innerarmout = false;
    if (static_cast<double>(innerarm.position().z) <= kInnerArmIn) innerarmin = false;

    const float s = movingspeed;
    const float d = time().delta_time();
    // Each amount is (unit axis component * speed) * delta; up turns the negative way.
    if (outerarmup) outerarm.rotate_local({(-1.0f * s) * d, 0, 0});
    if (outerarmdown) outerarm.rotate_local({(1.0f * s) * d, 0, 0});
    if (middlearmout) middlearm.translate_local({0, 0, (1.0f * s) * d});
    if (middlearmin) middlearm.translate_local({0, 0, (-1.0f * s) * d});
    if (innerarmout) innerarm.translate_local({0, 0, (1.0f * s) * d});
    if (innerarmin) innerarm.translate_local({0, 0, (-1.0f * s) * d});
}

}  // namespace game
