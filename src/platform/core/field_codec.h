#pragma once
// How each field type reads its value from a scene file. Engine types that need their own
// syntax (bindings, mesh kinds) specialise FieldCodec next to their definition.
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/load_context.h"

namespace platform {

template <class V, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<float> {
    static std::string kind() { return "float"; }
    static void read(float& v, const Json& j, LoadContext& c);
    static std::string show(float v) { return std::to_string(v); }
};

template <>
struct FieldCodec<int> {
    static std::string kind() { return "int"; }
    static void read(int& v, const Json& j, LoadContext& c);
    static std::string show(int v) { return std::to_string(v); }
};

template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static void read(bool& v, const Json& j, LoadContext& c);
    static std::string show(bool v) { return v ? "true" : "false"; }
};

template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static void read(std::string& v, const Json& j, LoadContext& c);
    static std::string show(const std::string& v) { return "\"" + v + "\""; }
};

// A list of numbers, one per level say: [14, 30, 22.5].
template <>
struct FieldCodec<std::vector<float>> {
    static std::string kind() { return "list of float"; }
    static void read(std::vector<float>& v, const Json& j, LoadContext& c);
    static std::string show(const std::vector<float>& v);
};

// A list of names, such as the nodes of a model that follow objects.
template <>
struct FieldCodec<std::vector<std::string>> {
    static std::string kind() { return "list of strings"; }
    static void read(std::vector<std::string>& v, const Json& j, LoadContext& c);
    static std::string show(const std::vector<std::string>& v);
};

bool read_vec(const Json& j, int n, float* out, LoadContext& c);

// An enum written in the scene as one of its names: specialise EnumNames<E> with a static
// `names` array of {name, value} pairs next to the enum.
template <class E>
struct EnumNames;
struct EnumName {
    const char* name;
    int value;
};
// Reads a name from a table; a name not in it is a load error that lists the ones there are.
bool read_enum_name(const Json& j, const EnumName* names, size_t n, int& out, LoadContext& c);

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string kind() { return "name"; }
    static void read(E& v, const Json& j, LoadContext& c) {
        int out = 0;
        if (read_enum_name(j, EnumNames<E>::names, std::size(EnumNames<E>::names), out, c))
            v = static_cast<E>(out);
    }
    static std::string show(E v) {
        for (const EnumName& n : EnumNames<E>::names)
            if (n.value == static_cast<int>(v)) return "\"" + std::string(n.name) + "\"";
        return std::to_string(static_cast<int>(v));
    }
};

// What the codec templates below ask of a JSON value, out of line, so that this header (and
// every component that declares its fields) needs only the JSON library's declarations.
bool json_is_array(const Json& j);
bool json_is_null(const Json& j);
size_t json_size(const Json& j);
const Json& json_element(const Json& j, size_t i);

template <>
struct FieldCodec<Vec3> {
    static std::string kind() { return "vec3"; }
    static void read(Vec3& v, const Json& j, LoadContext& c) { read_vec(j, 3, &v.x, c); }
    static std::string show(Vec3 v);
};

template <>
struct FieldCodec<Vec2> {
    static std::string kind() { return "vec2"; }
    static void read(Vec2& v, const Json& j, LoadContext& c) { read_vec(j, 2, &v.x, c); }
    static std::string show(Vec2 v);
};

template <>
struct FieldCodec<Color> {
    static std::string kind() { return "color"; }
    static void read(Color& v, const Json& j, LoadContext& c);
    static std::string show(Color v);
};

template <>
struct FieldCodec<ObjectRef> {
    static std::string kind() { return "object"; }
    static void read(ObjectRef& v, const Json& j, LoadContext& c) {
        c.forget_deferred(&v);
        c.defer_object(
            j, [&v](GameObject* o) { v = o->ref(); }, &v);
    }
    static std::string show(const ObjectRef& v) { return v ? v.name() : "none"; }
};

// A component reference is written as the id of the object that carries it.
template <class C>
struct FieldCodec<Ref<C>> {
    static std::string kind() { return "component"; }
    static void read(Ref<C>& v, const Json& j, LoadContext& c) {
        c.forget_deferred(&v);
        c.defer_object(
            j,
            [&v, &c](GameObject* o) {
                C* comp = o->find_component<C>();
                if (!comp) return c.error("object '" + o->name() + "' has no such component");
                v = Ref<C>(comp->anchor());
            },
            &v);
    }
    static std::string show(const Ref<C>& v) { return v ? v.object().name() : "none"; }
};

template <>
struct FieldCodec<MaterialRef> {
    static std::string kind() { return "material"; }
    static void read(MaterialRef& v, const Json& j, LoadContext& c) { v = c.material(j); }
    static std::string show(const MaterialRef& v) { return v ? v.name() : "none"; }
};
template <>
struct FieldCodec<TextureRef> {
    static std::string kind() { return "texture"; }
    static void read(TextureRef& v, const Json& j, LoadContext& c) { v = c.texture(j); }
    static std::string show(const TextureRef& v) { return v ? v.name() : "none"; }
};
template <>
struct FieldCodec<AudioClipRef> {
    static std::string kind() { return "clip"; }
    static void read(AudioClipRef& v, const Json& j, LoadContext& c) { v = c.clip(j); }
    static std::string show(const AudioClipRef& v) { return v ? v.name() : "none"; }
};

template <class H>
struct FieldCodec<RefList<H>> {
    static std::string kind() { return "list of " + FieldCodec<H>::kind(); }
    static void read(RefList<H>& v, const Json& j, LoadContext& c) {
        if (!json_is_array(j)) return c.error("expected a list");
        // The fixups of an earlier read point at the elements about to go.
        for (auto& h : v.items()) c.forget_deferred(&h);
        v.clear();
        // Reserve first: deferred id fixups keep pointers to the elements.
        v.items().resize(json_size(j));
        for (size_t i = 0; i < v.items().size(); ++i) {
            PathScope p(c, "[" + std::to_string(i) + "]");
            const Json& e = json_element(j, i);
            if (json_is_null(e)) continue;  // an intentionally empty slot
            FieldCodec<H>::read(v.items()[i], e, c);
        }
    }
    static std::string show(const RefList<H>& v) {
        std::string s = "[";
        for (int i = 0; i < v.size(); ++i) s += (i ? ", " : "") + FieldCodec<H>::show(v[i]);
        return s + "]";
    }
};

}  // namespace platform
