// A small X11 client for the desktop tests: one window with _NET_WM_PID and
// WM_CLASS, closing on WM_DELETE_WINDOW.
//   kestrova_test_window --mark | [--class NAME] [--pid PID] [--ignore-term] [--ignore-close] [--no-window]
//                        [--spawn]... [--terminal PROGRAM ARGUMENTS...]
// --pid writes another process's pid into _NET_WM_PID, as any client may.
// Prints "ready <window>" once its window is mapped (or "ready 0" without one).
// Each --spawn first starts a window-less copy of itself, as a multi-process
// application starts its helpers. --terminal acts as a terminal emulator: PROGRAM runs
// in a session of its own on a pseudo-terminal this process holds, so its end hangs
// the terminal up (SIGHUP) as closing a terminal window does.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

// Room for a copy's own mark, among the bytes the loader maps: Kestrova knows a program
// by its code, so a test that blocks a copy writes a tag of its own here (ownCopy()),
// and no other test's copy is taken for it.
// Read-only data, which a program's fingerprint covers: each copy's own mark makes it a
// program of its own, so tests running side by side never block each other's copies.
extern "C" __attribute__((used)) const char kestrovaTestWindowMark[64] = "KESTROVA-TEST-WINDOW-MARK:";

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--mark") == 0) {
        std::printf("%s\n", kestrovaTestWindowMark);
        return 0;
    }
    std::string windowClass = "KestrovaTest";
    std::uint32_t claimedPid = static_cast<std::uint32_t>(getpid());
    bool ignoreClose = false;
    bool window = true;
    int spawns = 0;
    char** terminal = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--class" && i + 1 < argc)
            windowClass = argv[++i];
        else if (argument == "--pid" && i + 1 < argc)
            claimedPid = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (argument == "--ignore-term")
            std::signal(SIGTERM, SIG_IGN);
        else if (argument == "--ignore-close")
            ignoreClose = true;
        else if (argument == "--no-window")
            window = false;
        else if (argument == "--spawn")
            ++spawns;
        else if (argument == "--terminal" && i + 1 < argc) {
            terminal = argv + i + 1;
            break;
        }
    }
    for (int spawned = 0; spawned < spawns; ++spawned) {
        if (fork() == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl("/proc/self/exe", argv[0], "--no-window", "--ignore-term", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    if (terminal) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return 4;
        const std::string slave = ptsname(master);
        if (fork() == 0) {
            setsid();
            const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
            ioctl(fd, TIOCSCTTY, 0);
            dup2(fd, STDIN_FILENO);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            execv(terminal[0], terminal);
            _exit(127);
        }
        // What the program writes is read and dropped, as a terminal shows it.
        std::thread([master] {
            char buffer[4096];
            while (read(master, buffer, sizeof buffer) > 0) {
            }
        }).detach();
    }
    if (!window) {
        std::printf("ready 0\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 2;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&roots);
    const xcb_screen_t* screen = roots.data;

    const xcb_window_t id = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, 10, 10, 240, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, intern(connection, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &claimedPid);
    std::string classValue = windowClass + '\0' + windowClass + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(classValue.size()), classValue.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
    const xcb_atom_t protocols = intern(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = intern(connection, "WM_DELETE_WINDOW");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, protocols, XCB_ATOM_ATOM, 32, 1,
                        &deleteWindow);
    xcb_map_window(connection, id);
    xcb_flush(connection);

    bool announced = false;
    while (auto* event = xcb_wait_for_event(connection)) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !announced) {
            std::printf("ready %u\n", id);
            std::fflush(stdout);
            announced = true;
        } else if (type == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == protocols && message->data.data32[0] == deleteWindow && !ignoreClose) {
                std::free(event);
                xcb_disconnect(connection);
                return 0;
            }
        }
        std::free(event);
    }
    // The server closed the connection (a window manager may do that to end a client).
    xcb_disconnect(connection);
    return 3;
}
