#pragma once
// What the core's own objects reach while a frame runs: the frame clock, the sequences, and a
// word when a UI object is shown or hidden. The engine (platform/runtime/engine.h) is the host;
// the core knows only this much of it, so that it stands on nothing above it.
namespace platform {

class GameObject;
class Scheduler;
class Time;

class Host {
public:
    // The host made last and not yet gone.
    static Host& current();
    static bool has_current();

    virtual Time& time() = 0;
    virtual Scheduler& scheduler() = 0;
    // The own active flag of a UI object was changed by code or a binding.
    virtual void note_ui_visibility(const GameObject& o, bool shown) = 0;

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

protected:
    Host();
    virtual ~Host();
    // Stops being current before the host's own parts go, bringing back the one before.
    void leave();

private:
    Host* previous_ = nullptr;
    bool current_ = false;
};

}  // namespace platform
