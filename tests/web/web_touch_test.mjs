// The browser program on a phone, in headless Chromium or Firefox with touch emulation: the whole page on
// the screen at a first load in landscape, the page fitted to a portrait and a landscape screen
// with every control big enough for a finger, touch gestures on the picture against the mouse, and the key
// buttons against what their keys do.
// Usage: node web_touch_test.mjs WEB_FOLDER EXPECTED_FOLDER, the second holding expected_picture's
// hud_12.ppm, hud_13.ppm, hud_13_world_1.ppm and saving.ppm.
import path from 'node:path';
import {
  differingPixels, openBrowser, readPpm, runTest, SAVE_WAIT_MS, serveFolder, sleep, WAIT_MS, writePpm,
} from './browser.mjs';

const [webFolder, expectedFolder] = process.argv.slice(2);
const expected = (name) => readPpm(path.join(expectedFolder, `${name}.ppm`));

// Rows of the 320 x 240 frame, top row first, of the status lines and of the progress message.
const VIEW_LINE_ROWS = [239 - 53, 239 - 42 + 1];  // "block=.. view=.."
const TURRET_LINE_ROWS = [239 - 41, 239 - 30 + 1];  // "SX=..,SY=..,SZ=.. turret=.."
const MESSAGE_ROWS = [239 - 99, 239 - 88 + 1];
const WHITE = [255, 255, 255];
const YELLOW = [255, 255, 0];

function step(text) { console.log(`  ${text}`); }

function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// Pixels in the rows [top, bottom) that are ink (of that colour) in one picture and not in the other.
function inkDifference(picture, reference, colour, [top, bottom]) {
  const isInk = (rgb, i) => rgb[i] === colour[0] && rgb[i + 1] === colour[1] && rgb[i + 2] === colour[2];
  let differing = 0;
  for (let i = top * 320 * 3; i < bottom * 320 * 3; i += 3) {
    if (isInk(picture.rgb, i) !== isInk(reference.rgb, i)) differing++;
  }
  return differing;
}

async function expectInk(page, reference, colour, rows, what) {
  let differing = -1;
  for (const deadline = Date.now() + WAIT_MS; differing !== 0 && Date.now() < deadline; await sleep(300)) {
    differing = inkDifference(await page.shownFrame(), reference, colour, rows);
  }
  expect(differing === 0, `${what}: ${differing} pixels of the line's ink differ after ${WAIT_MS / 1000} s`);
}

// The picture fills the screen's width (portrait) or height (landscape) at 4 : 3, and the page
// is no wider than the screen; at zoom 4 too.
async function checkFitted(page, [width, height], fills) {
  const layout = await page.evaluate(`({ canvas: Module.canvas.getBoundingClientRect().toJSON(),
    pixels: [Module.canvas.width, Module.canvas.height], pageWidth: document.documentElement.scrollWidth })`);
  const { canvas, pixels, pageWidth } = layout;
  const filled = fills === 'width' ? canvas.width : canvas.height;
  expect(Math.abs(filled - (fills === 'width' ? width : height)) < 1, `on ${width}x${height} the picture is ${canvas.width}x${canvas.height}, not filling the ${fills}`);
  expect(canvas.right <= width && canvas.bottom <= height, `on ${width}x${height} the picture reaches ${canvas.right}x${canvas.bottom}`);
  expect(Math.abs(canvas.width * 3 - canvas.height * 4) < 1, `the picture is shown ${canvas.width}x${canvas.height}, not at 4 : 3`);
  expect(pageWidth <= width, `on ${width}x${height} the page is ${pageWidth} wide`);
  step(`on ${width}x${height} the ${pixels[0]}x${pixels[1]} canvas is shown ${canvas.width}x${canvas.height}, the page ${pageWidth} wide`);
}

// Every control under (or beside) the picture is at least 44 x 44 CSS pixels.
async function checkControlSizes(page, [width, height]) {
  const small = await page.evaluate(`[...document.querySelectorAll('button')].filter((button) => button.offsetParent)
    .map((button) => [button.textContent, button.getBoundingClientRect().width, button.getBoundingClientRect().height])
    .filter(([, w, h]) => w < 44 || h < 44)`);
  expect(small.length === 0, `on ${width}x${height} these controls are smaller than 44x44: ${JSON.stringify(small)}`);
}

// A first load on a phone on its side: the picture fills the height and the page does not scroll,
// every control and line on the screen.
async function checkFirstLoad(page, [width, height]) {
  await checkFitted(page, [width, height], 'height');
  const layout = await page.evaluate(`({ page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    outside: [...document.querySelectorAll('button, #status, #maps')].filter((part) => part.offsetParent).map((part) => [part.id || part.textContent, part.getBoundingClientRect().toJSON()])
      .filter(([, box]) => box.right > ${width} || box.bottom > ${height}).map(([name]) => name) })`);
  expect(layout.page[0] <= width && layout.page[1] <= height, `a first load on ${width}x${height} makes a page of ${layout.page.join('x')}`);
  expect(layout.outside.length === 0, `a first load on ${width}x${height} leaves these off the screen: ${layout.outside.join(', ')}`);
  await checkControlSizes(page, [width, height]);
  step(`a first load on ${width}x${height} shows the whole page (${layout.page.join('x')}) without scrolling, every control at least 44x44`);
}

