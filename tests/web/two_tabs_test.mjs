// Two tabs of the browser program at one address. They save map 0 at the same time: the first
// one's save is stored; the second shows "Saving failed" at once and touches nothing, neither the
// storage nor its own map/. Then the second tab, opened before that save, loads and downloads the
// map that the first stored; and once the storage is cleared from outside, its line says so and
// Ctrl+L loads no copy that the storage no longer holds.
// Usage: node two_tabs_test.mjs WEB_FOLDER SAVING_FAILED.ppm LOADING_FAILED.ppm
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import {
  differingPixels, openBrowser, outsideRows, readPpm, runTest, SAVE_WAIT_MS, serveFolder, sleep, WAIT_MS,
} from './browser.mjs';
import {
  expect, MAP_BYTES, mapInPage, messageInk, storedMaps, TURRET_LINE_ROWS, waitForMessage, waitForNoMessage,
} from './map_storage.mjs';

const [webFolder, failedFile, loadFailedFile] = process.argv.slice(2);
const LINE = 'document.getElementById("storage").textContent';

async function saveAtTheSameTime(first, second) {
  // Keys go to the tab in front, as they do for a user.
  await first.bringToFront();
  await first.press('2');
  await first.pressWithControl('s');
  await first.waitFor('Module.zulStorage.heldLocks.size > 0', WAIT_MS, 'the first tab\'s save did not take the lock');
  await second.bringToFront();
  const started = Date.now();
  await second.pressWithControl('s');
  // At once: well before the seventeen seconds of the first tab's save are over.
  await waitForMessage(second, messageInk(readPpm(failedFile), 1), 12000, 'the second tab did not show "Saving failed" at once');
  const seconds = (Date.now() - started) / 1000;
  const line = await second.evaluate(LINE);
  expect(line.includes('being saved already'), `the second tab's line says "${line}"`);
  console.log(`  the second tab showed "Saving failed" ${seconds.toFixed(1)} s after its Ctrl+S; its line says "${line}"`);
  await first.waitFor('Module.zulMapsStored >= 1', SAVE_WAIT_MS, 'the first tab did not store its save');
  await waitForNoMessage(second, 'the second tab\'s "Saving failed" did not go');
  const stored = JSON.parse(await storedMaps(first));
  const firstMap = await mapInPage(first);
  const secondMap = await mapInPage(second);
  expect(JSON.stringify(Object.keys(stored)) === '["0.map"]' && stored['0.map'] === firstMap,
    `the storage holds ${JSON.stringify(stored)}, the first tab's map is ${firstMap}`);
  expect(secondMap === 'none', `the second tab's map/ holds a 0.map (${secondMap})`);
  expect(await second.evaluate('Module.zulMapsStored') === 0, 'the second tab stored a map');
  console.log('  the storage holds the first tab\'s world; the second tab wrote nothing');
  return firstMap;
}

// The second tab's Ctrl+L shows the first tab's world 1 (a map holds the grids only: the turret
// count stays the second tab's), and its download gives the first tab's bytes.
async function loadWhatTheOtherStored(browser, first, second, firstMap) {
  // A tab behind another draws no frames in Firefox: the first one's picture is taken in front.
  await first.bringToFront();
  const world1 = outsideRows(await first.steadyScreenshot(960, 720), TURRET_LINE_ROWS);
  await second.bringToFront();
  await second.pressWithControl('l');
  let differing = -1;
  for (const deadline = Date.now() + SAVE_WAIT_MS; differing !== 0 && Date.now() < deadline; await sleep(1000)) {
    differing = differingPixels(outsideRows(await second.screenshot(960, 720), TURRET_LINE_ROWS), world1);
  }
  expect(differing === 0, `${SAVE_WAIT_MS / 1000} s after the second tab's Ctrl+L its picture differs from the first tab's world in ${differing} pixels`);
  console.log('  the second tab\'s Ctrl+L showed the world the first tab stored');
  await second.evaluate('document.getElementById("download-map").click()');
  const downloaded = path.join(browser.downloads, '0.map');
  // The browsers write a download under another name and give it its own at the end.
  for (const deadline = Date.now() + WAIT_MS; !(fs.existsSync(downloaded) && fs.statSync(downloaded).size === MAP_BYTES); await sleep(250)) {
    expect(Date.now() < deadline, `the second tab downloaded no 0.map of ${MAP_BYTES} bytes within ${WAIT_MS / 1000} s`);
  }
  const bytes = fs.readFileSync(downloaded);
  const digest = `${bytes.length} ${crypto.createHash('sha256').update(bytes).digest('hex')}`;
  expect(digest === firstMap, `the second tab downloaded ${digest}, the first tab stored ${firstMap}`);
  console.log('  the second tab\'s download gave the first tab\'s bytes');
}

async function loadAfterClearing(second, origin) {
  // The keys go to the picture of the tab in front, as after a click into it.
  await second.bringToFront();
  await second.focusPicture();
  await second.waitFor('document.hasFocus() && document.activeElement === Module.canvas', WAIT_MS, 'the second tab did not get the keyboard back');
  await second.clearStorage(origin);
  await second.press('1');
  const world0 = await second.steadyScreenshot(960, 720);
  await second.pressWithControl('l');
  await waitForMessage(second, messageInk(readPpm(loadFailedFile), 1), SAVE_WAIT_MS, 'after the storage was cleared Ctrl+L did not show "Loading failed"');
  const line = await second.evaluate(LINE);
  expect(line.includes('no longer in this browser\'s storage'), `after the storage was cleared the line says "${line}"`);
  expect(await mapInPage(second) === 'none', 'after the storage was cleared the page still keeps its copy of map 0');
  let differing = -1;
  for (const deadline = Date.now() + WAIT_MS; differing !== 0 && Date.now() < deadline; await sleep(1000)) {
    differing = differingPixels(await second.screenshot(960, 720), world0);
  }
  expect(differing === 0, `${WAIT_MS / 1000} s after the failed load the picture differs from world 0 in ${differing} pixels`);
  console.log(`  after the storage was cleared Ctrl+L showed "Loading failed" and kept world 0; the line says "${line}"`);
}

const server = await serveFolder(webFolder);
const browser = await openBrowser();
const first = browser.page;
await runTest(browser, server, async () => {
  await first.open(`${server.url}/zul.html`);
  const second = await browser.openPage();
  await second.open(`${server.url}/zul.html`);
  const firstMap = await saveAtTheSameTime(first, second);
  await loadWhatTheOtherStored(browser, first, second, firstMap);
  await loadAfterClearing(second, server.url);
});
