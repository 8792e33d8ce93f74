#pragma once

#include <string>

#include "core/browser/TabProtocol.h"

namespace kestrova::browserhost {

// Relays frames between the browser (the host's stdin and stdout) and the application's
// socket, unchanged and bounded: a frame from the browser up to 1 MiB, one to the browser
// up to 64 KiB, each length checked before anything is held. The application may be absent
// or restart: frames from the browser are then dropped and the socket is tried again every
// second (the application asks the extension for its state on every new connection).
class Relay {
public:
    Relay(int input, int output, std::string socketPath);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Runs until the browser closes stdin (0) or sends a broken frame (1): a stream cut
    // at an unknown place cannot be read on, and the extension connects again.
    int run();

    // What may wait for the application before its connection is dropped.
    static constexpr std::size_t maxQueued = 4 * 1024 * 1024;

private:
    bool readBrowser(bool& ended);
    void readApplication();
    void flushApplication();
    void finish();
    void connectApplication();
    void dropApplication();
    bool writeBrowser(const std::string& bytes);

    int input_;
    int output_;
    std::string socketPath_;
    int socket_ = -1;
    double nextAttempt_ = 0;
    TabProtocol::FrameDecoder fromBrowser_{TabProtocol::maxFromBrowser};
    TabProtocol::FrameDecoder fromApplication_{TabProtocol::maxToBrowser};
    std::string toApplication_;
};

}  // namespace kestrova::browserhost
