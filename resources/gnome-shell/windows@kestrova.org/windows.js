'use strict';
/* exported ShellWindows, appIdOf, BUS_NAME, OBJECT_PATH */

// The shell's windows on the session bus for Kestrova: the focused window's
// application and pid, the pids that own windows, change signals, and a polite
// close. No shell imports here: the shell's side comes in through `shell`, so this
// part also runs under plain gjs.
const {Gio, GLib} = imports.gi;

var BUS_NAME = 'org.kestrova.ShellWindows';
var OBJECT_PATH = '/org/kestrova/ShellWindows';

const INTERFACE = `<node>
  <interface name="org.kestrova.ShellWindows">
    <method name="GetFocus">
      <arg name="app_id" type="s" direction="out"/>
      <arg name="pid" type="u" direction="out"/>
    </method>
    <method name="GetWindowPids">
      <arg name="pids" type="au" direction="out"/>
    </method>
    <method name="CloseWindows">
      <arg name="pid" type="u" direction="in"/>
      <arg name="closed" type="u" direction="out"/>
    </method>
    <signal name="FocusChanged">
      <arg name="app_id" type="s"/>
      <arg name="pid" type="u"/>
    </signal>
    <signal name="WindowsChanged">
      <arg name="pids" type="au"/>
    </signal>
  </interface>
</node>`;

// The desktop-entry id of a window tracker's application id:
// "org.gnome.Calculator.desktop" gives "org.gnome.Calculator". Windows the tracker
// could not match to an entry ("window:17") have none.
var appIdOf = function (id) {
    if (typeof id !== 'string' || id.length === 0 || id.startsWith('window:'))
        return '';
    return id.endsWith('.desktop') ? id.slice(0, -'.desktop'.length) : id;
};

const pidOf = function (window) {
    const pid = window ? window.get_pid() : 0;
    return Number.isInteger(pid) && pid > 0 ? pid : 0;
};

// shell: {focusWindow(), windows(), appId(window), time(), ownPid}
var ShellWindows = class {
    constructor(shell, connection) {
        this._shell = shell;
        this._connection = connection;
        this._focus = null;
        this._pids = null;
        this._exported = null;
        this._nameId = 0;
    }

    start() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._exported.export(this._connection, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(this._connection, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this.focusChanged();
        this.windowsChanged();
    }

    stop() {
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        if (this._exported)
            this._exported.unexport();
        this._exported = null;
    }

    GetFocus() {
        const window = this._shell.focusWindow();
        if (!window)
            return ['', 0];
        return [appIdOf(this._shell.appId(window)), pidOf(window)];
    }

    GetWindowPids() {
        const pids = new Set();
        for (const window of this._shell.windows()) {
            const pid = pidOf(window);
            if (pid)
                pids.add(pid);
        }
        return [...pids].sort((a, b) => a - b);
    }

    // Asks each window of the process to close, as its close button would. Never
    // the shell's own windows, whatever the caller asks.
    CloseWindows(pid) {
        if (!Number.isInteger(pid) || pid <= 1 || pid === this._shell.ownPid)
            return 0;
        let closed = 0;
        for (const window of this._shell.windows()) {
            if (pidOf(window) === pid && window.can_close()) {
                window.delete(this._shell.time());
                closed++;
            }
        }
        return closed;
    }

    focusChanged() {
        const [appId, pid] = this.GetFocus();
        const focus = `${appId}\n${pid}`;
        if (focus === this._focus || !this._exported)
            return;
        this._focus = focus;
        this._exported.emit_signal('FocusChanged', new GLib.Variant('(su)', [appId, pid]));
    }

    windowsChanged() {
        const pids = this.GetWindowPids();
        const key = pids.join(',');
        if (key === this._pids || !this._exported)
            return;
        this._pids = key;
        this._exported.emit_signal('WindowsChanged', new GLib.Variant('(au)', [pids]));
    }
};
