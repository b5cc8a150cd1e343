// Drives the web build in a headless browser for the tests and the frame-rate benchmark: a static
// server for build/web on 127.0.0.1, and puppeteer-core driving the installed Chromium (over the
// DevTools protocol) or Firefox ESR (over WebDriver BiDi, on the X display that DISPLAY names,
// where Firefox has WebGL): real key, mouse and touch input, and screenshots decoded into RGB
// pictures. ZUL_BROWSER chooses the browser: chromium (the default) or firefox.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

export const BROWSER = process.env.ZUL_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(BROWSER)) throw new Error(`ZUL_BROWSER is ${BROWSER}: expected chromium or firefox`);
const IN_FIREFOX = BROWSER === 'firefox';

const CONTENT_TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.ico': 'image/x-icon',
};

// Serves the files of one folder, nothing outside it; a folder's own address is its index.html.
// setOnline(false) makes it drop every request unanswered, as an unreachable server does.
export async function serveFolder(folder) {
  const root = path.resolve(folder);
  let online = true;
  const server = http.createServer((request, response) => {
    if (!online) {
      request.socket.destroy();
      return;
    }
    let file = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (file === root || file.endsWith(path.sep)) file = path.join(file, 'index.html');
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    setOnline: (value) => {
      online = value;
      if (!online) server.closeAllConnections();
    },
    close: () => server.close(),
  };
}

// The installed browser's program, found on PATH as the shell would.
function installed(command) {
  for (const folder of (process.env.PATH || '').split(':')) {
    const file = path.join(folder || '.', command);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {
      // not in this folder
    }
  }
  throw new Error(`${command} is not on PATH`);
}

// WebGL runs on SwiftShader, Chromium's software GL; nothing reaches out to the network.
// Chromium's sandbox refuses to start as root, so only then is it left out.
function chromiumArguments({ webgl }) {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  if (!webgl) args.push('--disable-3d-apis');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// Firefox draws WebGL with Mesa's GL on the X display; its scrollbars take no room, as puppeteer's
// Chromium hides them and a phone's float over the page; its downloads go to the test's folder
// without asking and without opening the downloads panel, which would take the page's focus; the
// storage's persistence prompt, which a headless browser cannot show, is answered yes, as
// Chromium answers a page that a user has interacted with; and, as with
// Chromium's flags, nothing reaches out to the network (updates, safe browsing, portal checks).
function firefoxPreferences({ webgl, downloads, storageLimit }) {
  return {
    'webgl.disabled': !webgl,
    ...(storageLimit ? { 'dom.quotaManager.temporaryStorage.fixedLimit': Math.floor(storageLimit / 1024) } : {}),
    'ui.useOverlayScrollbars': 1,
    'browser.download.folderList': 2,
    'browser.download.dir': downloads,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.start_downloads_in_tmp_dir': false,
    'browser.download.alwaysOpenPanel': false,
    'dom.storageManager.prompt.testing': true,
    'dom.storageManager.prompt.testing.allow': true,
    'app.update.auto': false,
    'app.update.enabled': false,
    'browser.safebrowsing.malware.enabled': false,
    'browser.safebrowsing.phishing.enabled': false,
    'network.captive-portal-service.enabled': false,
    'network.connectivity-service.enabled': false,
  };
}

const PROTOCOL_TIMEOUT_MS = 300000;
// A browser's start or a page load may take this long on a slow machine.
const PAGE_LOAD_MS = 120000;
// A few frames may take this long while the program saves or loads, or the machine is busy.
const FRAME_WAIT_MS = 60000;
// A picture settles within this many frames (a turn, a zoom, a texture or a world shown), and is
// given a minute at least.
const SETTLE_FRAMES = 600;
const SETTLE_MIN_MS = 60000;

// The browser with a fresh profile; with { webgl: false } one that gives pages no WebGL, and in
// Firefox with { storageLimit: bytes } one whose sites may store that much in all (its driver
// cannot set an origin's quota in a running browser). Returns the first page, openPage() for
// another tab of the same profile (so with the same storage), the folder that downloads go to,
// and close().
export async function openBrowser({ webgl = true, storageLimit = 0 } = {}) {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-downloads-'));
  const browser = IN_FIREFOX
    ? await puppeteer.launch({
      browser: 'firefox', executablePath: installed('firefox-esr'), headless: true, defaultViewport: null,
      extraPrefsFirefox: firefoxPreferences({ webgl, downloads, storageLimit }), protocolTimeout: PROTOCOL_TIMEOUT_MS, timeout: PAGE_LOAD_MS,
    })
    : await puppeteer.launch({
      browser: 'chrome', executablePath: installed('chromium'), headless: true, pipe: true, defaultViewport: null,
      args: chromiumArguments({ webgl }), downloadBehavior: { policy: 'allow', downloadPath: downloads },
      protocolTimeout: PROTOCOL_TIMEOUT_MS, timeout: PAGE_LOAD_MS,
    });
  const wrap = async (opened) => {
    const page = new Page(opened);
    await page.prepare();
    return page;
  };
  // Firefox never gives its first tab the focus (document.hasFocus() stays false, so a click
  // focuses nothing and full screen is refused); a tab opened after it has it, as a user's does.
  let [first] = await browser.pages();
  if (IN_FIREFOX || !first) {
    const initial = first;
    first = await browser.newPage();
    if (initial) await initial.close();
  }
  return {
    page: await wrap(first),
    openPage: async () => wrap(await browser.newPage()),
    downloads,
    // The browser is asked to close with all its processes; only if it does not is it killed.
    close: async () => {
      const closed = browser.close().then(() => 'closed', () => 'failed');
      if (await Promise.race([closed, sleep(10000).then(() => 'timeout')]) !== 'closed') browser.process()?.kill('SIGKILL');
      fs.rmSync(downloads, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long the tests wait, generous for a slow, busy machine: for what a key press, a tap or a
// call into the page does, and for a save or a load (seventeen one-second steps and the store).
export const WAIT_MS = 60000;
export const SAVE_WAIT_MS = 180000;
// The share of a picture that a spinning cube in view may change from frame to frame: a view
// that the mouse or a finger turned or flew to, whose place depends on how many frames the hold
// lasted, may show one.
export const SPINNING_CUBE_SHARE = 0.01;

// What Firefox's WebDriver BiDi cannot do that a test would ask of it.
const FIREFOX_LACKS = {
  'quota override': 'WebDriver BiDi cannot set an origin\'s storage quota in a running browser',
  'touch cancel': 'WebDriver BiDi cannot cancel a touch',
};

// The keys the tests press, by the names the drivers know them by.
function keyFor(name) {
  if (['Escape', 'Tab', 'Enter', 'Control', '[', ']'].includes(name) || /^(F[1-9]|[0-9]|[a-z])$/.test(name)) return name;
  throw new Error(`no key named ${name}`);
}

class Page {
  constructor(page) {
    this.page = page;
    this.console = [];
    this.fingers = [];  // Firefox: the touch handles of the fingers down, the first one first
    this.touchScreen = false;  // Firefox: whether the page has been given touch
    page.on('console', (message) => this.console.push(message.text()));
    page.on('pageerror', (error) => this.console.push(`exception: ${error.message}`));
  }

  // The browser's name, and why it cannot do what feature names ('' when it can).
  get browser() { return BROWSER; }

  lacks(feature) {
    return IN_FIREFOX ? FIREFOX_LACKS[feature] || '' : '';
  }

  // A page of 1400 x 1100 CSS pixels at one device pixel each, which believes it has the focus
  // (in Firefox the tab in front has it: see openBrowser).
  async prepare() {
    if (!IN_FIREFOX) {
      this.cdp = await this.page.createCDPSession();
      await this.cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    }
    await this.emulateDesktop();
  }

  // A DevTools command to this page: Chromium only.
  async send(method, params = {}) {
    if (IN_FIREFOX) throw new Error(`${method} is a DevTools command, which Firefox does not have`);
    return this.cdp.send(method, params);
  }

  // Firefox's driver reloads the page whenever touch is switched on or off, so there a desktop
  // screen keeps the touch of the phone before it; it takes the mouse all the same.
  async emulateDesktop() {
    if (IN_FIREFOX) {
      await this.page.setViewport({ width: 1400, height: 1100, deviceScaleFactor: 1, isMobile: false, hasTouch: this.touchScreen });
      return;
    }
    await this.cdp.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 1100, deviceScaleFactor: 1, mobile: false });
    await this.cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  }

  // A phone or tablet screen of width x height CSS pixels at three device pixels each, touched
  // with fingers instead of a mouse.
  async emulateTouchScreen(width, height) {
    if (IN_FIREFOX) {
      this.touchScreen = true;
      await this.page.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      return;
    }
    await this.cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
    await this.cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  // The page opened, running, with the keyboard on the picture (as a click into it gives it).
  async open(url) {
    await this.navigate(url);
    await this.waitForFrames('the program showed no frames');
    await this.focusPicture();
  }

  async focusPicture() {
    await this.evaluate('Module.canvas.focus()');
  }

  // Settles once the new page has loaded, so that Module is the new page's.
  async navigate(url) {
    await this.page.goto(url, { waitUntil: 'load', timeout: PAGE_LOAD_MS });
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load', timeout: PAGE_LOAD_MS });
    await this.waitForFrames('the program showed no frames after the reload');
    await this.focusPicture();
  }

  async waitForFrames(what) {
    await this.waitFor('typeof Module !== "undefined" && Module.zulFrames && Module.zulFrames.frames > 3', PAGE_LOAD_MS, what);
  }

  // Waits until the program has shown this many more frames.
  // Once the program has ended it draws no more, so then the browser's own frames are awaited.
  async nextFrames(count) {
    if (await this.evaluate('Module.zulExitCode !== null')) {
      await this.evaluate(`new Promise((resolve) => { let left = ${count}; const next = () => (left-- > 0 ? requestAnimationFrame(next) : resolve()); next(); })`);
      return;
    }
    const frames = await this.evaluate('Module.zulFrames.frames');
    await this.waitFor(`Module.zulFrames.frames >= ${frames + count}`, FRAME_WAIT_MS, `${count} more frames after frame ${frames}`);
  }

  async evaluate(expression) {
    try {
      return await this.page.evaluate(expression);
    } catch (error) {
      throw new Error(`${expression}: ${error.message}`);
    }
  }

  // Waits until expression holds (or the promise it gives settles with a true value); the failure
  // says what was awaited and what the page showed.
  async waitFor(expression, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      if (await this.evaluate(`Promise.resolve(${expression}).then((value) => !!value)`)) return;
      if (Date.now() > deadline) throw new Error(`${what} within ${timeoutMs / 1000} s (awaited: ${expression}); the page showed ${await this.state()}`);
      await sleep(200);
    }
  }

  // What the page shows, for failure messages: the frame count and the lines under the picture.
  async state() {
    return this.evaluate(`(() => {
      const text = (id) => (document.getElementById(id) || {}).textContent || '';
      const frames = typeof Module !== 'undefined' && Module.zulFrames ? Module.zulFrames.frames : 'no';
      return frames + ' frames, the line "' + text('status') + '", the storage line "' + text('storage') + '"';
    })()`).catch((error) => `nothing readable (${error.message})`);
  }

  async bringToFront() {
    await this.page.bringToFront();
  }

  // Runs source in every document this page loads from now on, before the document's own scripts.
  async beforeEveryLoad(source) {
    await this.page.evaluateOnNewDocument(source);
  }

  // Types text with real key presses into whatever has the focus.
  async type(text) {
    await this.page.keyboard.type(text);
  }

  // Chooses the file in the file input that selector names, as the user's file dialog does.
  async chooseFile(selector, file) {
    const input = await this.page.$(selector);
    await input.uploadFile(file);
    await input.dispose();
  }

  // Removes the origin's IndexedDB databases. Chromium clears them as "clear site data" does,
  // closing the page's connections at once; Firefox's driver cannot, so there the page deletes
  // them, as another page of the address would, once its connections have closed.
  async clearStorage(origin) {
    if (!IN_FIREFOX) {
      await this.cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
      return;
    }
    await this.evaluate(`indexedDB.databases().then((all) => Promise.all(all.map((db) => new Promise((resolve, reject) => {
      const deleting = indexedDB.deleteDatabase(db.name);
      deleting.onsuccess = resolve;
      deleting.onerror = () => reject(deleting.error);
    }))))`);
  }

  // The origin's storage quota in bytes, or the browser's own again without bytes: Chromium only.
  async overrideQuota(origin, bytes) {
    await this.send('Storage.overrideQuotaForOrigin', bytes === undefined ? { origin } : { origin, quotaSize: bytes });
  }

  async keyEvent(type, name) {
    const key = keyFor(name);
    await (type === 'keyDown' ? this.page.keyboard.down(key) : this.page.keyboard.up(key));
  }

  // A press held long enough for the program's loop to see the key down over several frames.
  async press(name, holdMs = 300) {
    await this.keyEvent('keyDown', name);
    await sleep(holdMs);
    await this.keyEvent('keyUp', name);
  }

  async pressWithControl(name, holdMs = 300) {
    await this.keyEvent('keyDown', 'Control');
    await this.keyEvent('keyDown', name);
    await sleep(holdMs);
    await this.keyEvent('keyUp', name);
    await this.keyEvent('keyUp', 'Control');
  }

  // mouseMoved, mousePressed or mouseReleased at the page point (x, y), with the button named.
  async mouse(type, x, y, button = 'none') {
    await this.page.mouse.move(x, y);
    if (type === 'mousePressed') await this.page.mouse.down({ button });
    if (type === 'mouseReleased') await this.page.mouse.up({ button });
  }

  // Fingers at these [x, y] page points, the first one first: every finger that is down, for
  // touchStart and touchMove; none for touchEnd and touchCancel, which lift all of them.
  async touch(type, points = []) {
    if (!IN_FIREFOX) {
      await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
      return;
    }
    if (type === 'touchCancel') throw new Error(this.lacks('touch cancel'));
    if (type === 'touchEnd') {
      for (const finger of this.fingers.splice(0)) await finger.end();
      return;
    }
    for (const [index, [x, y]] of points.entries()) {
      if (index < this.fingers.length) await this.fingers[index].move(x, y);
      else this.fingers.push(await this.page.touchscreen.touchStart(x, y));
    }
  }

  // The page rectangle of the element that selector names: { x, y, width, height }.
  async boxOf(selector) {
    return this.evaluate(`(() => {
      const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return { x: box.x, y: box.y, width: box.width, height: box.height };
    })()`);
  }

  // A finger put down on the centre of the element that selector names and lifted at once: both
  // go to the browser together, so the page may get them between two frames.
  async tap(selector) {
    const box = await this.boxOf(selector);
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    if (IN_FIREFOX) {
      await this.page.touchscreen.tap(x, y);
      return;
    }
    await Promise.all([this.touch('touchStart', [[x, y]]), this.touch('touchEnd')]);
  }

  // The 320 x 240 frame behind the picture as the page shows it, at whatever size; steady: once
  // it has settled (see steadyScreenshot).
  async shownFrame({ steady = false } = {}) {
    const box = await this.boxOf('#canvas');
    return unzoom(steady ? await this.steadyScreenshot(box.width, box.height) : await this.screenshot(box.width, box.height));
  }

  async canvasSize() {
    return this.evaluate('[Module.canvas.width, Module.canvas.height, Module.canvas.getBoundingClientRect().width]');
  }

  // The canvas's picture as the page shows it (or the page's rectangle from x, y), as an RGB
  // picture, in device pixels.
  async screenshot(width, height, x = 0, y = 0) {
    if (IN_FIREFOX) {
      return decodePng(Buffer.from(await this.page.screenshot({ type: 'png', clip: { x, y, width, height } })));
    }
    // The session that emulates the screen takes the picture, at its device pixels.
    const { data } = await this.cdp.send('Page.captureScreenshot', { format: 'png', clip: { x, y, width, height, scale: 1 } });
    return decodePng(Buffer.from(data, 'base64'));
  }

  // The shown picture once it has settled: the same in two screenshots with at least one frame
  // drawn between them, but for at most `moving` of its pixels (a fraction) where a view may hold
  // a turret's or marker's spinning cube, which never settles. The deadline grows with the frame
  // time seen meanwhile, so a slow machine gets as many frames as a fast one.
  async steadyScreenshot(width, height, { moving = 0 } = {}) {
    const started = Date.now();
    let slowestFrameMs = 0;
    let last = await this.screenshot(width, height);
    for (;;) {
      const before = Date.now();
      await this.nextFrames(2);
      slowestFrameMs = Math.max(slowestFrameMs, (Date.now() - before) / 2);
      const shot = await this.screenshot(width, height);
      const differing = differingPixels(shot, last);
      if (differing <= moving * width * height) return shot;
      const timeoutMs = Math.max(SETTLE_MIN_MS, SETTLE_FRAMES * slowestFrameMs);
      if (Date.now() - started > timeoutMs) {
        const kept = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-unsettled-'));
        writePpm(path.join(kept, 'before.ppm'), last);
        writePpm(path.join(kept, 'after.ppm'), shot);
        throw new Error(`the picture did not settle within ${Math.round(timeoutMs / 1000)} s (${SETTLE_FRAMES} frames of `
          + `${Math.round(slowestFrameMs)} ms, or a minute): the last two screenshots, two frames apart, differ in `
          + `${differing} pixels (${differingBox(shot, last)}, both in ${kept}); the page showed ${await this.state()}`);
      }
      last = shot;
    }
  }
}

// ---- Pictures: { width, height, rgb } with rows top first, three bytes a pixel ----

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The PNG files Chromium writes: 8 bits a channel, RGB or RGBA, not interlaced.
export function decodePng(file) {
  let width = 0;
  let height = 0;
  let colourType = 0;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('ascii', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG layout');
      colourType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[colourType];
  if (!channels) throw new Error(`unexpected PNG colour type ${colourType}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? rows[y * stride + i - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      rows[y * stride + i] = (line[i] + predictor) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; p++) rows.copy(rgb, p * 3, p * channels, p * channels + 3);
  return { width, height, rgb };
}

export function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${file} is not an 8-bit PPM`);
  return { width: Number(header[1]), height: Number(header[2]), rgb: bytes.subarray(header[0].length) };
}

export function writePpm(file, picture) {
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`), picture.rgb]));
}

export function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) throw new Error(`pictures of ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let differing = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) differing++;
  }
  return differing;
}

// Where two pictures of one size differ, for failure messages: "x0..x1, y0..y1" (top row 0).
export function differingBox(a, b) {
  let [left, top, right, bottom] = [a.width, a.height, -1, -1];
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] === b.rgb[i] && a.rgb[i + 1] === b.rgb[i + 1] && a.rgb[i + 2] === b.rgb[i + 2]) continue;
    const x = (i / 3) % a.width;
    const y = Math.floor(i / 3 / a.width);
    [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
  }
  return right < 0 ? 'nowhere' : `x ${left}..${right}, y ${top}..${bottom} of ${a.width}x${a.height}`;
}

// The picture with the rows [top, bottom) blacked out.
export function outsideRows(picture, [top, bottom]) {
  const rgb = Buffer.from(picture.rgb);
  rgb.fill(0, top * picture.width * 3, bottom * picture.width * 3);
  return { ...picture, rgb };
}

// The 320 x 240 picture behind a zoomed one, sampled at each block's centre. A zoom that is not
// whole (a picture the page shows smaller or larger) has blocks of uneven size; their centres
// still show their pixel's colour, as the picture is shown without smoothing.
export function unzoom(picture, zoom = picture.width / 320) {
  const rgb = Buffer.alloc(320 * 240 * 3);
  const centre = (n) => Math.floor((n + 0.5) * zoom);
  for (let y = 0; y < 240; y++) {
    for (let x = 0; x < 320; x++) {
      const from = (centre(y) * picture.width + centre(x)) * 3;
      picture.rgb.copy(rgb, (y * 320 + x) * 3, from, from + 3);
    }
  }
  return { width: 320, height: 240, rgb };
}

// runTest(browser, server, body, cleanup): runs one test script's BODY. A failure prints its
// message and the page's last console lines; then the browser and the server are closed, CLEANUP
// runs, and the process ends with 1 after a failure, else 0.
export async function runTest(browser, server, body, cleanup = () => {}) {
  let failed = false;
  try {
    await body();
  } catch (error) {
    failed = true;
    console.error(`FAIL: ${error.message}`);
    console.error(`--- the page's console:\n${browser.page.console.slice(-20).join('\n')}`);
  } finally {
    await browser.close();
    server.close();
    cleanup();
  }
  process.exit(failed ? 1 : 0);
}

