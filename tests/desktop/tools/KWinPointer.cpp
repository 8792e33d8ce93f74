// Moves the pointer of a KWin session a little, as a user's hand would, through
// KWin's fake-input Wayland protocol. Exits 0 once KWin has taken the motion.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

// Connects to the session's Wayland display, binds the fake-input global from the registry
// callback, then sends one relative pointer motion and waits for the compositor to work through
// it. The pointer stays null when no such global is announced, and main() then exits with 1.
org_kde_kwin_fake_input* fakeInput = nullptr;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 1));
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    static const wl_registry_listener listener{&global, &globalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    // Announcements reach global() only while events are dispatched, so without this round trip
    // fakeInput would still be null at the check below.
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fprintf(stderr, "the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Kestrova tests", "moves the pointer");
    // Both values are 24.8 fixed point: 7 goes over the wire as 7 * 256 = 1792.
    org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_int(7), wl_fixed_from_int(5));
    // Requests wait in a client-side buffer; the round trip sends them and returns once the
    // compositor has handled them, or negative if the connection failed.
    const bool taken = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return taken ? 0 : 1;
}
