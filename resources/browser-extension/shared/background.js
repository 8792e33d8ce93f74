// Reports the front tab of every browser window to Kestrova through its native host, and
// sends a tab to the shield page when Kestrova asks. Kestrova decides; this only reports
// and carries out, and only ever redirects to its own shield page.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const hostName = "org.kestrova.browser";
const shieldPage = api.runtime.getURL("shield.html");
// Chromium offers `browser` too; the page's scheme tells the families apart.
const family = shieldPage.startsWith("moz-extension:") ? "firefox" : "chromium";
// Kestrova reads at most 512 windows and 8 KiB per address; the host relays 1 MiB.
const maxWindows = 512;
const maxAddress = 2048;

let port = null;
let retryDelay = 1000;
let retryTimer = null;
let pushTimer = null;

function connect() {
  if (port !== null) {
    return;
  }
  clearTimeout(retryTimer);
  retryTimer = null;
  try {
    port = api.runtime.connectNative(hostName);
  } catch (error) {
    port = null;
    scheduleConnect();
    return;
  }
  port.onMessage.addListener(onMessage);
  port.onDisconnect.addListener(() => {
    port = null;
    scheduleConnect();
  });
}

function scheduleConnect() {
  if (retryTimer === null) {
    retryTimer = setTimeout(() => {
      retryTimer = null;
      connect();
    }, retryDelay);
    retryDelay = Math.min(retryDelay * 2, 30000);
  }
}

function post(message) {
  if (port === null) {
    return;
  }
  try {
    port.postMessage(message);
  } catch (error) {
    port = null;
    scheduleConnect();
  }
}

// The host of a web page, as Kestrova reads it: lower case, without one trailing dot;
// null for anything that is not http or https.
function webHost(address) {
  let url;
  try {
    url = new URL(address);
  } catch (error) {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    return null;
  }
  let host = url.hostname.toLowerCase();
  if (host.endsWith(".")) {
    host = host.slice(0, -1);
  }
  return host === "" ? null : host;
}

// The blocked host a shield page of this add-on shows, or null.
function shownHost(address) {
  if (!address.startsWith(shieldPage + "?")) {
    return null;
  }
  try {
    return new URL(address).searchParams.get("h");
  } catch (error) {
    return null;
  }
}

function addressOf(tab) {
  return tab.pendingUrl || tab.url || "";
}

// Every window a page can be in front of: an installed web app's window and a popup
// too, not only the tabbed ones.
const windowTypes = ["normal", "popup", "app"];

// The window that has the desktop's focus, or null when another application has it. Each
// window of a headless Chromium says it is focused; the last focused one is the one.
async function focusedWindow() {
  try {
    const last = await api.windows.getLastFocused({ windowTypes });
    return last && last.focused ? last.id : null;
  } catch (error) {
    return null;
  }
}

async function frontTabs() {
  const windows = await api.windows.getAll({ populate: true, windowTypes });
  const focused = await focusedWindow();
  // The focused window first, as it is window 1 to Kestrova.
  windows.sort((a, b) => Number(b.id === focused) - Number(a.id === focused));
  const fronts = [];
  for (const window of windows.slice(0, maxWindows)) {
    const tab = (window.tabs || []).find((one) => one.active);
    const address = tab ? addressOf(tab) : "";
    if (tab && tab.id !== undefined && address !== "") {
      const front = { tab: tab.id, url: address.slice(0, maxAddress) };
      if (window.id === focused) {
        front.focused = true;
      }
      fronts.push(front);
    }
  }
  return fronts;
}

async function push() {
  pushTimer = null;
  if (port === null) {
    return;
  }
  try {
    post({ tabs: { windows: await frontTabs() } });
  } catch (error) {
    // A window closing while it was read: the event that follows pushes again.
  }
}

// Several events arrive together when a tab opens or moves: push once for all of them.
function schedulePush() {
  if (pushTimer === null) {
    pushTimer = setTimeout(push, 10);
  }
}

function answer(id, ok, error) {
  post({ redirected: { id, ok, error: String(error).slice(0, 200) } });
}

async function redirect(order) {
  const allowed = order.url === "about:blank" || order.url.startsWith(shieldPage + "?");
  if (!allowed) {
    answer(order.id, false, "not the shield page");
    return;
  }
  let tab;
  try {
    tab = await api.tabs.get(order.tab);
  } catch (error) {
    answer(order.id, false, "gone");
    return;
  }
  // Kestrova read this tab a moment ago: only a tab that still shows the blocked host is
  // sent away, so a tab that moved on keeps what the user typed; one already on its way to
  // the shield page is left to arrive. A shield page of that host is brought up to date.
  const refreshing = !tab.pendingUrl && shownHost(tab.url || "") === order.host;
  if (!refreshing && ((tab.pendingUrl || "").startsWith(shieldPage) ||
      (webHost(tab.url || "") !== order.host && webHost(tab.pendingUrl || "") !== order.host))) {
    answer(order.id, false, "moved");
    return;
  }
  try {
    await api.tabs.update(order.tab, { url: order.url });
    answer(order.id, true, "");
  } catch (error) {
    answer(order.id, false, error && error.message ? error.message : "failed");
  }
}

function onMessage(message) {
  retryDelay = 1000;
  if (message === null || typeof message !== "object") {
    return;
  }
  if (message.sync) {
    post({ hello: { family, shield: shieldPage } });
    push();
  } else if (message.redirect) {
    const order = message.redirect;
    if (Number.isInteger(order.id) && Number.isInteger(order.tab) &&
        typeof order.host === "string" && typeof order.url === "string") {
      redirect(order);
    }
  }
}

api.tabs.onActivated.addListener(schedulePush);
api.tabs.onUpdated.addListener((tabId, change) => {
  if (change.url !== undefined || change.status === "loading") {
    schedulePush();
  }
});
api.tabs.onRemoved.addListener(schedulePush);
api.tabs.onReplaced.addListener(schedulePush);
api.windows.onFocusChanged.addListener(schedulePush);
api.windows.onRemoved.addListener(schedulePush);
api.windows.onCreated.addListener(schedulePush);

// A sleeping background wakes for the alarm and connects again if Kestrova was away.
api.alarms.create("connect", { periodInMinutes: 0.5 });
api.alarms.onAlarm.addListener(connect);
api.runtime.onStartup.addListener(connect);
api.runtime.onInstalled.addListener(connect);
connect();
