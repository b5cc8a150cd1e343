// Map 0 out of the browser and back, against the Linux program: "Download map 0" gives the exact
// bytes of the Linux program's save of the same world; "Open a map file" refuses a file of a
// wrong size with its line, asks before it replaces map 0 (Cancel keeps map 0 byte for byte), and
// on Replace stores the Linux program's map file as map 0, which Ctrl+L then shows as the Linux
// program shows it after the same load.
// Usage: node map_file_transfer_test.mjs WEB_FOLDER LINUX_MAP LINUX_LOADED.ppm
// (the Linux program's map/0.map saved after key 2, and its 960 x 720 picture after key 1 and
// Ctrl+L of that map).
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  differingBox, differingPixels, openBrowser, outsideRows, readPpm, runTest, SAVE_WAIT_MS, serveFolder, sleep, WAIT_MS, writePpm,
} from './browser.mjs';
import {
  expect, MAP_BYTES, mapInPage, storedMaps, TURRET_LINE_ROWS, waitForNoMessage,
} from './map_storage.mjs';

const [webFolder, linuxMapFile, linuxLoadedFile] = process.argv.slice(2);

const LINE = 'document.getElementById("storage").textContent';
const EDGE_PIXELS = 691200 / 10;

const digest = (bytes) => `${bytes.length} ${crypto.createHash('sha256').update(bytes).digest('hex')}`;

// Chooses the file in the page's "Open a map file" chooser, as the user's file dialog does.
const openMapFile = (page, file) => page.chooseFile('#open-map-file', file);

// Chooses the file and answers the page's question by a click (Replace) or by the keyboard
// (Cancel, which has the focus), once the question names the file.
async function openAndAnswer(page, file, answer) {
  await openMapFile(page, file);
  const question = `Replace map 0 with "${path.basename(file)}"?`;
  await page.waitFor(`!document.getElementById('replace-map').hidden && document.getElementById('replace-question').textContent === ${JSON.stringify(question)}`,
    WAIT_MS, `choosing ${path.basename(file)} did not ask "${question}"`);
  if (answer === 'Cancel') {
    const focused = await page.evaluate('document.activeElement.id');
    expect(focused === 'replace-map-no', `while the page asks, the focus is on "${focused}", not on Cancel`);
    await page.keyEvent('keyDown', 'Enter');
    await page.keyEvent('keyUp', 'Enter');
  } else {
    const box = await page.boxOf('#replace-map-yes');
    await page.mouse('mousePressed', box.x + box.width / 2, box.y + box.height / 2, 'left');
    await page.mouse('mouseReleased', box.x + box.width / 2, box.y + box.height / 2, 'left');
  }
  await page.waitFor('document.getElementById("replace-map").hidden', WAIT_MS, `${answer} did not close the question`);
}

