// The browser program end to end in headless Chromium or Firefox: its start picture against the Linux
// program's, the status lines, full screen, the zoom keys, key 2, saving and loading map 0 across
// a reload, mouse look, the keys the page keeps from the browser, Escape and the picture it leaves,
// and the focus in a page that embeds the program. Usage: node web_program_test.mjs WEB_FOLDER LINUX_START.ppm HUD.ppm
// (the Linux program's 960 x 720 start picture, and expected_picture's status lines at view 12).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  differingPixels, openBrowser, outsideRows, readPpm, runTest, SAVE_WAIT_MS, serveFolder, SPINNING_CUBE_SHARE, sleep, unzoom, WAIT_MS, writePpm,
} from './browser.mjs';
import {
  expect, MAP_BYTES, storedMaps, TURRET_LINE_ROWS,
} from './map_storage.mjs';

const [webFolder, linuxStartFile, hudFile] = process.argv.slice(2);

function step(text) { console.log(`  ${text}`); }

// The status lines are the only white in the start picture: every pixel white on screen is ink
// of the expected lines, and every ink pixel is white on screen.
function expectHudInk(picture, expected) {
  let ink = 0;
  let wrong = 0;
  const white = (rgb, i) => rgb[i] === 255 && rgb[i + 1] === 255 && rgb[i + 2] === 255;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (white(expected.rgb, i)) ink++;
    if (white(expected.rgb, i) !== white(picture.rgb, i)) wrong++;
  }
  expect(ink > 1000, `the expected status lines have only ${ink} ink pixels`);
  expect(wrong === 0, `${wrong} pixels of the status lines' ink differ from the expected lines`);
  return ink;
}

async function checkStart(page, linuxStart, hud) {
  const [width, height, cssWidth] = await page.canvasSize();
  expect(width === 960 && height === 720 && cssWidth === 960, `the canvas is ${width}x${height} (${cssWidth} wide on the page), expected 960x720`);
  const start = await page.steadyScreenshot(960, 720);
  const differing = differingPixels(start, linuxStart);
  if (differing !== 0) writePpm(`${process.env.ZUL_WEB_FAILED || '/tmp'}/web_start.ppm`, start);
  expect(differing === 0, `the start picture differs from the Linux program's in ${differing} of 691200 pixels`);
  step('the 960x720 start picture equals the Linux program\'s, pixel for pixel');
  const ink = expectHudInk(unzoom(start, 3), hud);
  step(`the status lines' ${ink} ink pixels are exactly where they belong`);
  return start;
}

// F1, F2 and F4 show the same frame at their zoom on a canvas of that size, with the textures
// uploaded again each time; F3 brings back the start picture.
async function checkZoom(page, start) {
  for (const zoom of [2, 1, 4]) {
    await page.press(`F${zoom}`);
    await page.waitFor(`Module.canvas.width === ${320 * zoom} && Module.canvas.height === ${240 * zoom}`, WAIT_MS,
      `F${zoom} did not make the canvas ${320 * zoom}x${240 * zoom}`);
    const zoomed = await page.steadyScreenshot(320 * zoom, 240 * zoom);
    const differing = differingPixels(unzoom(zoomed, zoom), unzoom(start, 3));
    expect(differing === 0, `at zoom ${zoom} the picture differs from the start picture in ${differing} of 76800 pixels`);
  }
  await page.press('F3');
  await page.waitFor('Module.canvas.width === 960', WAIT_MS, 'F3 did not make the canvas 960x720 again');
  expect(differingPixels(await page.steadyScreenshot(960, 720), start) === 0, 'F3 did not bring back the start picture');
  step('F2, F1 and F4 showed the same picture at 640x480, 320x240 and 1280x960, F3 at 960x720 again');
}

// F8 puts the video-game picture on the ceiling that fills the start view; F6 the old brick back.
async function checkTextureKeys(page, start) {
  await page.press('F8');
  const changed = differingPixels(await page.steadyScreenshot(960, 720), start);
  expect(changed > 300000, `F8 changed only ${changed} pixels of the start view`);
  await page.press('F6');
  const back = differingPixels(await page.steadyScreenshot(960, 720), start);
  expect(back === 0, `after F6 ${back} pixels differ from the start picture`);
  step(`F8 changed the ceiling (${changed} pixels), F6 brought the start picture back`);
}

