// The page side of the browser backends: the canvas, menu bar, buttons and dialogs in the document,
// the key and pointer queues the program reads, storage, fetch, new tabs, controllers, sound, and
// the test hook. Linked in front of the program's script; the backends reach it as KR.
"use strict";

var KR = (function () {
  const query = new URLSearchParams(location.search);
  const events = [];  // [kind, a, b, c, d] as WebWindowSystem numbers them
  const keys = [];    // key code | 0x100 for a down; 0x200: every key released
  const dpr = () => window.devicePixelRatio || 1;
  let canvas = null, context = null, client = null, menubar = null, buttonBox = null;
  let clientWidth = 0, clientHeight = 0, zoom = 1, firstFrame = null, fullScreenOurs = false;
  const buttons = new Map();

  // Virtual-key codes of the keys the program reads (by the key's position, so that layouts agree).
  const keyCodes = {
    ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Space: 0x20, Enter: 0x0D,
    NumpadEnter: 0x0D, Escape: 0x1B, F1: 0x70, KeyP: 0x50, KeyM: 0x4D, Pause: 0x13,
  };

  function latin1(ptr, length) {
    if (!ptr || length < 0) return null;
    let s = "";
    for (let i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[ptr + i]);
    return s;
  }

  function toLatin1Bytes(text) {
    const out = [];
    for (const ch of text) {
      const c = ch.codePointAt(0);
      out.push(c < 256 ? c : 0x3F);  // what Latin-1 cannot hold reads as '?'
    }
    return out;
  }

  function inFront() {
    return document.visibilityState === "visible" && document.hasFocus();
  }

  function post(kind, a, b, c) { events.push([kind, a | 0, b | 0, c | 0, 0]); }

  // ---- keys ----
  function typingInDialog(e) { return KR.dialogs.open() && !KR.dialogs.wantsGameKey(e); }

  window.addEventListener("keydown", (e) => {
    if (e.code === "F11") {
      e.preventDefault();
      requestFullScreen();
      post(8);
      return;
    }
    if ((e.ctrlKey || e.metaKey) && (e.key === "+" || e.key === "=" || e.key === "-" || e.key === "0")) {
      e.preventDefault();
      post(9, e.key === "-" ? -1 : e.key === "0" ? 0 : 1);
      return;
    }
    if (typingInDialog(e)) return;
    const code = keyCodes[e.code];
    if (code === undefined || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();  // the page never scrolls on the game's keys, nor opens its help on F1
    if (!e.repeat) keys.push(code | 0x100);
  });
  window.addEventListener("keyup", (e) => {
    const code = keyCodes[e.code];
    if (code === undefined) return;
    keys.push(code);
  });
  window.addEventListener("blur", () => {
    keys.push(0x200);
    post(5);
  });
  document.addEventListener("visibilitychange", () => {
    // A hidden tab is a minimized window: the game pauses, and the frame loop restarts after it.
    keys.push(0x200);
    post(document.visibilityState === "hidden" ? 6 : 7);
  });

  // ---- full screen ----
  // The browser grants full screen only in answer to a key or click: F11 asks at once, and the
  // program's own request that follows finds it granted or on its way. A request the browser
  // refuses (one the program makes by itself, such as the remembered choice at start) takes the
  // program's wish back.
  let fullScreenPending = false;
  function requestFullScreen() {
    const page = document.getElementById("page");
    if (document.fullscreenElement || fullScreenPending) return;
    if (!page.requestFullscreen) {
      post(8);
      return;
    }
    fullScreenPending = true;
    page.requestFullscreen()
      .then(() => { fullScreenOurs = true; })
      .catch(() => post(8))
      .finally(() => { fullScreenPending = false; });
  }
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement && fullScreenOurs) {
      // Left by the browser (Escape): the program's wish follows.
      fullScreenOurs = false;
      post(8);
    }
    layoutClient();
    post(11);
  });

  // ---- the window ----
  function layoutClient() {
    if (!canvas) return;
    const [w, h] = clientSize();
    // Only a new size clears the canvas (the program then paints it again); the page resizing
    // around it, also under a dialog, leaves the picture.
    const resized = canvas.width !== w || canvas.height !== h;
    if (resized) {
      canvas.width = w;
      canvas.height = h;
    }
    // The canvas's CSS size is its device size over the ratio, so one canvas pixel is one device pixel.
    client.style.width = w / dpr() + "px";
    client.style.height = h / dpr() + "px";
    placeClient();
    if (resized) {
      context.fillStyle = "#000";
      context.fillRect(0, 0, w, h);
    }
  }

  // Centred, and on whole device pixels: a canvas pixel then lands on exactly one device pixel.
  function placeClient() {
    const r = dpr();
    if (document.fullscreenElement) {
      client.style.marginLeft = client.style.marginTop = "";
      return;
    }
    const free = Math.max(0, Math.floor(document.documentElement.clientWidth * r) - canvas.width);
    client.style.marginLeft = Math.floor(free / 2) / r + "px";
    client.style.marginTop = "8px";
    const top = client.getBoundingClientRect().top + window.scrollY;
    client.style.marginTop = 8 + (Math.ceil(top * r - 1e-6) - top * r) / r + "px";
  }

  function clientSize() {
    if (document.fullscreenElement)
      return [Math.round(window.innerWidth * dpr()), Math.round(window.innerHeight * dpr())];
    return [clientWidth, clientHeight];
  }

  function pointer(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * dpr()), Math.floor((e.clientY - r.top) * dpr())];
  }

  function createWindow(title, width, height) {
    document.title = title;
    canvas = document.getElementById("screen");
    // A canvas kept in memory: it is written with putImageData only, never drawn on by the GPU.
    context = canvas.getContext("2d", { alpha: false, willReadFrequently: true });
    client = document.getElementById("client");
    menubar = document.getElementById("menubar");
    buttonBox = document.getElementById("buttons");
    clientWidth = width;
    clientHeight = height;
    layoutClient();
    canvas.addEventListener("mousemove", (e) => {
      const [x, y] = pointer(e);
      post(3, x, y, e.buttons === 1 ? 1 : e.buttons === 2 ? 2 : 0);
    });
    canvas.addEventListener("mousedown", (e) => post(4, e.button === 2 ? 2 : 1, 1));
    canvas.addEventListener("mouseup", (e) => post(4, e.button === 2 ? 2 : 1, 0));
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    window.addEventListener("resize", () => { layoutClient(); post(11); });
    matchMedia(`(resolution: ${dpr()}dppx)`).addEventListener("change", () => { layoutClient(); post(11); });
    document.body.dataset.state = "running";
  }

  function resizeClient(width, height) {
    clientWidth = width;
    clientHeight = height;
    layoutClient();
  }

  function paint(ptr, x, y, width, height, clear) {
    if (clear) {
      context.fillStyle = "#000";
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), x, y);
    if (firstFrame === null) {
      firstFrame = performance.now();
      document.body.dataset.firstFrameMs = String(Math.round(firstFrame));
    }
    // The first frame that shows a picture (the very first one is blank, see the frame buffer).
    if (!document.body.dataset.firstPictureMs && bytes.some((b, i) => (i & 3) !== 3 && b !== 0))
      document.body.dataset.firstPictureMs = String(Math.round(performance.now()));
  }

  function areaSize(which) {
    const bar = menubar ? menubar.getBoundingClientRect().height : 0;
    if (which === 0) return [Math.round(screen.width * dpr()), Math.round(screen.height * dpr())];
    // The page's margins around the client count as its chrome.
    if (which === 1) return [Math.floor(document.documentElement.clientWidth * dpr()), Math.floor(window.innerHeight * dpr())];
    return [0, Math.ceil((bar + 16) * dpr())];
  }

  // ---- menu bar: rebuilt from the program's model whenever it changes ----
  let menuModel = [];
  function menuText(text) {
    // "&" marks the access key and a tab starts the shortcut's name.
    const [label, shortcut] = text.split("\t");
    return [label.replace(/&(.)/g, "$1"), shortcut || ""];
  }
  function closeMenus() {
    for (const m of menubar.querySelectorAll(".open")) m.classList.remove("open");
  }
  function menuEnd() {
    menubar.textContent = "";
    let top = null, lists = [];
    for (const it of menuModel) {
      const [label, shortcut] = menuText(it.text);
      if (it.depth === 0) {
        top = document.createElement("div");
        top.className = "top";
        const b = document.createElement("button");
        b.type = "button";
        b.tabIndex = -1;
        b.textContent = label;
        b.addEventListener("mousedown", (e) => e.preventDefault());
        const t = top;
        b.addEventListener("click", () => {
          const was = t.classList.contains("open");
          closeMenus();
          if (!was && it.submenu) t.classList.add("open");
        });
        b.addEventListener("mouseenter", () => {
          if (menubar.querySelector(".open") && it.submenu) { closeMenus(); t.classList.add("open"); }
        });
        top.appendChild(b);
        if (it.submenu) {
          const list = document.createElement("div");
          list.className = "menu";
          top.appendChild(list);
          lists = [list];
        } else {
          b.disabled = !label.trim();
          lists = [];
        }
        menubar.appendChild(top);
        continue;
      }
      const list = lists[Math.min(it.depth, lists.length) - 1];
      if (!list) continue;
      const row = document.createElement("button");
      row.type = "button";
      row.tabIndex = -1;
      row.className = "item" + (it.checkable ? " checkable" : "") + (it.checked ? " checked" : "");
      row.addEventListener("mousedown", (e) => e.preventDefault());
      const l = document.createElement("span");
      l.textContent = label;
      const s = document.createElement("span");
      s.className = "shortcut";
      s.textContent = it.submenu ? "\u25B8" : shortcut;
      row.append(l, s);
      list.appendChild(row);
      if (it.submenu) {
        row.classList.add("sub");
        const inner = document.createElement("div");
        inner.className = "menu inner";
        list.appendChild(inner);
        row.addEventListener("click", () => inner.classList.toggle("shown"));
        lists = lists.slice(0, it.depth).concat([inner]);
      } else {
        row.addEventListener("click", () => {
          closeMenus();
          // The full-screen item (40062 in menu 128) asks while the click still counts as one.
          if (it.id === 40062 && !document.fullscreenElement) requestFullScreen();
          post(1, it.id);
        });
      }
    }
    // The bar's height may have changed with its texts.
    if (canvas) placeClient();
  }
  document.addEventListener("click", (e) => {
    if (menubar && !menubar.contains(e.target)) closeMenus();
  });

  // ---- the button column ----
  function button(handle, text, x, y, width, height, multiLine) {
    let b = buttons.get(handle);
    if (!b) {
      b = document.createElement("button");
      b.type = "button";
      b.className = "cmd";
      b.tabIndex = -1;  // the buttons never keep the keys: SPACE and the arrows stay the game's
      b.addEventListener("mousedown", (e) => e.preventDefault());
      b.addEventListener("click", () => post(2, handle));
      buttonBox.appendChild(b);
      buttons.set(handle, b);
    }
    if (text !== null) b.textContent = text.replace(/&(.)/g, "$1");
    if (multiLine >= 0) b.classList.toggle("multi", multiLine);
    if (width >= 0) {
      b.style.left = x / dpr() + "px";
      b.style.top = y / dpr() + "px";
      b.style.width = width / dpr() + "px";
      b.style.height = height / dpr() + "px";
      b.hidden = width === 0 || height === 0;
    }
  }

  function setZoom(z) {
    zoom = z;
    document.documentElement.style.setProperty("--zoom", String(z / dpr()));
  }

  // ---- storage ----
  function storageUsable() {
    try {
      localStorage.setItem("kruglauf.probe", "1");
      localStorage.removeItem("kruglauf.probe");
      return true;
    } catch (e) {
      return false;
    }
  }
  function storageGet(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function storageSet(key, value) {
    try { localStorage.setItem(key, value); return true; } catch (e) { return false; }
  }

  // ---- the network and new tabs: only this page's own server ----
  function ownUrl(url) {
    // The program names its server as http://host or https://host; the page's own scheme is kept.
    for (const scheme of ["http://", "https://"]) {
      const own = scheme + location.host;
      if (url === own || url.startsWith(own + "/")) return location.origin + url.slice(own.length);
    }
    return url;
  }
  async function fetchBytes(method, host, path, headerLines, body, maxBytes, timeoutMs) {
    const headers = new Headers();
    for (const line of headerLines.split("\n")) {
      const colon = line.indexOf(":");
      if (colon > 0) {
        try { headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim()); } catch (e) { /* refused */ }
      }
    }
    const abort = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; abort.abort(); }, timeoutMs);
    try {
      const init = { method, headers, signal: abort.signal, credentials: "omit", cache: "no-store", redirect: "manual" };
      if (method !== "GET" && method !== "HEAD") init.body = body;
      const r = await fetch(ownUrl((/^https:\/\//.test(host) ? host : "http://" + host) + path), init);
      const bytes = new Uint8Array(await r.arrayBuffer());
      return { status: r.status || -1, body: bytes.subarray(0, Math.min(bytes.length, maxBytes)) };
    } catch (e) {
      return { status: timedOut ? -2 : -1, body: new Uint8Array(0) };
    } finally {
      clearTimeout(timer);
    }
  }
  function openTab(url) {
    const w = window.open(ownUrl(url), "_blank");
    if (!w) return false;
    w.opener = null;
    return true;
  }
  function browserName() {
    const ua = navigator.userAgent;
    const family = /Edg\//.test(ua) ? "Edge" : /Firefox\//.test(ua) ? "Firefox" : /Chrom(e|ium)\//.test(ua) ? "Chrome"
      : /Safari\//.test(ua) ? "Safari" : "Browser";
    return family + " " + (navigator.platform || "unknown");
  }

  // ---- controllers (the standard mapping) ----
  function readPads(out) {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter((p) => p && p.connected) : [];
    let n = 0;
    for (const p of pads.slice(0, 4)) {
      const held = (i) => (p.buttons[i] && p.buttons[i].pressed ? 1 : 0);
      const axis = (i) => Math.max(-32768, Math.min(32767, Math.round((p.axes[i] || 0) * 32767)));
      HEAP32[out + n * 4] = p.index;
      HEAP32[out + n * 4 + 1] = held(0) | held(1) << 1 | held(9) << 2 | held(12) << 3 | held(13) << 4 |
        held(14) << 5 | held(15) << 6;
      HEAP32[out + n * 4 + 2] = axis(0);
      HEAP32[out + n * 4 + 3] = axis(1);
      ++n;
    }
    return n;
  }

  // ---- the test hook: a key script played frame by frame, pictures of chosen frames ----
  let test = null;
  if (query.has("test")) {
    // The program waits until the test hands over its script.
    Module.preRun = (Module.preRun || []).concat([() => addRunDependency("test-hook")]);
    window.krTest = {
      start(script, frames) {
        test = { events: parseScript(script), frames: new Set(frames), pictures: {}, frame: -1 };
        pushScriptKeys(0);
        removeRunDependency("test-hook");
      },
      frame: () => (test ? test.frame : -1),
      picture(n) {
        const p = test && test.pictures[n];
        if (!p) return null;
        let s = "";
        for (let i = 0; i < p.bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, p.bytes.subarray(i, i + 0x8000));
        return { width: p.width, height: p.height, data: btoa(s) };
      },
    };
  }
  function parseScript(text) {
    const names = { space: 0x20, return: 0x0D, up: 0x26, down: 0x28, left: 0x25, right: 0x27, f1: 0x70 };
    const list = [];
    for (const raw of text.split("\n")) {
      const line = raw.split("#")[0].trim();
      if (!line) continue;
      const [frame, dir, key] = line.split(/\s+/);
      if (names[key] !== undefined) list.push([Number(frame), dir === "down", names[key]]);
    }
    return list;
  }
  function pushScriptKeys(frame) {
    // (No destructuring in for-of: the build's script minifier mangles it.)
    for (const e of test.events)
      if (e[0] === frame) keys.push(e[1] ? e[2] | 0x100 : e[2]);
  }
  function afterTick(frame) {
    // The canvas still shows the frame before this one: its picture is taken now.
    if (test.frames.has(frame - 1)) {
      const img = context.getImageData(0, 0, canvas.width, canvas.height);
      // Only what the test compares is kept: RGB of every pixel.
      const rgb = new Uint8Array(img.width * img.height * 3);
      for (let i = 0, j = 0; i < img.data.length; i += 4, j += 3) {
        rgb[j] = img.data[i];
        rgb[j + 1] = img.data[i + 1];
        rgb[j + 2] = img.data[i + 2];
      }
      test.pictures[frame - 1] = { width: img.width, height: img.height, bytes: rgb };
    }
    test.frame = frame;
    pushScriptKeys(frame + 1);
  }


  // ---- dialogs: built from the templates, in dialog units (1/4 of the font's mean width, 1/8
  // of its height); they stack, and the program takes each one's commands from its queue ----
  const dialogs = (() => {
    const open = new Map();
    let next = 1;
    const german = () => (navigator.language || "").toLowerCase().startsWith("de");
    function scaleFor(width) {
      return Math.max(0.6, Math.min(1.35, (window.innerWidth - 12) / (width * 1.5 + 2)));
    }
    function make(title, className, close) {
      const el = document.createElement("div");
      el.className = "dialog " + className;
      el.setAttribute("role", "dialog");
      el.setAttribute("aria-modal", "true");
      const caption = document.createElement("div");
      caption.className = "caption";
      caption.textContent = title;
      el.appendChild(caption);
      const d = { el, caption, queue: [], controls: new Map(), defaultId: 0, close };
      el.addEventListener("keydown", (e) => {
        if (e.key === "Enter" && e.target.tagName !== "TEXTAREA" && e.target.tagName !== "BUTTON") {
          e.preventDefault();
          if (d.defaultId) d.queue.push(d.defaultId);
        } else if (e.key === "Escape") {
          e.preventDefault();
          if (d.close) d.queue.push(d.close);
        }
        e.stopPropagation();
      });
      open.set(next, d);
      return next++;
    }
    function create(title, width, height, systemMenu) {
      const h = make(title, "template", 2);
      const d = open.get(h);
      d.k = scaleFor(width);
      d.body = document.createElement("div");
      d.body.className = "body";
      d.body.style.width = width * 1.5 * d.k + "px";
      d.body.style.height = height * 1.625 * d.k + "px";
      d.body.style.fontSize = 11 * d.k + "px";
      d.el.appendChild(d.body);
      if (systemMenu) {
        const x = document.createElement("button");
        x.type = "button";
        x.className = "close";
        x.setAttribute("aria-label", german() ? "Schlie\u00dfen" : "Close");
        x.textContent = "\u00d7";
        x.addEventListener("click", () => d.queue.push(2));
        d.caption.appendChild(x);
      }
      return h;
    }
    function control(h, id, kind, x, y, width, height, style, text) {
      const d = open.get(h);
      if (!d) return;
      let el;
      const shown = /^\[.*\]$/.test(text) ? "" : text;  // a string-table key: the procedure sets the text
      if (kind <= 1) {
        el = document.createElement("button");
        el.type = "button";
        el.textContent = shown;
        el.addEventListener("click", () => d.queue.push(id));
        if (kind === 1) {
          el.classList.add("default");
          d.defaultId = id;
        }
      } else if (kind === 2) {
        el = document.createElement(style & 1 ? "textarea" : "input");
        if (!(style & 1)) el.type = style & 8 ? "password" : "text";
        if (style & 2) el.readOnly = true;
        el.autocomplete = "off";
        el.spellcheck = false;
        el.value = shown;
      } else if (kind === 3) {
        el = document.createElement("fieldset");
        const legend = document.createElement("legend");
        legend.textContent = shown;
        el.appendChild(legend);
      } else {
        el = document.createElement("div");
        el.className = "static";
        el.textContent = shown;
      }
      el.dataset.control = String(id);
      el.style.left = x * 1.5 * d.k + "px";
      el.style.top = y * 1.625 * d.k + "px";
      el.style.width = width * 1.5 * d.k + "px";
      el.style.height = height * 1.625 * d.k + "px";
      if (kind === 3) el.style.pointerEvents = "none";
      d.body.appendChild(el);
      d.controls.set(id, el);
    }
    function show(h) {
      const d = open.get(h);
      if (!d) return;
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      document.getElementById("dialogs").appendChild(d.el);
      if (!d.el.contains(document.activeElement)) {
        const first = d.el.querySelector("input:not([readonly]), button.default, button");
        if (first) first.focus();
      }
    }
    function close(h) {
      const d = open.get(h);
      if (!d) return;
      d.el.remove();
      open.delete(h);
      // The keys go back to the game.
      if (!open.size && document.activeElement) document.activeElement.blur();
    }
    function setText(h, id, text) {
      const d = open.get(h);
      const el = d && d.controls.get(id);
      if (!el) return;
      if (el.tagName === "INPUT" || el.tagName === "TEXTAREA") el.value = text;
      else if (el.tagName === "FIELDSET") el.firstChild.textContent = text;
      else el.textContent = text;
    }
    function getText(h, id) {
      const d = open.get(h);
      const el = d && d.controls.get(id);
      if (!el) return "";
      if (el.tagName === "INPUT" || el.tagName === "TEXTAREA") return el.value;
      return el.tagName === "FIELDSET" ? el.firstChild.textContent : el.textContent;
    }
    function message(text, caption, kind) {
      const answers = kind === 0 ? [[1, "OK"]] : kind === 1 ? [[1, "OK"], [2, german() ? "Abbrechen" : "Cancel"]]
        : [[6, german() ? "Ja" : "Yes"], [7, german() ? "Nein" : "No"]];
      const h = make(caption, "message", kind === 2 ? 0 : kind === 1 ? 2 : 1);
      const d = open.get(h);
      const body = document.createElement("div");
      body.className = "body";
      body.textContent = text;
      const row = document.createElement("div");
      row.className = "row";
      for (const a of answers) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = a[1];
        b.dataset.answer = String(a[0]);
        b.addEventListener("click", () => d.queue.push(a[0]));
        row.appendChild(b);
      }
      d.defaultId = answers[0][0];
      d.el.append(body, row);
      show(h);
      row.firstChild.focus();
      return h;
    }
    return {
      create, control, show, close, setText, getText, message,
      setTitle(h, text) { const d = open.get(h); if (d) d.caption.textContent = text; },
      take(h) { const d = open.get(h); return d && d.queue.length ? d.queue.shift() : 0; },
      busy(h, on) {
        const d = open.get(h);
        if (!d) return;
        d.el.classList.toggle("busy", on);
        for (const el of d.el.querySelectorAll("button, input, textarea")) el.disabled = on;
      },
      focus(h, id) { const d = open.get(h); const el = d && d.controls.get(id); if (el) el.focus(); },
      open: () => open.size > 0,
      wantsGameKey: () => false,
    };
  })();


  // ---- sound: the program's mix in one worklet, the synthesizer in another ----
  const audio = (() => {
    const LEAD = 0.12;  // seconds mixed ahead of the audio clock
    let ctx = null, effects = null, sent = 0, held = false, last = 0, rate = 44100;
    let synth = null, sequencer = null, musicGain = null, musicLoading = null, volume = 1;
    async function open() {
      try {
        ctx = new AudioContext({ sampleRate: 44100, latencyHint: "interactive" });
        rate = ctx.sampleRate;
        await ctx.audioWorklet.addModule("effects-worklet.js");
        effects = new AudioWorkletNode(ctx, "kruglauf-effects", { numberOfInputs: 0, outputChannelCount: [2] });
        effects.connect(ctx.destination);
      } catch (e) {
        console.warn("kruglauf: no sound:", e);
        ctx = null;
        return 0;
      }
      // Browsers start sound only after the player has done something on the page.
      const wake = () => { if (ctx.state === "suspended" && !held) ctx.resume(); };
      for (const type of ["keydown", "pointerdown", "touchstart"]) window.addEventListener(type, wake, true);
      last = performance.now();
      setInterval(pump, 20);
      return rate;
    }
    function pump() {
      const now = performance.now();
      let frames;
      if (ctx.state === "running") {
        const clock = Math.round(ctx.currentTime * rate);
        if (sent < clock) sent = clock;  // fell behind (the tab slept): carry on from now
        frames = Math.round((ctx.currentTime + LEAD) * rate) - sent;
      } else {
        // Not heard yet: the sounds move on with the time, unheard, so that nothing old plays later.
        frames = held ? 0 : Math.round((now - last) * rate / 1000);
      }
      last = now;
      if (frames < 128) return;
      blockStart = sent;
      const ptr = Module._kr_audio_render(frames);
      if (!ptr) return;
      if (ctx.state === "running") {
        effects.port.postMessage(HEAPF32.slice(ptr >> 2, (ptr >> 2) + frames * 2));
        sent += frames;
      }
    }
    let blockStart = 0;
    function hold(on) {
      held = on;
      if (!ctx) return;
      if (on) {
        effects.port.postMessage("flush");
        ctx.suspend();
      } else {
        ctx.resume();
      }
    }
    function prepareMusic() {
      if (musicLoading || !ctx) return;
      musicLoading = (async () => {
        await ctx.audioWorklet.addModule("libfluidsynth-2.4.6.js");
        await ctx.audioWorklet.addModule("js-synthesizer.worklet.min.js");
        await loadScript("js-synthesizer.min.js");
        const s = new JSSynth.AudioWorkletNodeSynthesizer();
        s.init(rate);
        const node = s.createAudioNode(ctx);
        musicGain = ctx.createGain();
        musicGain.gain.value = volume;
        node.connect(musicGain);
        musicGain.connect(ctx.destination);
        s.setGain(0.5);  // the synthesizer's own default is far quieter than the effects
        const font = await fetch("soundfont.sf2");
        if (!font.ok) throw new Error("soundfont: HTTP " + font.status);
        await s.loadSFont(await font.arrayBuffer());
        const seq = await s.createSequencer();
        await seq.registerSynthesizer(s);
        synth = s;
        sequencer = seq;
        document.body.dataset.music = "ready";
      })().catch((e) => {
        console.warn("kruglauf: no music:", e);
        document.body.dataset.music = "none";
      });
    }
    function loadScript(src) {
      return new Promise((resolve, reject) => {
        const el = document.createElement("script");
        el.src = src;
        el.onload = resolve;
        el.onerror = () => reject(new Error("cannot load " + src));
        document.head.appendChild(el);
      });
    }
    function musicEvent(status, d1, d2, offset) {
      if (!sequencer || ctx.state !== "running") return;
      // The event's time in the block being mixed, as a delay from the audio clock's now.
      const delay = Math.max(0, ((blockStart + offset) / rate - ctx.currentTime) * 1000);
      const channel = status & 15;
      let e = null;
      switch (status & 0xF0) {
      case 0x80: e = { type: "noteoff", channel, key: d1 }; break;
      case 0x90: e = d2 ? { type: "noteon", channel, key: d1, vel: d2 } : { type: "noteoff", channel, key: d1 }; break;
      case 0xA0: e = { type: "keypressure", channel, key: d1, value: d2 }; break;
      case 0xB0: e = { type: "controlchange", channel, control: d1, value: d2 }; break;
      case 0xC0: e = { type: "programchange", channel, preset: d1 }; break;
      case 0xD0: e = { type: "channelpressure", channel, value: d1 }; break;
      case 0xE0: e = { type: "pitchbend", channel, value: d1 | d2 << 7 }; break;
      default: return;  // system messages are not played
      }
      sequencer.sendEventAt(e, delay, false);
    }
    function musicSilence() {
      if (!synth) return;
      sequencer.removeAllEvents();
      synth.midiAllSoundsOff(-1);
      for (let ch = 0; ch < 16; ++ch) synth.midiControl(ch, 121, 0);
    }
    function musicVolume(g) {
      volume = g;
      if (musicGain) musicGain.gain.setTargetAtTime(g, ctx.currentTime, 0.01);
    }
    return {
      open, hold, prepareMusic, musicEvent, musicSilence, musicVolume,
      state: () => (ctx ? ctx.state : "none"),
    };
  })();

  // ---- the score report's machine facts ----
  let wasmSum = null;
  function crc32(bytes) {
    let table = crc32.table;
    if (!table) {
      table = crc32.table = new Uint32Array(256);
      for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
      }
    }
    let crc = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }
  // The program is loaded here rather than by the runtime, so that its bytes are summed as they
  // arrive: the report names the code that runs.
  Module.instantiateWasm = (imports, done) => {
    fetch(locateFile("kruglauf.wasm"), { credentials: "same-origin" })
      .then((r) => {
        if (!r.ok) throw new Error("kruglauf.wasm: HTTP " + r.status);
        return r.arrayBuffer();
      })
      .then((buffer) => {
        const bytes = new Uint8Array(buffer);
        wasmSum = { crc: crc32(bytes), size: bytes.length };
        return WebAssembly.instantiate(bytes, imports);
      })
      .then((result) => done(result.instance, result.module))
      .catch((e) => {
        document.body.dataset.state = "failed";
        document.getElementById("loading").textContent =
          "Kruglauf konnte nicht geladen werden. / Kruglauf could not be loaded.";
        console.error("kruglauf: the program could not be loaded:", e);
      });
    return {};
  };
  // Milliseconds of the program's work between two sleeps, for the page's benchmark.
  const work = [];
  function frameWork(ms) {
    if (work.length < 100000) work.push(ms);
  }
  function speedFigure() {
    const end = performance.now() + 50;
    let count = 0;
    while (performance.now() < end) {
      Math.floor(Date.now() / 1000);
      ++count;
    }
    return Math.min(0x7FFFFFFF, count * 40);
  }

  // The page's own server for everything online; set before the program reads its configuration.
  Module.preRun = (Module.preRun || []).concat([() => {
    ENV.KRUGLAUF_SCORE_HOST = location.host;
    ENV.KRUGLAUF_WEB_HOST = location.host;
    ENV.KRUGLAUF_REDIRECT_HOST = location.host;
  }]);

  return {
    latin1, toLatin1Bytes, inFront, post,
    takeKey: () => (keys.length ? keys.shift() : -1),
    takeEvent: () => events.shift(),
    createWindow, resizeClient, paint, clientSize, areaSize, setZoom,
    menuBegin: () => { menuModel = []; },
    menuItem: (depth, id, text, checkable, checked, submenu) => menuModel.push({ depth, id, text, checkable, checked, submenu }),
    menuEnd,
    button,
    fullScreen(on) {
      if (on) requestFullScreen();
      else if (document.fullscreenElement) { fullScreenOurs = false; document.exitFullscreen().catch(() => {}); }
    },
    destroyWindow() { document.body.dataset.state = "ended"; },
    storageUsable, storageGet, storageSet,
    fetch: fetchBytes, openTab, browserName, readPads,
    wasmSum: () => wasmSum, speedFigure, frameWork, frameWorkList: () => work.slice(),
    testRun: () => test !== null,
    debug: () => query.has("debug"),
    afterTick,
    started() { document.body.dataset.state = "title"; },
    ended() { document.body.dataset.state = "ended"; },
    dialogs,
    audio,
  };
})();
