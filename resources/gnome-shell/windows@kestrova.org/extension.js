'use strict';
/* exported init */

// Kestrova's view of GNOME Shell's windows (see windows.js).
const {Gio, Meta, Shell} = imports.gi;
const ExtensionUtils = imports.misc.extensionUtils;
const Me = ExtensionUtils.getCurrentExtension();
const {ShellWindows} = Me.imports.windows;

// Windows an application owns, as opposed to menus, tooltips and the desktop.
const APPLICATION_TYPES = [
    Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG,
    Meta.WindowType.UTILITY,
];

class Extension {
    enable() {
        const display = global.display;
        const tracker = Shell.WindowTracker.get_default();
        this._windows = new ShellWindows({
            focusWindow: () => display.focus_window,
            windows: () => global.get_window_actors()
                .map(actor => actor.meta_window)
                .filter(window => window && !window.is_override_redirect() &&
                    APPLICATION_TYPES.includes(window.get_window_type())),
            appId: window => {
                const app = tracker.get_window_app(window);
                return app ? app.get_id() : '';
            },
            time: () => global.get_current_time(),
            ownPid: new Gio.Credentials().get_unix_pid(),
        }, Gio.DBus.session);
        this._windows.start();
        const focus = () => this._windows.focusChanged();
        const windows = () => {
            this._windows.windowsChanged();
            this._windows.focusChanged();
        };
        this._connections = [
            [display, display.connect('notify::focus-window', focus)],
            [tracker, tracker.connect('notify::focus-app', focus)],
            [tracker, tracker.connect('tracked-windows-changed', windows)],
        ];
    }

    disable() {
        for (const [object, id] of this._connections)
            object.disconnect(id);
        this._connections = [];
        this._windows.stop();
        this._windows = null;
    }
}

function init() {
    return new Extension();
}
