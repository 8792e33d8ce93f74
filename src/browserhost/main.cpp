#include <csignal>
#include <cstdlib>

#include "browserhost/Relay.h"

// The browser extension's native-messaging host: the browser starts it and talks on its
// stdin and stdout; it relays to the application and decides nothing.
int main() {
    std::signal(SIGPIPE, SIG_IGN);
    const auto path = kestrova::TabProtocol::socketPath(std::getenv("KESTROVA_BROWSER_SOCKET"),
                                                        std::getenv("XDG_RUNTIME_DIR"));
    kestrova::browserhost::Relay relay(0, 1, path.value_or(""));
    return relay.run();
}
