#include "platform/runtime/ghost.h"

#include <cmath>
#include <cstdio>
#include <glm/gtc/epsilon.hpp>
#include <sstream>

#include "platform/core/numbers.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {

void subtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (auto& c : o->children()) subtree(c.get(), out);
}

GhostPose local_pose(const GameObject& o) {
    return {o.transform().local_position, o.transform().local_rotation, o.active_self()};
}

bool same(const GhostPose& a, const GhostPose& b) {
    return a.shown == b.shown && glm::all(glm::epsilonEqual(a.position, b.position, 1e-5f)) &&
           std::abs(glm::dot(a.rotation, b.rotation)) > 1 - 1e-7f;
}

// Positions to a tenth of a millimetre at a few hundred metres, rotations to well under a
// tenth of a degree.
void put_pose(std::string& out, const GhostPose& p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, " %.7g %.7g %.7g %.6g %.6g %.6g %.6g",
                  static_cast<double>(p.position.x), static_cast<double>(p.position.y),
                  static_cast<double>(p.position.z), static_cast<double>(p.rotation.w),
                  static_cast<double>(p.rotation.x), static_cast<double>(p.rotation.y),
                  static_cast<double>(p.rotation.z));
    out += buf;
}

bool read_pose(const std::vector<std::string>& w, size_t at, GhostPose& p) {
    float v[7];
    for (int i = 0; i < 7; ++i)
        if (!parse_float(w[at + static_cast<size_t>(i)], v[i])) return false;
    p.position = {v[0], v[1], v[2]};
    const Quat q{v[3], v[4], v[5], v[6]};
    const float len = glm::length(q);
    if (!(len > 0.5f && len < 1.5f)) return false;
    p.rotation = q / len;
    return true;
}

}  // namespace

std::string object_path(const GameObject& o) {
    std::string path;
    const GameObject* at = &o;
    while (at) {
        const auto& siblings = at->parent() ? at->parent()->children() : at->scene()->roots();
        size_t i = 0;
        while (i < siblings.size() && siblings[i].get() != at) ++i;
        path = std::to_string(i) + (path.empty() ? "" : "/" + path);
        at = at->parent();
    }
    return path;
}

ObjectRef object_at_path(const Scene& s, const std::string& path) {
    std::istringstream in(path);
    std::string part;
    const GameObject* at = nullptr;
    while (std::getline(in, part, '/')) {
        int i = 0;
        if (!parse_int(part, i) || i < 0) return {};
        const auto& list = at ? at->children() : s.roots();
        if (static_cast<size_t>(i) >= list.size()) return {};
        at = list[static_cast<size_t>(i)].get();
    }
    return at ? at->ref() : ObjectRef{};
}

void GhostRecorder::sample(float t, const ObjectRef& machine) {
    GameObject* m = machine.ptr();
    if (!m || !due(t)) return;
    next_ = static_cast<float>(samples_.size() + 1) / GhostTrack::kRate;
    nodes_.clear();
    subtree(m, nodes_);
    std::string path = object_path(*m);
    size_t k = 0;
    while (k < machines_.size() &&
           !(machines_[k].path == path && machines_[k].base.size() == nodes_.size()))
        ++k;
    if (k == machines_.size()) {
        GhostMachine added{std::move(path), {}};
        for (GameObject* o : nodes_) added.base.push_back(local_pose(*o));
        machines_.push_back(std::move(added));
    }
    // The machine itself is in its world pose; below it, what moved on it.
    const std::vector<GhostPose>& base = machines_[k].base;
    for (size_t i = 1; i < nodes_.size(); ++i) {
        const GhostPose p = local_pose(*nodes_[i]);
        if (!same(p, base[i])) moved_.push_back({i, p});
    }
    samples_.push_back(
        {t, k, {m->transform().position(), m->transform().rotation(), true}, moved_.size()});
}

