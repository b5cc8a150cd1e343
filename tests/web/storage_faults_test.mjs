// The browser program's saves against the ways a browser's storage fails: each fault of the table
// is put in place, Ctrl+S saves another world, and the canvas must show "Saving failed" while the
// stored map (and the one in map/, which Ctrl+L reads) stays the one saved before, byte for byte.
// Then, with the storage healthy again, the next save in the same page is stored, and Escape
// still ends the program with 27.
// Usage: node storage_faults_test.mjs WEB_FOLDER SAVING_FAILED.ppm
// (expected_picture's "Saving failed" message).
import { openBrowser, readPpm, runTest, SAVE_WAIT_MS, serveFolder, WAIT_MS } from './browser.mjs';
import {
  expect, mapInPage, messageInk, storedMaps, waitForMessage, waitForNoMessage,
} from './map_storage.mjs';

const [webFolder, failedFile] = process.argv.slice(2);
const TIME_LIMIT_MS = 5000;  // the page's limit on every storage call

// The page keeps a readwrite transaction on the maps busy, as another tab's long store would,
// until window.zulTestRelease is set.
const HOLD_THE_STORE = `(() => {
  window.zulTestRelease = false;
  const opening = indexedDB.open('zul');
  opening.onsuccess = () => {
    const db = opening.result;
    const store = db.transaction(['maps'], 'readwrite').objectStore('maps');
    const spin = () => { if (window.zulTestRelease) db.close(); else store.get('none').onsuccess = spin; };
    spin();
  };
})()`;

// The write starts; the transaction then stays busy until the site's data is cleared.
const SIGNAL_THE_WRITE = `(() => {
  window.zulTestRelease = false;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    IDBObjectStore.prototype.put = put;
    const request = put.apply(this, args);
    const store = this;
    const spin = () => { try { if (!window.zulTestRelease) store.get('none').onsuccess = spin; } catch (closed) {} };
    spin();
    window.zulTestWriting = true;
    return request;
  };
})()`;

// Replaces a method in the page by body, which may call the method it replaces as `original`;
// window.zulTestUndo puts the method back.
function inPage(owner, method, body) {
  return (page) => page.evaluate(`(() => {
    const original = ${owner}.${method};
    window.zulTestUndo = () => { ${owner}.${method} = original; };
    ${owner}.${method} = ${body};
  })()`);
}

const undoInPage = (page) => page.evaluate('window.zulTestUndo()');

// name, how the fault is made and lifted, what the storage holds after the failed save (and the
// page's map/ when it is not the old map), and what the line says when it is not that the map
// could not be stored.
const FAULTS = [
  {
    name: 'the write throws (a quota refused at once)',
    make: inPage('IDBObjectStore.prototype', 'put', `function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); }`),
    lift: undoInPage,
    stored: 'old',
  },
  {
    name: 'the transaction aborts after the write',
    make: inPage('IDBObjectStore.prototype', 'put', `function (...args) {
      const request = original.apply(this, args); this.transaction.abort(); return request; }`),
    lift: undoInPage,
    stored: 'old',
  },
  {
    name: 'the storage cannot be opened (a private window)',
    make: inPage('IDBFactory.prototype', 'open', `function () {
      throw new DOMException('A mutation operation was attempted on a database that did not allow mutations.', 'InvalidStateError'); }`),
    lift: undoInPage,
    stored: 'old',
    said: 'could not be read',  // the save reads the stored map first, for its tail
  },
  {
    name: 'the store never answers (another transaction holds the maps)',
    make: (page) => page.evaluate(HOLD_THE_STORE),
    lift: (page) => page.evaluate('window.zulTestRelease = true'),
    stored: 'old',
    said: 'could not be read',
    line: `did not answer within ${TIME_LIMIT_MS / 1000} s`,
  },
  {
    name: 'the site\'s data is cleared at the moment of the write',
    make: async (page, origin) => {
      await page.evaluate(SIGNAL_THE_WRITE);
      page.cleared = (async () => {
        await page.waitFor('window.zulTestWriting', SAVE_WAIT_MS, 'the save did not start its write');
        await page.clearStorage(origin);
        await page.evaluate('window.zulTestRelease = true');
      })();
    },
    lift: (page) => page.cleared,
    stored: 'none',
  },
  {
    // Chromium lets a map replace one of its own size whatever the quota, so this comes where
    // the storage holds no map any more: the first store of one.
    name: 'the origin\'s quota is smaller than the map',
    needs: 'quota override',
    make: (page, origin) => page.overrideQuota(origin, 1000000),
    lift: (page, origin) => page.overrideQuota(origin),
    stored: 'none',
    inPage: 'none',  // the save found no map 0 in the storage, so the page's copy went too
  },
];