const SCREENS = [
  { size: [390, 844], fills: 'width' },
  { size: [844, 390], fills: 'height', alsoAtZoom4: true },
];

async function checkLayouts(page) {
  for (const { size, fills, alsoAtZoom4 } of SCREENS) {
    await page.emulateTouchScreen(...size);
    // The browser sends its resize event a frame after the new size: wait for the page's refit.
    const fitted = fills === 'width' ? `Math.abs(box.width - ${size[0]}) < 1` : `Math.abs(box.height - ${size[1]}) < 1`;
    await page.waitFor(`(() => { const box = Module.canvas.getBoundingClientRect();
      return window.innerWidth === ${size[0]} && ${fitted}; })()`, WAIT_MS,
      `the page did not fit the picture to the ${size[0]}x${size[1]} screen's ${fills}`);
    await checkFitted(page, size, fills);
    await checkControlSizes(page, size);
    if (!alsoAtZoom4) continue;
    await page.tap('#keys button[data-key="F4"]');
    await page.waitFor('Module.canvas.width === 1280', WAIT_MS, 'the 1280x960 button did not make the canvas 1280x960');
    await checkFitted(page, size, fills);
    await page.tap('#keys button[data-key="F3"]');
    await page.waitFor('Module.canvas.width === 960', WAIT_MS, 'the 960x720 button did not bring the canvas back');
  }
}

// The path of the one-finger drag and of the mouse after it; the view stays at its end, where the
// holds that follow start.
const DRAG = [[40, 40], [120, 90], [200, 160], [243, 227]];

const GESTURES = [
  {
    name: 'a one-finger drag',
    settles: true,
    async touch(page) {
      await page.evaluate(`window.zulTestTouches = [];
        for (const type of ['touchstart', 'touchmove']) Module.canvas.addEventListener(type, (event) => zulTestTouches.push(event.timeStamp));`);
      await page.touch('touchStart', [DRAG[0]]);
      for (const point of DRAG.slice(1)) await page.touch('touchMove', [point]);
      await page.nextFrames(2);  // the program sees the finger at its last point
      await page.touch('touchEnd');
      // A finger still for half a second would be a long press, which flies: the driver was too slow.
      const [down, firstMove] = await page.evaluate('zulTestTouches');
      expect(firstMove - down < 400, `the browser moved the finger ${Math.round(firstMove - down)} ms after putting it down, a long press`);
    },
    // The same view as the right button dragged over the same pixels of the picture on a desktop
    // screen, where the canvas is shown at its own size.
    async check(page, before, after) {
      expect(differingPixels(after, before) > 10000, 'the drag did not turn the view');
      const shownWidth = (await page.boxOf('#canvas')).width;
      const onDesktop = DRAG.map((point) => point.map((n) => 3 * Math.floor(Math.floor(n * 960 / shownWidth) / 3) + 1));
      await page.emulateDesktop();
      await page.waitFor('Module.canvas.getBoundingClientRect().width === 960', WAIT_MS, 'the desktop page did not show the canvas at 960');
      await page.mouse('mouseMoved', ...onDesktop[0]);
      await page.mouse('mousePressed', ...onDesktop[0], 'right');
      for (const point of onDesktop.slice(1)) await page.mouse('mouseMoved', ...point, 'right');
      await page.nextFrames(2);
      await page.mouse('mouseReleased', ...onDesktop.at(-1), 'right');
      const byMouse = await page.shownFrame({ steady: true });
      await page.emulateTouchScreen(...SCREENS[0].size);
      const differing = differingPixels(after, byMouse);
      if (differing !== 0 && process.env.ZUL_WEB_FAILED) {
        writePpm(path.join(process.env.ZUL_WEB_FAILED, 'touch_drag.ppm'), after);
        writePpm(path.join(process.env.ZUL_WEB_FAILED, 'mouse_drag.ppm'), byMouse);
      }
      expect(differing === 0, `the drag's view differs in ${differing} pixels from the mouse's through ${onDesktop.at(-1)}`);
      return `turned the view as the right button dragged to ${onDesktop.at(-1)} on a desktop does, pixel for pixel`;
    },
  },
  {
    name: 'a touch that the page cancels',
    settles: true,
    needs: 'touch cancel',
    async touch(page) {
      await page.touch('touchStart', [DRAG[0]]);
      await sleep(300);
      await page.touch('touchCancel');
    },
    // With no button held, the mouse moving over the picture leaves the view alone.
    async check(page, before, after) {
      expect(differingPixels(after, before) > 10000, 'the touch did not turn the view');
      await page.mouse('mouseMoved', ...DRAG.at(-1));
      const differing = differingPixels(await page.shownFrame({ steady: true }), after);
      expect(differing === 0, `after the cancelled touch the mouse still turned the view (${differing} pixels)`);
      return 'turned the view and let go of the button: the mouse moving on turns nothing';
    },
  },
  {
    name: 'a two-finger hold',
    async touch(page) {
      await page.touch('touchStart', [DRAG.at(-1)]);
      await page.touch('touchStart', [DRAG.at(-1), [300, 250]]);
      await sleep(2000);
      await page.touch('touchEnd');
    },
    check: expectFlown,
  },
  {
    name: 'a long press',
    async touch(page) {
      await page.touch('touchStart', [DRAG.at(-1)]);
      await sleep(2500);
      await page.touch('touchMove', [[DRAG.at(-1)[0] + 4, DRAG.at(-1)[1]]]);
      await page.touch('touchEnd');
    },
    check: expectFlown,
  },
];

