// Asks every window of one process to close, as its close button would, then
// unloads itself. Kestrova loads it with the process id and this script's name in
// place of the markers below.
const PID = @PID@;
const PLUGIN = "@PLUGIN@";

const sixth = typeof workspace.windowList === "function";
for (const window of sixth ? workspace.windowList() : workspace.clientList()) {
    if (window.pid === PID && window.closeable)
        window.closeWindow();
}
callDBus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", PLUGIN);
