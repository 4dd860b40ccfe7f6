/*
 * Walks the object tree depth first, writing each object's line, then its components, then its
 * children two spaces deeper.
 */
#include "app/describe.h"

#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace app {

namespace {
void node(const platform::GameObject& o, int depth, std::ostream& out) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    out << pad << o.name();
    if (!o.tag().empty()) out << " [" << o.tag() << "]";
    out << (o.active_self() ? "" : " (hidden)") << "\n";
    for (auto& c : o.components()) {
        const platform::ComponentType* t = c->type();
        out << pad << "  + " << (t ? t->name : "?") << (c->enabled() ? "" : " (disabled)");
        if (t) {
            // The brace opens with the first value shown, so a component with nothing to show
            // prints no braces.
            bool first = true;
            for (auto& f : t->fields) {
                const std::string v = f.show(*c);
                // This tests the shown text, so a string field that really holds "none" is left
                // out as well.
                if (v.empty() || v == "none" || v == "[]") continue;
                out << (first ? " { " : ", ") << f.name << ": " << v;
                first = false;
            }
            if (!first) out << " }";
        }
        out << "\n";
    }
    for (auto& ch : o.children()) node(*ch, depth + 1, out);
}
}  // namespace

void describe_scene(platform::Scene& s, std::ostream& out) {
    out << "scene " << s.name() << "\n";
    for (auto& r : s.roots()) node(*r, 1, out);
}

}  // namespace app