// A save cut short by a reload leaves nothing in the storage; a finished one leaves map/0.map.
async function checkSave(page) {
  await page.pressWithControl('s');
  await sleep(3000);  // three of the save's seventeen one-second steps, a slow machine takes longer
  await page.reload();
  let stored = await storedMaps(page);
  expect(stored === '{}', `a save cut short by a reload left ${stored} in the browser's storage`);
  step('a save cut short by a reload left nothing in the browser\'s storage');
  await page.pressWithControl('s');
  await page.waitFor('Module.zulMapsStored >= 1', SAVE_WAIT_MS, 'Ctrl+S did not store map 0 in the browser\'s storage');
  stored = await storedMaps(page);
  const names = Object.keys(JSON.parse(stored));
  expect(names.length === 1 && JSON.parse(stored)['0.map'].startsWith(`${MAP_BYTES} `), `after Ctrl+S the browser's storage holds ${stored}`);
  step(`Ctrl+S saved map/0.map of ${MAP_BYTES} bytes into the browser's storage, and nothing else`);
}

async function checkLoadAfterReload(page, start) {
  await page.reload();
  expect(differingPixels(await page.steadyScreenshot(960, 720), start) === 0, 'after the reload the start picture is not the same');
  await page.press('2');
  const changed = await page.steadyScreenshot(960, 720);
  const before = differingPixels(changed, start);
  expect(before > 100000, `key 2 changed only ${before} of 691200 pixels`);
  step(`after a reload, key 2 changed the world (${before} of 691200 pixels)`);
  await page.pressWithControl('l');
  // A map holds the grids only: the turret count in its status line stays that of world 2.
  // The load takes seventeen one-second steps, its message on screen until the last is done.
  const saved = outsideRows(start, TURRET_LINE_ROWS);
  let after = -1;
  for (const deadline = Date.now() + SAVE_WAIT_MS; after !== 0 && Date.now() < deadline; await sleep(1000)) {
    after = differingPixels(outsideRows(await page.screenshot(960, 720), TURRET_LINE_ROWS), saved);
  }
  expect(after === 0, `${SAVE_WAIT_MS / 1000} s after Ctrl+L ${after} pixels outside the turret count's line differ from the saved world`);
  step('Ctrl+L brought the saved world back: all but the turret count\'s line equals the saved picture');
}

// The right button held at a point turns the view to follow the cursor; the left one held there
// keeps that view and flies along it.
async function checkMouseLook(page) {
  const level = await page.steadyScreenshot(960, 720);
  const hold = async (button, ms) => {
    await page.mouse('mouseMoved', 600, 560);
    await page.mouse('mousePressed', 600, 560, button);
    await sleep(ms);
    await page.mouse('mouseReleased', 600, 560, button);
    return page.steadyScreenshot(960, 720, { moving: SPINNING_CUBE_SHARE });
  };
  const turned = await hold('right', 800);
  const differing = differingPixels(turned, level);
  expect(differing > 100000, `holding the right button changed only ${differing} pixels`);
  const flown = await hold('left', 1500);
  const moved = differingPixels(flown, turned);
  expect(moved > 10000, `holding the left button changed only ${moved} pixels`);
  step(`the held right button turned the view (${differing} pixels changed), the left one flew on (${moved})`);
}

// The page hidden and shown again, as the browser says it in visibilitychange (headless Chromium
// hides no tab of its own).
const SET_HIDDEN = (hidden) => `(() => {
  if (${hidden}) {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  } else {
    delete document.hidden;
    delete document.visibilityState;
  }
  document.dispatchEvent(new Event('visibilitychange'));
})()`;

// A hidden page lets go of the held buttons, as a blur does: the right button held while the page
// was hidden turns the view no more once it is shown again, though the browser sent no button-up.
async function checkHiddenPage(page) {
  await page.mouse('mouseMoved', 600, 560);
  await page.mouse('mousePressed', 600, 560, 'right');
  await page.mouse('mouseMoved', 500, 500, 'right');
  const held = await page.steadyScreenshot(960, 720, { moving: SPINNING_CUBE_SHARE });
  await page.evaluate(SET_HIDDEN(true));
  await page.evaluate(SET_HIDDEN(false));
  const frames = await page.evaluate('Module.zulFrames.frames');
  await page.mouse('mouseMoved', 700, 300, 'right');
  await page.waitFor(`Module.zulFrames.frames > ${frames + 10}`, WAIT_MS, 'the program showed no frames after the page was shown again');
  const after = await page.steadyScreenshot(960, 720, { moving: SPINNING_CUBE_SHARE });
  await page.mouse('mouseReleased', 700, 300, 'right');
  const differing = differingPixels(after, held);
  expect(differing <= SPINNING_CUBE_SHARE * 960 * 720, `after the page was hidden the held right button still turned the view (${differing} pixels)`);
  step('hiding the page let go of the held right button: the cursor moving on turned nothing');
}