const linuxMap = fs.readFileSync(linuxMapFile);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-maps-'));
const shortFile = path.join(scratch, 'short.map');
fs.writeFileSync(shortFile, linuxMap.subarray(0, MAP_BYTES - 1));
const otherFile = path.join(scratch, 'other.map');
fs.writeFileSync(otherFile, linuxMap.map((cell) => 1 - cell));
const server = await serveFolder(webFolder);
const browser = await openBrowser();
const page = browser.page;
await runTest(browser, server, async () => {
  await page.open(`${server.url}/zul.html`);
  await openMapFile(page, shortFile);
  await page.waitFor(`${LINE}.includes('is no map')`, WAIT_MS, 'a file one byte short of a map was not refused');
  expect(await storedMaps(page) === '{}', 'a refused file was stored');
  console.log(`  a file one byte short of a map was refused: "${await page.evaluate(LINE)}"`);

  await page.press('2');
  await page.pressWithControl('s');
  await page.waitFor('Module.zulMapsStored >= 1', SAVE_WAIT_MS, 'Ctrl+S did not store map 0');
  await page.evaluate('document.getElementById("download-map").click()');
  const downloaded = path.join(browser.downloads, '0.map');
  // The browsers write a download under another name and give it its own at the end.
  const size = () => (fs.existsSync(downloaded) ? fs.statSync(downloaded).size : 'none');
  for (const deadline = Date.now() + WAIT_MS; size() !== MAP_BYTES; await sleep(250)) {
    expect(Date.now() < deadline, `no 0.map of ${MAP_BYTES} bytes was downloaded within ${WAIT_MS / 1000} s (0.map: ${size()})`);
  }
  expect(digest(fs.readFileSync(downloaded)) === digest(linuxMap), 'the downloaded map 0 is not the Linux program\'s save of the same world');
  console.log('  "Download map 0" gave the exact bytes of the Linux program\'s save of the same world');

  const kept = await storedMaps(page);
  const keptInPage = await mapInPage(page);
  await openAndAnswer(page, otherFile, 'Cancel');
  const line = await page.evaluate(LINE);
  expect(await storedMaps(page) === kept && await mapInPage(page) === keptInPage, 'Cancel changed map 0');
  expect(line.includes('map 0 is unchanged'), `after Cancel the line says "${line}"`);
  console.log(`  choosing another map file asked first; Cancel (Enter on it) kept map 0 byte for byte: "${line}"`);

  // A fresh start with nothing stored: the Linux program's file becomes map 0.
  await page.clearStorage(server.url);
  await page.reload();
  await openAndAnswer(page, linuxMapFile, 'Replace');
  await page.waitFor(`${LINE}.includes('is now map 0')`, WAIT_MS, 'the Linux program\'s map file was not taken as map 0');
  const stored = JSON.parse(await storedMaps(page));
  expect(stored['0.map'] === digest(linuxMap), `after "Open a map file" the storage holds ${JSON.stringify(stored)}`);
  await page.evaluate('Module.canvas.focus()');
  const before = await page.steadyScreenshot(960, 720);
  await page.pressWithControl('l');
  // SwiftShader and Mesa draw the edges of some faces a pixel apart, so against the Linux program
  // only a sliver of edge pixels may differ; the world before the load differs almost everywhere.
  const linuxLoaded = readPpm(linuxLoadedFile);
  let differing = differingPixels(before, linuxLoaded);
  for (const deadline = Date.now() + SAVE_WAIT_MS; differing >= EDGE_PIXELS && Date.now() < deadline; await sleep(500)) {
    differing = differingPixels(await page.screenshot(960, 720), linuxLoaded);
  }
  // Most of the world shows before the load's last step, whose message stays for a pause.
  await waitForNoMessage(page, 'the load of the Linux program\'s map did not end');
  const loaded = await page.steadyScreenshot(960, 720);
  differing = differingPixels(loaded, linuxLoaded);
  if (differing >= EDGE_PIXELS) writePpm(`${process.env.ZUL_WEB_FAILED || '/tmp'}/web_loaded.ppm`, loaded);
  expect(differing < EDGE_PIXELS, `after Ctrl+L the picture differs from the Linux program's in ${differing} of 691200 pixels`);
  // In the browser itself the loaded grids show exactly world 2, all but world 1's turret count.
  await page.press('2');
  const world2 = await page.steadyScreenshot(960, 720);
  const own = differingPixels(outsideRows(loaded, TURRET_LINE_ROWS), outsideRows(world2, TURRET_LINE_ROWS));
  if (own !== 0) {
    writePpm(`${process.env.ZUL_WEB_FAILED || '/tmp'}/web_loaded.ppm`, loaded);
    writePpm(`${process.env.ZUL_WEB_FAILED || '/tmp'}/web_world_2.ppm`, world2);
  }
  expect(own === 0, `after Ctrl+L the picture differs from key 2's world in ${own} pixels outside the turret count's line (${differingBox(loaded, world2)})`);
  console.log(`  "Open a map file" stored the Linux program's map as map 0; after Ctrl+L the picture is key 2's world, `
    + `and differs from the Linux program's in ${differing} edge pixels (the world before the load: ${differingPixels(before, linuxLoaded)})`);
}, () => fs.rmSync(scratch, { recursive: true, force: true }));