// The view stays where the drag left it, so only a move of the viewer changes the cell line.
async function expectFlown(page, before, after) {
  const changed = inkDifference(after, before, WHITE, TURRET_LINE_ROWS);
  expect(changed > 0, 'SX, SY and SZ stayed the same');
  return `moved the viewer: the SX, SY, SZ line changed in ${changed} pixels`;
}

async function checkGestures(page) {
  await expectInk(page, expected('hud_12'), WHITE, TURRET_LINE_ROWS, 'the start');
  // Where the viewer has flown to, spinning cubes may be in view, so there the frames are taken
  // two frames after the fingers have lifted, when it has stopped.
  for (const gesture of GESTURES) {
    if (gesture.needs && page.lacks(gesture.needs)) {
      step(`${gesture.name}: not tried in ${page.browser}, since ${page.lacks(gesture.needs)}`);
      continue;
    }
    const frame = async () => {
      if (!gesture.settles) await page.nextFrames(2);
      return page.shownFrame({ steady: gesture.settles });
    };
    const before = await frame();
    await gesture.touch(page);
    const after = await frame();
    step(`${gesture.name} ${await gesture.check(page, before, after)}`);
  }
}

// In the start view, in this order: each button's key seen exactly once.
const BUTTONS = [
  { key: ']', check: (page) => expectInk(page, expected('hud_13'), WHITE, VIEW_LINE_ROWS, '] did not give view=13'), does: 'raised view=12 to 13' },
  { key: '2', check: (page) => expectInk(page, expected('hud_13_world_1'), WHITE, TURRET_LINE_ROWS, "2 did not give world 1's turret count"), does: "gave world 1's status line" },
  {
    key: 'Ctrl+S',
    comparesFrames: true,
    async check(page, before) {
      await expectInk(page, expected('saving'), YELLOW, MESSAGE_ROWS, 'Save did not show "Saving dungeon maps"');
      // The save takes its seventeen steps with the keys unread; the next button waits for its end.
      let differing = -1;
      for (const deadline = Date.now() + SAVE_WAIT_MS; differing !== 0 && Date.now() < deadline; await sleep(500)) {
        differing = differingPixels(await page.shownFrame(), before);
      }
      expect(differing === 0, `the save did not end within ${SAVE_WAIT_MS / 1000} s: ${differing} pixels differ from the picture before it`);
    },
    does: 'showed "Saving dungeon maps"',
  },
  {
    key: 'T',
    comparesFrames: true,
    async check(page, before) {
      let differing = 0;
      for (const deadline = Date.now() + WAIT_MS; differing === 0 && Date.now() < deadline; await sleep(500)) {
        differing = differingPixels(await page.shownFrame(), before);
      }
      expect(differing > 0, `the turrets did not fire within ${WAIT_MS / 1000} s of T`);
    },
    does: 'turned turret fire on: the turrets fire',
  },
  {
    key: 'Escape',
    async check(page) {
      await page.waitFor('Module.zulExitCode !== null', WAIT_MS, 'End did not end the program');
      const code = await page.evaluate('Module.zulExitCode');
      expect(code === 27, `End ended the program with exit code ${code}, expected 27`);
    },
    does: 'ended the program with exit code 27',
  },
];

async function checkButtons(page) {
  for (const { key, check, does, comparesFrames } of BUTTONS) {
    const before = comparesFrames ? await page.shownFrame({ steady: true }) : null;
    await page.tap(`#keys button[data-key="${key}"]`);
    await check(page, before);
    step(`the button for ${key} ${does}`);
  }
}

const server = await serveFolder(webFolder);
const browser = await openBrowser();
await runTest(browser, server, async () => {
  const { page } = browser;
  await page.emulateTouchScreen(...SCREENS[1].size);
  await page.open(`${server.url}/zul.html`);
  await checkFirstLoad(page, SCREENS[1].size);
  await checkLayouts(page);
  await page.emulateTouchScreen(...SCREENS[0].size);
  await checkGestures(page);
  await page.reload();
  await checkButtons(page);
});