async function saveAndWaitForStore(page, stores) {
  await page.pressWithControl('s');
  await page.waitFor(`Module.zulMapsStored >= ${stores}`, SAVE_WAIT_MS, 'Ctrl+S did not store map 0');
  await waitForNoMessage(page, 'the save\'s message did not go');
}

// Firefox started with a storage limit smaller than the map: the first save fails, and nothing
// is stored.
async function checkSmallStorageLimit(url) {
  const limited = await openBrowser({ storageLimit: 1000000 });
  try {
    await limited.page.open(url);
    await limited.page.pressWithControl('s');
    await waitForMessage(limited.page, failedInk, SAVE_WAIT_MS, 'with a storage limit of 1 MB the canvas did not show "Saving failed"');
    const line = await limited.page.evaluate('document.getElementById("storage").textContent');
    expect(line.includes('could not be stored'), `with a storage limit of 1 MB the line says "${line}"`);
    const stored = await storedMaps(limited.page);
    expect(stored === '{}', `with a storage limit of 1 MB the storage holds ${stored}`);
    console.log(`  in a ${limited.page.browser} of its own, started with a storage limit of 1 MB: "Saving failed"; nothing stored; the line says "${line}"`);
  } finally {
    await limited.close();
  }
}

const failedInk = messageInk(readPpm(failedFile), 1);
const server = await serveFolder(webFolder);
const origin = server.url;
const browser = await openBrowser();
const page = browser.page;
await runTest(browser, server, async () => {
  await page.open(`${server.url}/zul.html`);
  await saveAndWaitForStore(page, 1);
  const old = await storedMaps(page);
  const oldMap = JSON.parse(old)['0.map'];
  console.log(`  the start world is stored as map 0 (${oldMap})`);
  await page.press('2');
  for (const fault of FAULTS) {
    if (fault.needs && page.lacks(fault.needs)) {
      console.log(`  ${fault.name}: not tried here in ${page.browser}, since ${page.lacks(fault.needs)}`);
      continue;
    }
    await fault.make(page, origin);
    const started = Date.now();
    await page.pressWithControl('s');
    await waitForMessage(page, failedInk, SAVE_WAIT_MS, `${fault.name}: the canvas did not show "Saving failed"`);
    const seconds = (Date.now() - started) / 1000;
    if (fault.lift) await fault.lift(page, origin);
    const line = await page.evaluate('document.getElementById("storage").textContent');
    expect(line.includes(fault.said || 'could not be stored') && line.includes(fault.line || ''), `${fault.name}: the line says "${line}"`);
    const stored = await storedMaps(page);
    const expected = fault.stored === 'old' ? old : '{}';
    expect(stored === expected, `${fault.name}: the storage holds ${stored}, expected ${expected}`);
    const inPage = await mapInPage(page);
    const expectedInPage = fault.inPage === 'none' ? 'none' : oldMap;
    expect(inPage === expectedInPage, `${fault.name}: map/0.map in the page is ${inPage}, expected ${expectedInPage}`);
    console.log(`  ${fault.name}: "Saving failed" ${seconds.toFixed(1)} s after Ctrl+S; the storage holds ${fault.stored === 'old' ? 'the old map' : 'nothing'}; the line says "${line}"`);
    await waitForNoMessage(page, `${fault.name}: "Saving failed" did not go`);
  }
  if (page.lacks('quota override')) await checkSmallStorageLimit(`${server.url}/zul.html`);
  const stores = await page.evaluate('Module.zulMapsStored');
  await saveAndWaitForStore(page, stores + 1);
  const stored = JSON.parse(await storedMaps(page));
  const inPage = await mapInPage(page);
  expect(stored['0.map'] === inPage && inPage !== oldMap, `the healthy save stored ${stored['0.map']}, map/0.map is ${inPage}`);
  console.log('  with the storage healthy again, the next save in the same page was stored');
  await page.press('Escape');
  await page.waitFor('Module.zulExitCode !== null', WAIT_MS, 'Escape did not end the program');
  const code = await page.evaluate('Module.zulExitCode');
  expect(code === 27, `the program ended with exit code ${code}, expected 27`);
  console.log('  Escape ended the program with exit code 27');
});