// The full-screen control puts the picture on the whole screen: as large as fits at 4 : 3,
// centred, black around it, every pixel of the frame shown hard-edged. Escape there is the
// browser's: the program goes on.
async function checkFullScreen(page, start) {
  const control = await page.boxOf('#full-screen');
  const [x, y] = [control.x + control.width / 2, control.y + control.height / 2];
  await page.mouse('mousePressed', x, y, 'left');
  await page.mouse('mouseReleased', x, y, 'left');
  await page.waitFor('document.fullscreenElement === document.getElementById("screen")', WAIT_MS, 'the full-screen control did not put the picture in full screen');
  const [width, height] = await page.evaluate('[innerWidth, innerHeight]');
  const scale = Math.min(width / 960, height / 720);
  const fitted = [960 * scale, 720 * scale];
  await page.waitFor(`Math.abs(Module.canvas.getBoundingClientRect().width - ${fitted[0]}) < 1`, WAIT_MS, `the picture was not fitted to the ${width}x${height} screen`);
  const box = await page.boxOf('#canvas');
  expect(Math.abs(box.height - fitted[1]) < 1 && Math.abs(box.x - (width - box.width) / 2) < 1 && Math.abs(box.y - (height - box.height) / 2) < 1,
    `on the ${width}x${height} screen the picture is at ${JSON.stringify(box)}`);
  const screen = await page.steadyScreenshot(width, height);
  let lit = 0;
  for (let row = 0; row < height; row++) {
    for (let column = 0; column < width; column++) {
      const inside = column >= Math.ceil(box.x) && column < Math.floor(box.x + box.width) && row >= Math.ceil(box.y) && row < Math.floor(box.y + box.height);
      const i = (row * width + column) * 3;
      if (!inside && (screen.rgb[i] || screen.rgb[i + 1] || screen.rgb[i + 2])) lit++;
    }
  }
  expect(lit === 0, `${lit} pixels around the fitted picture are not black`);
  const shown = unzoom(await page.screenshot(Math.round(box.width), Math.round(box.height), Math.round(box.x), Math.round(box.y)), box.width / 320);
  const differing = differingPixels(shown, unzoom(start, 3));
  expect(differing === 0, `the full-screen picture differs from the start frame in ${differing} of 76800 pixels`);
  const frames = await page.evaluate('Module.zulFrames.frames');
  await page.press('Escape');
  await page.waitFor(`Module.zulFrames.frames > ${frames + 30} || Module.zulExitCode !== null`, WAIT_MS, 'the program showed no frames after Escape in full screen');
  expect(await page.evaluate('Module.zulExitCode') === null, 'Escape in full screen ended the program');
  await page.evaluate('document.fullscreenElement && document.exitFullscreen()');
  await page.waitFor('!document.fullscreenElement && Module.canvas.getBoundingClientRect().width === 960', WAIT_MS, 'the page did not leave full screen');
  await page.focusPicture();
  step(`the full-screen control showed the frame at ${box.width}x${box.height}, centred on the black ${width}x${height} screen; Escape there left the program running`);
}

// "Keep map 0" asks the browser to keep the storage from a click, and the line says its answer.
async function checkKeepMap(page) {
  const control = await page.boxOf('#keep-map');
  await page.mouse('mousePressed', control.x + control.width / 2, control.y + control.height / 2, 'left');
  await page.mouse('mouseReleased', control.x + control.width / 2, control.y + control.height / 2, 'left');
  const LINE = 'document.getElementById("storage").textContent';
  await page.waitFor(`/has promised to keep map 0|did not promise to keep map 0/.test(${LINE})`, WAIT_MS, '"Keep map 0" brought no answer of the browser to the line');
  step(`"Keep map 0" asked the browser; the line says "${await page.evaluate(LINE)}"`);
  await page.focusPicture();
}

// Which keys the page keeps from the browser: while the program runs exactly its own keys, once
// it has ended none. Each case: the key, and whether its default is prevented.
const KEYS_WHILE_RUNNING = [['F5', true], ['a', false], ['Tab', false]];
const KEYS_AFTER_THE_END = [['Escape', false], ['F5', false]];