const std::string& GhostRecorder::text() const {
    for (; written_ < samples_.size(); ++written_) {
        const Sample& s = samples_[written_];
        const GhostMachine& m = machines_[s.machine];
        if (s.machine == machines_written_) {
            ++machines_written_;
            text_ += "m " + m.path + " " + std::to_string(m.base.size()) + "\n";
            for (size_t i = 0; i < m.base.size(); ++i) {
                text_ += "n " + std::to_string(i) + (m.base[i].shown ? " 1" : " 0");
                put_pose(text_, m.base[i]);
                text_ += "\n";
            }
        }
        char head[48];
        std::snprintf(head, sizeof head, "f %.4f ", static_cast<double>(s.time));
        text_ += head + m.path;
        put_pose(text_, s.root);
        const size_t from = written_ == 0 ? 0 : samples_[written_ - 1].moved_end;
        for (size_t j = from; j < s.moved_end; ++j) {
            text_ += " " + std::to_string(moved_[j].index) + (moved_[j].pose.shown ? " 1" : " 0");
            put_pose(text_, moved_[j].pose);
        }
        text_ += "\n";
    }
    return text_;
}

bool GhostTrack::parse(const std::string& text, GhostTrack& out, std::string& error) {
    GhostTrack t;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    bool header = false;
    size_t expect_nodes = 0;  // "n" lines still owed to the last machine
    auto bad = [&](const std::string& what) {
        error = "line " + std::to_string(n) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++n;
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string x; ls >> x;) w.push_back(x);
        if (w.empty() || w[0][0] == '#') continue;
        if (!header) {
            if (w.size() != 2 || w[0] != "ghost" || w[1] != "1") return bad("not a ghost file");
            header = true;
            continue;
        }
        if (expect_nodes > 0) {
            GhostMachine& m = t.machines_.back();
            int i = -1, a = -1;
            GhostPose p;
            if (w.size() != 10 || w[0] != "n" || !parse_int(w[1], i) ||
                i != static_cast<int>(m.base.size()) || !parse_int(w[2], a) || a < 0 || a > 1 ||
                !read_pose(w, 3, p))
                return bad("expected the machine's object " + std::to_string(m.base.size()));
            p.shown = a == 1;
            m.base.push_back(p);
            --expect_nodes;
            continue;
        }
        if (w[0] == "m") {
            int count = 0;
            if (w.size() != 3 || !parse_int(w[2], count) || count < 1 || count > 4096)
                return bad("expected a machine's path and its number of objects");
            t.machines_.push_back({w[1], {}});
            expect_nodes = static_cast<size_t>(count);
            continue;
        }
        if (w[0] != "f") return bad("unknown line '" + w[0] + "'");
        GhostSample s;
        if (w.size() < 10 || (w.size() - 10) % 9 != 0 || !parse_float(w[1], s.time) || s.time < 0 ||
            (!t.samples_.empty() && s.time < t.samples_.back().time))
            return bad("expected a sample: a time no earlier than the last, a machine, a pose");
        // The latest machine of that path: a machine that changed its shape is a new one.
        int m = static_cast<int>(t.machines_.size()) - 1;
        while (m >= 0 && t.machines_[static_cast<size_t>(m)].path != w[2]) --m;
        if (m < 0) return bad("the machine " + w[2] + " was not described");
        s.machine = m;
        if (!read_pose(w, 3, s.root)) return bad("expected the machine's world pose");
        s.parts = t.machines_[static_cast<size_t>(m)].base;
        for (size_t at = 10; at < w.size(); at += 9) {
            int i = -1, a = -1;
            GhostPose p;
            if (!parse_int(w[at], i) || i < 0 || static_cast<size_t>(i) >= s.parts.size() ||
                !parse_int(w[at + 1], a) || a < 0 || a > 1 || !read_pose(w, at + 2, p))
                return bad("expected an object of the machine and its pose");
            p.shown = a == 1;
            s.parts[static_cast<size_t>(i)] = p;
        }
        t.samples_.push_back(std::move(s));
    }
    if (!header) return bad("not a ghost file");
    if (expect_nodes > 0) return bad("the last machine is cut short");
    out = std::move(t);
    return true;
}

void GhostTrack::around(float t, const GhostSample*& a, const GhostSample*& b, float& f) const {
    a = b = nullptr;
    f = 0;
    if (samples_.empty()) return;
    size_t hi = 0;
    while (hi < samples_.size() && samples_[hi].time <= t) ++hi;
    if (hi == 0 || hi == samples_.size()) {
        a = b = &samples_[hi == 0 ? 0 : samples_.size() - 1];
        return;
    }
    a = &samples_[hi - 1];
    b = &samples_[hi];
    const float span = b->time - a->time;
    if (a->machine != b->machine || span <= 0) {
        b = a;
        return;
    }
    f = (t - a->time) / span;
}

