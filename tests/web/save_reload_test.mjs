// The browser program's map 0 across reloads: a map that IDBFS kept for the earlier page is moved
// into the page's own records once, and a reload at any moment of a save leaves the storage
// holding the old map or the new one, whole, and never a save's unfinished ".saving" file.
// Usage: node save_reload_test.mjs WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { openBrowser, runTest, SAVE_WAIT_MS, serveFolder, sleep, WAIT_MS } from './browser.mjs';
import { expect, MAP_BYTES, storedMaps } from './map_storage.mjs';

const [webFolder] = process.argv.slice(2);

// IDBFS's database as the earlier page left it after a save cut short: map/, map/0.map (a map
// whose cells count up) and the unfinished map/0.map.saving.
const IDBFS_AS_LEFT = `new Promise((resolve, reject) => {
  const opening = indexedDB.open('/map', 21);
  opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const db = opening.result;
    const map = new Uint8Array(${MAP_BYTES}).map((_, i) => i % 251);
    const files = db.transaction(['FILE_DATA'], 'readwrite');
    const store = files.objectStore('FILE_DATA');
    const now = new Date();
    store.put({ timestamp: now, mode: 0o40777 }, '/map');
    store.put({ timestamp: now, mode: 0o100666, contents: map }, '/map/0.map');
    store.put({ timestamp: now, mode: 0o100666, contents: map.subarray(0, 1000000) }, '/map/0.map.saving');
    files.oncomplete = () => {
      db.close();
      crypto.subtle.digest('SHA-256', map).then((digest) =>
        resolve(map.length + ' ' + Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('')));
    };
  };
})`;

const IDBFS_LEFT = `indexedDB.databases().then((all) => all.some((db) => db.name === '/map'))`;

// The write starts; the test reloads the page before it can complete.
const SIGNAL_THE_WRITE = `(() => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) { window.zulTestWriting = true; return put.apply(this, args); };
})()`;

// When the page is reloaded, counted from Ctrl+S; each save is of the world after key 2 or 1. The
// first two are moments in the save's seventeen one-second steps, which a slow machine only
// stretches.
const MOMENTS = [
  { name: 'early in the dungeon stage', world: '2', reload: () => sleep(3000), stored: 'old' },
  { name: 'just before the final step', world: '2', reload: () => sleep(15000), stored: 'old' },
  {
    name: 'while the final step writes',
    world: '2',
    reload: async (page) => {
      await page.evaluate(SIGNAL_THE_WRITE);
      await page.waitFor('window.zulTestWriting', SAVE_WAIT_MS, 'the save did not start its write');
    },
    stored: 'old or new',
  },
  {
    name: 'just after the final step',
    world: '1',  // not the world of the save before, which may have been stored
    reload: async (page, stores) => page.waitFor(`Module.zulMapsStored > ${stores}`, SAVE_WAIT_MS, 'the save did not store map 0'),
    stored: 'new',
  },
];

// The program's files, and beside them an empty page of the same address to prepare the storage in.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-web-'));
for (const name of fs.readdirSync(webFolder)) fs.symlinkSync(path.resolve(webFolder, name), path.join(folder, name));
fs.writeFileSync(path.join(folder, 'blank.html'), '<!doctype html><title>blank</title>');
const server = await serveFolder(folder);
const browser = await openBrowser();
const page = browser.page;
await runTest(browser, server, async () => {
  await page.navigate(`${server.url}/blank.html`);
  await page.waitFor('document.title === "blank"', WAIT_MS, 'the blank page did not open');
  const kept = await page.evaluate(IDBFS_AS_LEFT);
  await page.open(`${server.url}/zul.html`);
  let stored = await storedMaps(page);
  expect(stored === JSON.stringify({ '0.map': kept }), `after the upgrade the storage holds ${stored}, expected the map IDBFS kept (${kept})`);
  for (const deadline = Date.now() + WAIT_MS; await page.evaluate(IDBFS_LEFT); await sleep(500)) {
    expect(Date.now() < deadline, `IDBFS's database is still there ${WAIT_MS / 1000} s after the move`);
  }
  console.log('  the map IDBFS kept was moved into the page\'s records (without the unfinished .saving file), and IDBFS\'s database is gone');
  let old = stored;
  for (const moment of MOMENTS) {
    await page.press(moment.world);
    const stores = await page.evaluate('Module.zulMapsStored');
    await page.pressWithControl('s');
    await moment.reload(page, stores);
    await page.reload();
    stored = await storedMaps(page);
    const names = Object.keys(JSON.parse(stored));
    expect(names.length === 1 && names[0] === '0.map', `reloaded ${moment.name}: the storage holds ${stored}`);
    const isOld = stored === old;
    const isNew = !isOld && JSON.parse(stored)['0.map'].startsWith(`${MAP_BYTES} `);
    expect(moment.stored === 'old or new' ? isOld || isNew : moment.stored === 'old' ? isOld : isNew,
      `reloaded ${moment.name}: the storage holds ${stored}, expected the ${moment.stored} map (old: ${old})`);
    console.log(`  reloaded ${moment.name}: the storage holds the ${isOld ? 'old' : 'new'} map 0, whole, and nothing else`);
    old = stored;
  }
}, () => fs.rmSync(folder, { recursive: true, force: true }));