async function checkKeysKept(page, cases, when) {
  await page.evaluate(`window.zulTestKeys || window.addEventListener('keydown',
    (event) => window.zulTestKeys.push([event.key, event.defaultPrevented]))`);
  for (const [key, prevented] of cases) {
    await page.evaluate('window.zulTestKeys = []');
    await page.press(key, 50);
    const seen = await page.evaluate('JSON.stringify(window.zulTestKeys)');
    expect(seen === JSON.stringify([[key, prevented]]), `${when}, ${key}: the page saw ${seen}, expected it ${prevented ? '' : 'not '}prevented`);
  }
  step(`${when}: ${cases.map(([key, prevented]) => `${key} ${prevented ? 'kept' : 'left to the browser'}`).join(', ')}`);
}

// Tab leaves the picture for the first control under it.
async function checkTab(page) {
  await checkKeysKept(page, KEYS_WHILE_RUNNING, 'while the program runs');
  const focused = await page.evaluate('document.activeElement.id');
  expect(focused === 'full-screen', `Tab moved the focus from the picture to "${focused}", not to the first control`);
  step('Tab moved the focus from the picture to the first control');
  await page.focusPicture();
}

const KEY_COLOUR = [255, 0, 229];

async function checkEscape(page) {
  const before = await page.steadyScreenshot(960, 720);
  await page.press('Escape');
  await page.waitFor('Module.zulExitCode !== null', WAIT_MS, 'Escape did not end the program');
  const code = await page.evaluate('Module.zulExitCode');
  const status = await page.evaluate('document.getElementById("status").textContent');
  expect(code === 27, `the program ended with exit code ${code}, expected 27`);
  expect(status.includes('exit code 27'), `the page says "${status}"`);
  const after = await page.steadyScreenshot(960, 720);
  let keyed = 0;
  for (let i = 0; i < after.rgb.length; i += 3) {
    if (after.rgb[i] === KEY_COLOUR[0] && after.rgb[i + 1] === KEY_COLOUR[1] && after.rgb[i + 2] === KEY_COLOUR[2]) keyed++;
  }
  expect(keyed === 0, `after Escape ${keyed} pixels of the canvas show the key colour`);
  const differing = differingPixels(after, before);
  expect(differing === 0, `after Escape the canvas differs from the last picture shown in ${differing} pixels`);
  step(`Escape ended the program; the canvas keeps the last picture, with no key-colour pixel; the page says "${status}"`);
  await checkKeysKept(page, KEYS_AFTER_THE_END, 'after the end');
}

// A frame sandboxed without its own origin: the browser refuses the page every storage call as it
// does there, from before the page's first script.
const NO_STORAGE = `(() => {
  const refuse = () => { throw new DOMException('access to the Indexed Database API is denied in this context.', 'SecurityError'); };
  IDBFactory.prototype.open = refuse;
  if (navigator.locks) LockManager.prototype.request = () => Promise.reject(new DOMException('denied in this context.', 'SecurityError'));
})()`;

// Without storage the line says so from the start, and a save fails saying the same, not that
// another tab is saving.
async function checkWithoutStorage(url) {
  const browser = await openBrowser();
  const { page } = browser;
  const LINE = 'document.getElementById("storage").textContent';
  try {
    await page.beforeEveryLoad(NO_STORAGE);
    await page.open(url);
    await page.waitFor(`${LINE}.includes('not available here')`, WAIT_MS, 'without storage the line did not say that it is not available');
    await page.pressWithControl('s');
    const frames = await page.evaluate('Module.zulFrames.frames');
    await page.waitFor(`Module.zulFrames.frames > ${frames + 30}`, WAIT_MS, 'the program showed no frames after Ctrl+S');
    const line = await page.evaluate(LINE);
    expect(line.includes('not available here') && !line.includes('being saved'), `without storage, after Ctrl+S the line says "${line}"`);
    step(`without storage the line says "${line}"`);
  } finally {
    await browser.close();
  }
}

// A page that cannot start says why instead of "Loading ZUL..." for good. Each case: where the
// page is opened (a folder without one of its files, or the disk), and what its line names.
const BROKEN_STARTS = [
  { name: 'without zul.wasm', folder: 'no-wasm', says: 'zul.wasm' },
  { name: 'without zul.data', folder: 'no-data', says: 'zul.data' },
  { name: 'from the disk', file: true, says: 'file: address' },
];

