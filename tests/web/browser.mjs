// Drives the web build in headless Chromium for the tests and the frame-rate benchmark: a static
// server for build/web on 127.0.0.1, Chromium spoken to over the DevTools protocol on a pipe,
// real key and mouse input through the protocol, and screenshots decoded into RGB pictures.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const CONTENT_TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of one folder, nothing outside it.
export async function serveFolder(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const file = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// WebGL runs on SwiftShader, Chromium's software GL; nothing reaches out to the network.
function chromiumArguments(profile, extra) {
  const args = [
    '--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--remote-debugging-pipe',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', `--user-data-dir=${profile}`, ...extra, 'about:blank',
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  return args;
}

// Chromium with a fresh profile and these further arguments; returns a page session and close().
export async function openBrowser(extraArguments = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-chromium-'));
  const chromium = spawn('chromium', chromiumArguments(profile, extraArguments), { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  chromium.stderr.on('data', (data) => { log = (log + data).slice(-4000); });
  const pending = new Map();
  const listeners = [];
  let nextId = 1;
  let received = Buffer.alloc(0);
  // Messages on the pipe are JSON texts, each ended by a NUL byte.
  chromium.stdio[4].on('data', (data) => {
    received = Buffer.concat([received, data]);
    for (let end = received.indexOf(0); end >= 0; end = received.indexOf(0)) {
      const message = JSON.parse(received.subarray(0, end).toString());
      received = received.subarray(end + 1);
      const waiting = pending.get(message.id);
      if (waiting) {
        pending.delete(message.id);
        if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
        else waiting.resolve(message.result);
      } else {
        for (const listener of listeners) listener(message);
      }
    }
  });
  const exited = new Promise((resolve) => chromium.on('exit', resolve));
  exited.then(() => {
    for (const waiting of pending.values()) waiting.reject(new Error(`Chromium ended:\n${log}`));
  });
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject, method });
    chromium.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });

  const openPage = async () => {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const opened = new Page((method, params) => send(method, params, sessionId), listeners, sessionId);
    await opened.prepare();
    return opened;
  };
  const page = await openPage();
  return {
    page,
    // Another tab of the same browser and profile, so with the same storage.
    openPage,
    // A command to the browser itself, not to a page (downloads, for one).
    send: (method, params) => send(method, params),
    // Chromium is asked to close with all its processes; only if it does not is it killed.
    close: async () => {
      const closed = send('Browser.close').catch(() => {});
      const timeout = sleep(5000).then(() => 'timeout');
      if (await Promise.race([closed.then(() => exited), timeout]) === 'timeout') chromium.kill('SIGKILL');
      await exited;
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the key presses send: the DOM's key code is the protocol's windowsVirtualKeyCode.
const KEYS = {
  Escape: { code: 'Escape', key: 'Escape', keyCode: 27 },
  Tab: { code: 'Tab', key: 'Tab', keyCode: 9 },
  Enter: { code: 'Enter', key: 'Enter', keyCode: 13, text: '\r' },
  Control: { code: 'ControlLeft', key: 'Control', keyCode: 17 },
  '[': { code: 'BracketLeft', key: '[', keyCode: 219, text: '[' },
  ']': { code: 'BracketRight', key: ']', keyCode: 221, text: ']' },
};

function keyFor(name) {
  if (KEYS[name]) return KEYS[name];
  if (/^F[1-9]$/.test(name)) return { code: name, key: name, keyCode: 111 + Number(name.slice(1)) };
  if (/^[0-9]$/.test(name)) return { code: `Digit${name}`, key: name, keyCode: name.charCodeAt(0), text: name };
  if (/^[a-z]$/.test(name)) return { code: `Key${name.toUpperCase()}`, key: name, keyCode: name.toUpperCase().charCodeAt(0), text: name };
  throw new Error(`no key named ${name}`);
}

const CONTROL_MODIFIER = 2;

class Page {
  constructor(send, listeners, sessionId) {
    this.send = send;
    this.console = [];
    listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.consoleAPICalled') {
        this.console.push(message.params.args.map((a) => a.value).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        this.console.push(`exception: ${message.params.exceptionDetails.exception?.description}`);
      }
    });
  }

  // A page of 1400 x 1100 CSS pixels at one device pixel each, which believes it has the focus.
  async prepare() {
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.emulateDesktop();
    await this.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  }

  async emulateDesktop() {
    await this.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 1100, deviceScaleFactor: 1, mobile: false });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: false });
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

  async navigate(url) {
    await this.send('Page.navigate', { url });
  }

  async reload() {
    await this.send('Page.reload', { ignoreCache: true });
    await sleep(500);
    await this.waitForFrames('the program showed no frames after the reload');
    await this.focusPicture();
  }

  async waitForFrames(what) {
    await this.waitFor('typeof Module !== "undefined" && Module.zulFrames && Module.zulFrames.frames > 3', 60000, what);
  }

  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails) throw new Error(`${expression}: ${result.exceptionDetails.exception?.description}`);
    return result.result.value;
  }

  async waitFor(expression, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      if (await this.evaluate(`!!(${expression})`)) return;
      if (Date.now() > deadline) throw new Error(`${what} within ${timeoutMs / 1000} s`);
      await sleep(200);
    }
  }

  async keyEvent(type, name, modifiers = 0) {
    const key = keyFor(name);
    const params = { type, modifiers, code: key.code, key: key.key, windowsVirtualKeyCode: key.keyCode, nativeVirtualKeyCode: key.keyCode };
    if (type === 'keyDown' && key.text && !modifiers) params.text = key.text;
    await this.send('Input.dispatchKeyEvent', params);
  }

  // A press held long enough for the program's loop to see the key down over several frames.
  async press(name, holdMs = 300) {
    await this.keyEvent('keyDown', name);
    await sleep(holdMs);
    await this.keyEvent('keyUp', name);
  }

  async pressWithControl(name, holdMs = 300) {
    await this.keyEvent('keyDown', 'Control', CONTROL_MODIFIER);
    await this.keyEvent('keyDown', name, CONTROL_MODIFIER);
    await sleep(holdMs);
    await this.keyEvent('keyUp', name, CONTROL_MODIFIER);
    await this.keyEvent('keyUp', 'Control');
  }

  async mouse(type, x, y, button = 'none') {
    const buttons = { none: 0, left: 1, right: 2 }[button];
    await this.send('Input.dispatchMouseEvent', { type, x, y, button, buttons: type === 'mouseReleased' ? 0 : buttons, clickCount: 1 });
  }

  // A phone or tablet screen of width x height CSS pixels at three device pixels each, touched
  // with fingers instead of a mouse.
  async emulateTouchScreen(width, height) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  // Fingers at these [x, y] page points, the first one first: every finger that is down, for
  // touchStart and touchMove; none for touchEnd and touchCancel, which lift all of them.
  async touch(type, points = []) {
    await this.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  }

  // The page rectangle of the element that selector names: { x, y, width, height }.
  async boxOf(selector) {
    return this.evaluate(`(() => {
      const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return { x: box.x, y: box.y, width: box.width, height: box.height };
    })()`);
  }

  // A finger put down on the centre of the element that selector names and lifted at once: both
  // are sent before Chromium answers the first, so the page may get them between two frames.
  async tap(selector) {
    const box = await this.boxOf(selector);
    await Promise.all([this.touch('touchStart', [[box.x + box.width / 2, box.y + box.height / 2]]), this.touch('touchEnd')]);
  }

  // The 320 x 240 frame behind the picture as the page shows it, at whatever size; steady: once
  // two screenshots half a second apart agree.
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
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', clip: { x, y, width, height, scale: 1 } });
    return decodePng(Buffer.from(data, 'base64'));
  }

  // Screenshots until two in a row, half a second apart, are the same picture.
  async steadyScreenshot(width, height, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    let last = await this.screenshot(width, height);
    for (;;) {
      await sleep(500);
      const shot = await this.screenshot(width, height);
      if (differingPixels(shot, last) === 0) return shot;
      if (Date.now() > deadline) throw new Error(`the picture did not settle within ${timeoutMs / 1000} s`);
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

export { sleep };
