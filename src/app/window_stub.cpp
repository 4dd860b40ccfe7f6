// The window front end is not built yet: the game runs headless.
#include "app/options.h"

namespace app {
bool window_supported() { return false; }
int run_window(platform::Engine&, const Options&) { return 0; }
}  // namespace app