void Ghost::describe(ComponentTypeBuilder<Ghost>& t) { t.field("material", &Ghost::material); }

void Ghost::clear() {
    for (auto& copy : copies_)
        if (!copy.empty()) copy.front().destroy();
    copies_.clear();
    track_ = {};
}

bool Ghost::set_track(GhostTrack track, std::string& error) {
    clear();
    GameObject& self = game_object();
    const Registry& reg = Engine::current().registry();
    std::vector<std::vector<ObjectRef>> copies;
    for (const GhostMachine& m : track.machines()) {
        GameObject* src = object_at_path(*self.scene(), m.path).ptr();
        std::vector<GameObject*> nodes;
        if (src) subtree(src, nodes);
        if (nodes.size() != m.base.size()) {
            error = "the machine " + m.path + " is not in this scene as it was recorded";
            std::fprintf(stderr, "sitework: ghost refused: %s\n", error.c_str());
            for (auto& c : copies) c.front().destroy();
            return false;
        }
        // The copy mirrors the machine's tree, so that the recorded local poses fit it.
        std::vector<ObjectRef> made;
        std::vector<GameObject*> parents;
        for (GameObject* n : nodes) {
            GameObject* parent = &self;
            if (n != src) {
                size_t i = 0;
                while (nodes[i] != n->parent()) ++i;
                parent = made[i].ptr();
            }
            GameObject* c =
                parent->add_child(std::make_unique<GameObject>("ghost " + n->name(), self.scene()));
            c->transform().local_scale = n->transform().local_scale;
            if (auto* mr = n->find_component<MeshRenderer>()) {
                auto* g = static_cast<MeshRenderer*>(c->add_component(
                    std::make_unique<MeshRenderer>(), reg.type_of<MeshRenderer>()));
                g->mesh = mr->mesh;
                g->material = material;
            }
            // A modelled machine: the same model, its parts bound to the copy's objects, every
            // one of its materials drawn with the ghost's, and no shadow.
            if (auto* mr = n->find_component<ModelRenderer>()) {
                auto* g = static_cast<ModelRenderer*>(c->add_component(
                    std::make_unique<ModelRenderer>(), reg.type_of<ModelRenderer>()));
                g->model = mr->model;
                g->bind = mr->bind;
                g->bind_prefix = "ghost ";
                if (const Model* model = mr->model.ptr())
                    for (const ModelMaterial& mm : model->materials) {
                        g->slots.push_back(mm.name);
                        g->materials.push_back(material);
                    }
                g->casts_shadows = false;
            }
            c->set_active(n != src);  // the root shows once posed
            c->refresh_active(parent->active_in_hierarchy());
            made.push_back(c->ref());
        }
        copies.push_back(std::move(made));
    }
    track_ = std::move(track);
    copies_ = std::move(copies);
    return true;
}

void Ghost::show_at(float t) {
    const GhostSample *a = nullptr, *b = nullptr;
    float f = 0;
    track_.around(t, a, b, f);
    for (size_t m = 0; m < copies_.size(); ++m) {
        const std::vector<ObjectRef>& copy = copies_[m];
        const bool on = a && a->machine == static_cast<int>(m);
        copy.front().set_active(on);
        if (!on) continue;
        copy.front().set_position(glm::mix(a->root.position, b->root.position, f));
        copy.front().set_rotation(glm::slerp(a->root.rotation, b->root.rotation, f));
        for (size_t i = 1; i < copy.size(); ++i) {
            const GhostPose& p = a->parts[i];
            const GhostPose& q = b->parts[i];
            copy[i].set_active(p.shown);
            copy[i].set_local_position(glm::mix(p.position, q.position, f));
            copy[i].set_local_rotation(glm::slerp(p.rotation, q.rotation, f));
        }
    }
}

ObjectRef Ghost::copy_of(int m) const {
    return m >= 0 && static_cast<size_t>(m) < copies_.size()
               ? copies_[static_cast<size_t>(m)].front()
               : ObjectRef{};
}

}  // namespace platform