async function checkBrokenStarts(url) {
  const browser = await openBrowser();
  const { page } = browser;
  try {
    for (const start of BROKEN_STARTS) {
      await page.navigate(start.file ? `file://${path.resolve(webFolder, 'zul.html')}` : `${url}/${start.folder}/zul.html`);
      const status = 'document.getElementById("status")?.textContent';
      await page.waitFor(`${status} && ${status} !== 'Loading ZUL...'`, WAIT_MS, `${start.name} the page still says "Loading ZUL..."`);
      const line = await page.evaluate(status);
      expect(line.includes(start.says), `${start.name} the page says "${line}", not naming ${start.says}`);
      step(`${start.name} the page says "${line}"`);
    }
  } finally {
    await browser.close();
  }
}

// A page that embeds the program keeps its focus: text typed into its field stays there while the
// program starts, and a click on the picture gives the program the keyboard.
async function checkEmbedded(url) {
  const browser = await openBrowser();
  const { page } = browser;
  try {
    await page.navigate(url);
    await page.waitFor('document.getElementById("game").contentWindow.Module?.zulFrames?.frames > 3', WAIT_MS, 'the program in the frame showed no frames');
    await page.type('typed');
    const host = await page.evaluate('[document.activeElement.id, document.getElementById("field").value]');
    expect(host[0] === 'field' && host[1] === 'typed', `after the start the host page's focus is on "${host[0]}", its field holds "${host[1]}"`);
    const frame = await page.boxOf('#game');
    const [x, y] = [frame.x + 300, frame.y + 300];
    await page.mouse('mousePressed', x, y, 'left');
    await page.mouse('mouseReleased', x, y, 'left');
    await page.waitFor('document.activeElement.id === "game" && document.getElementById("game").contentDocument.activeElement.id === "canvas"', WAIT_MS,
      'a click on the picture did not give the program the keyboard');
    step('in a frame the host page\'s field kept the focus and the typed text at the start; a click on the picture took the keyboard');
  } finally {
    await browser.close();
  }
}

// A browser that gives pages no WebGL: the program cannot open its window, and the page says so.
async function checkWithoutWebGL(url) {
  const browser = await openBrowser({ webgl: false });
  try {
    await browser.page.navigate(url);
    await browser.page.waitFor('typeof Module !== "undefined" && Module.zulExitCode !== null', SAVE_WAIT_MS,
      'without WebGL the program did not end');
    const code = await browser.page.evaluate('Module.zulExitCode');
    const status = await browser.page.evaluate('document.getElementById("status").textContent');
    expect(code === 1, `without WebGL the program ended with exit code ${code}, expected 1`);
    expect(status.includes('cannot open a window (this browser gives the page no WebGL)'), `without WebGL the page says "${status}"`);
    step(`without WebGL the program ended with exit code 1; the page says "${status}"`);
  } finally {
    await browser.close();
  }
}

// The program's files, and beside them a page that embeds it in a frame below a text field, and
// folders that lack one of the files.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-web-'));
for (const name of fs.readdirSync(webFolder)) fs.symlinkSync(path.resolve(webFolder, name), path.join(folder, name));
for (const { folder: broken, name } of BROKEN_STARTS.filter((start) => start.folder)) {
  fs.mkdirSync(path.join(folder, broken));
  for (const file of fs.readdirSync(webFolder).filter((file) => !name.includes(file))) {
    fs.symlinkSync(path.resolve(webFolder, file), path.join(folder, broken, file));
  }
}
fs.writeFileSync(path.join(folder, 'host.html'), `<!doctype html><title>host</title><input id="field" autofocus>
<iframe id="game" src="zul.html" width="1100" height="1000"></iframe>`);

const linuxStart = readPpm(linuxStartFile);
const hud = readPpm(hudFile);
const server = await serveFolder(folder);
const browser = await openBrowser();
await runTest(browser, server, async () => {
  await browser.page.open(`${server.url}/zul.html`);
  const start = await checkStart(browser.page, linuxStart, hud);
  await checkFullScreen(browser.page, start);
  await checkKeepMap(browser.page);
  await checkZoom(browser.page, start);
  await checkTextureKeys(browser.page, start);
  await checkSave(browser.page);
  await checkLoadAfterReload(browser.page, start);
  await checkMouseLook(browser.page);
  await checkHiddenPage(browser.page);
  await checkTab(browser.page);
  await checkEscape(browser.page);
  await checkWithoutWebGL(`${server.url}/zul.html`);
  await checkEmbedded(`${server.url}/host.html`);
  await checkBrokenStarts(server.url);
  await checkWithoutStorage(`${server.url}/zul.html`);
}, () => fs.rmSync(folder, { recursive: true, force: true }));
