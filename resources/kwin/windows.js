// Tells Kestrova, over the session bus, which window is active (its desktop file
// name and pid) and which processes own windows. Kestrova loads it with its own
// connection's name in place of the marker below, so it reports to nobody else.
const SERVICE = "@SERVICE@";
const PATH = "/org/kestrova/KWinWindows";
const INTERFACE = "org.kestrova.KWinWindows";

// Plasma 6 renamed clients to windows.
const sixth = typeof workspace.windowList === "function";
const allWindows = () => (sixth ? workspace.windowList() : workspace.clientList());
const activeWindow = () => (sixth ? workspace.activeWindow : workspace.activeClient);

const pidOf = (window) => (window && window.pid > 0 ? window.pid : 0);
const ownsWindow = (window) =>
    window && (window.normalWindow || window.dialog || window.utility) && pidOf(window) > 0;

// The window's class goes along for X11 windows, which often name no desktop file.
function reportFocus() {
    const window = activeWindow();
    const name = window && window.desktopFileName ? String(window.desktopFileName) : "";
    const windowClass = window && window.resourceClass ? String(window.resourceClass) : "";
    callDBus(SERVICE, PATH, INTERFACE, "Focus", name, String(pidOf(window)), windowClass);
}

function reportWindows(leaving) {
    const pids = new Set();
    for (const window of allWindows()) {
        if (window !== leaving && ownsWindow(window))
            pids.add(pidOf(window));
    }
    callDBus(SERVICE, PATH, INTERFACE, "Windows", Array.from(pids).join(","));
}

const activated = sixth ? workspace.windowActivated : workspace.clientActivated;
const added = sixth ? workspace.windowAdded : workspace.clientAdded;
const removed = sixth ? workspace.windowRemoved : workspace.clientRemoved;
activated.connect(() => reportFocus());
added.connect(() => reportWindows(null));
removed.connect((window) => reportWindows(window));
reportWindows(null);
reportFocus();
