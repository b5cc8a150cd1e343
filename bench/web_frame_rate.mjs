// Frames per second of the browser program in headless Chromium, counted by the page itself:
// the start view of world 0 at view radius 12, 30 and 60, the scenes of BM_RenderFrame. The page
// counts every presented frame and the time the program worked between them; the browser's
// animation frames (60 a second here) cap the rate, so the work per frame tells what the frame
// costs. The goal: at least 30 frames a second at R=30.
// The radius is set with the [ and ] keys and read back from the status line "view=..", which is
// compared with the line that build/tests/expected_picture draws for each radius.
// Usage: node bench/web_frame_rate.mjs [BUILD_FOLDER] [SECONDS]   (default build, 10 a radius)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openBrowser, readPpm, serveFolder, sleep, unzoom } from '../tests/web/browser.mjs';

const [buildFolder = 'build', seconds = '10'] = process.argv.slice(2);
const RADII = [12, 30, 60];
const MIN_RADIUS = 1, MAX_RADIUS = 60;
// Picture rows (top row 0) of the status line "block=.. view=..", drawn with its baseline at y 54.
const VIEW_LINE_ROWS = [239 - 54, 239 - 54 + 13];

// The view line of the expected status lines for every radius, as its white pixels.
function expectedViewLines() {
  const folder = mkdtempSync(join(tmpdir(), 'zul-web-rate-'));
  const lines = new Map();
  try {
    for (let radius = MIN_RADIUS; radius <= MAX_RADIUS; radius++) {
      const file = join(folder, `hud${radius}.ppm`);
      execFileSync(join(buildFolder, 'tests', 'expected_picture'), ['hud', file, String(radius)]);
      lines.set(radius, whiteOfViewLine(readPpm(file)));
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  return lines;
}

function whiteOfViewLine(picture) {
  const white = [];
  for (let y = VIEW_LINE_ROWS[0]; y < VIEW_LINE_ROWS[1]; y++) {
    for (let x = 0; x < picture.width; x++) {
      const i = (y * picture.width + x) * 3;
      white.push(picture.rgb[i] === 255 && picture.rgb[i + 1] === 255 && picture.rgb[i + 2] === 255 ? 1 : 0);
    }
  }
  return white.join('');
}

async function shownRadius(page, lines) {
  const shown = whiteOfViewLine(unzoom(await page.screenshot(960, 720), 3));
  for (const [radius, line] of lines) if (line === shown) return radius;
  throw new Error('the status line shows no view radius from 1 to 60');
}

// One short press at a time: the program changes the radius once and then pauses for 200 ms.
async function setRadius(page, lines, target) {
  for (let presses = 0; presses < 200; presses++) {
    const radius = await shownRadius(page, lines);
    if (radius === target) return;
    await page.press(radius < target ? ']' : '[', 100);
    await sleep(400);
  }
  throw new Error(`the view radius did not reach ${target}`);
}

const lines = expectedViewLines();
const server = await serveFolder(join(buildFolder, 'web'));
const browser = await openBrowser();
try {
  await browser.page.open(`${server.url}/zul.html`);
  await sleep(2000);  // past the start-up and the first uploads
  const sample = () => browser.page.evaluate('({ ...Module.zulFrames, now: performance.now() })');
  for (const radius of RADII) {
    await setRadius(browser.page, lines, radius);
    await sleep(1000);
    const first = await sample();
    await sleep(Number(seconds) * 1000);
    const last = await sample();
    const frames = last.frames - first.frames;
    const fps = (frames * 1000) / (last.now - first.now);
    const workMs = (last.workMs - first.workMs) / frames;
    console.log(`web frame rate, view radius ${radius}, start of world 0: ${fps.toFixed(1)} frames/s, ` +
      `${workMs.toFixed(2)} ms of work per frame (${frames} frames in ${seconds} s)`);
  }
} finally {
  await browser.close();
  server.close();
}
