// The browser program end to end in headless Chromium: its start picture against the Linux
// program's, the status lines, the zoom keys, key 2, saving and loading map 0 across a reload,
// mouse look and Escape. Usage: node web_program_test.mjs WEB_FOLDER LINUX_START.ppm HUD.ppm
// (the Linux program's 960 x 720 start picture, and expected_picture's status lines at view 12).
import {
  differingPixels, openBrowser, outsideRows, readPpm, runTest, SAVE_WAIT_MS, serveFolder, sleep, unzoom, WAIT_MS, writePpm,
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
    return page.steadyScreenshot(960, 720);
  };
  const turned = await hold('right', 800);
  const differing = differingPixels(turned, level);
  expect(differing > 100000, `holding the right button changed only ${differing} pixels`);
  const flown = await hold('left', 1500);
  const moved = differingPixels(flown, turned);
  expect(moved > 10000, `holding the left button changed only ${moved} pixels`);
  step(`the held right button turned the view (${differing} pixels changed), the left one flew on (${moved})`);
}

async function checkEscape(page) {
  await page.press('Escape');
  await page.waitFor('Module.zulExitCode !== null', WAIT_MS, 'Escape did not end the program');
  const code = await page.evaluate('Module.zulExitCode');
  const status = await page.evaluate('document.getElementById("status").textContent');
  expect(code === 27, `the program ended with exit code ${code}, expected 27`);
  expect(status.includes('exit code 27'), `the page says "${status}"`);
  step(`Escape ended the program; the page says "${status}"`);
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

const linuxStart = readPpm(linuxStartFile);
const hud = readPpm(hudFile);
const server = await serveFolder(webFolder);
const browser = await openBrowser();
await runTest(browser, server, async () => {
  await browser.page.open(`${server.url}/zul.html`);
  const start = await checkStart(browser.page, linuxStart, hud);
  await checkZoom(browser.page, start);
  await checkTextureKeys(browser.page, start);
  await checkSave(browser.page);
  await checkLoadAfterReload(browser.page, start);
  await checkMouseLook(browser.page);
  await checkEscape(browser.page);
  await checkWithoutWebGL(`${server.url}/zul.html`);
});
