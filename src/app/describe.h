#pragma once
#include <ostream>

namespace platform {
class Scene;
}

namespace app {
// Prints the scene as an indented tree: name, tag, shown or hidden, components with their
// fields, and each button's bindings.
void describe_scene(platform::Scene& s, std::ostream& out);
}  // namespace app
