// Two tabs of the browser program at one address save map 0 at the same time: the first one's
// save is stored; the second shows "Saving failed" at once and touches nothing, neither the
// storage nor its own map/.
// Usage: node two_tabs_test.mjs WEB_FOLDER SAVING_FAILED.ppm
import { openBrowser, readPpm, runTest, SAVE_WAIT_MS, serveFolder, WAIT_MS } from './browser.mjs';
import {
  expect, mapInPage, messageInk, storedMaps, waitForMessage, waitForNoMessage,
} from './map_storage.mjs';

const [webFolder, failedFile] = process.argv.slice(2);

const server = await serveFolder(webFolder);
const browser = await openBrowser();
const first = browser.page;
let second = null;
await runTest(browser, server, async () => {
  await first.open(`${server.url}/zul.html`);
  second = await browser.openPage();
  await second.open(`${server.url}/zul.html`);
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
  const line = await second.evaluate('document.getElementById("storage").textContent');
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
});
