#pragma once
// A hydraulic cylinder between two parts that turn against each other: the barrel is pinned on
// one part (its object is a child of that part), the rod on the other. After the frame's moves
// the barrel is turned about its pin so that its own z axis points at the rod's pin, and the
// rod is turned about its pin to lie on the same line, pointing the same way. Built so (the
// barrel reaching forward from its pin, the rod reaching back from its own), the rod slides out
// of the barrel as the pins part and back in as they close. Each is turned from where it stood
// by the least turn that lines it up, so the pair keeps its roll.
#include "platform/core/behaviour.h"
#include "platform/core/handles.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

class Piston : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Piston>& t);
    ObjectRef barrel;
    ObjectRef rod;

    void on_enable() override { align(); }
    void late_update() override { align(); }
    // Lines the pair up between their pins now.
    void align();
};

}  // namespace platform
