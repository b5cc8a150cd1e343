// What the browser program's tests need of its saves: the records of the page's storage, the map
// in the page's own map/, and the progress or failure message on the canvas.
import { SAVE_WAIT_MS, sleep } from './browser.mjs';

// The message's place when no message is shown.
export const NO_MESSAGE = '0'.repeat(200 * 12);

export const MAP_BYTES = 15999998;
// A map holds the grids only: after a load the status line "SX=..,SY=..,SZ=.. turret=.." keeps
// the turret count of the world before. Its screen rows at zoom 3: picture rows 41 down to 30.
export const TURRET_LINE_ROWS = [(239 - 41) * 3, (239 - 30 + 1) * 3];

export function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// In the page: the bytes' size and SHA-256, as 'size sha-256'.
const DIGEST = `((bytes) => crypto.subtle.digest('SHA-256', bytes).then((digest) =>
  bytes.length + ' ' + Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('')))`;

// map/0.map in the page's file system, which Ctrl+L reads, as 'size sha-256', or 'none'.
export function mapInPage(page) {
  return page.evaluate(`FS.readdir('/map').includes('0.map') ? ${DIGEST}(FS.readFile('/map/0.map')) : 'none'`);
}

// The page's storage of map/ as { name: 'size sha-256' }, read in the page itself.
export const STORED_MAPS = `new Promise((resolve, reject) => {
  const opening = indexedDB.open('zul');
  opening.onupgradeneeded = () => opening.transaction.abort();  // no database: nothing stored
  opening.onerror = () => (opening.error.name === 'AbortError' ? resolve({}) : reject(opening.error));
  opening.onsuccess = () => {
    const db = opening.result;
    if (!db.objectStoreNames.contains('maps')) { db.close(); resolve({}); return; }
    const records = {};
    const reading = db.transaction(['maps'], 'readonly').objectStore('maps').openCursor();
    reading.onerror = () => reject(reading.error);
    const values = [];
    reading.onsuccess = async () => {
      const cursor = reading.result;
      if (cursor) { values.push([cursor.key, cursor.value]); cursor.continue(); return; }
      db.close();
      for (const [key, bytes] of values) records[key] = await ${DIGEST}(bytes);
      resolve(records);
    };
  };
})`;

export async function storedMaps(page) {
  return JSON.stringify(await page.evaluate(STORED_MAPS));
}

// The message's place on the 320 x 240 picture: x 20 on, rows 99 down to 88 (row 0 at the
// bottom), at this zoom on the screen.
const MESSAGE_LEFT = 20;
const MESSAGE_TOP = 100;
const MESSAGE_WIDTH = 200;
const MESSAGE_HEIGHT = 12;

// Which pixels of the message's place are pure yellow, as a string of 0 and 1, read from a
// picture of the whole canvas at this zoom (or from a 320 x 240 one at zoom 1).
export function messageInk(picture, zoom) {
  let ink = '';
  for (let row = 0; row < MESSAGE_HEIGHT; row++) {
    const y = (240 - MESSAGE_TOP + row) * zoom + (zoom >> 1);
    for (let column = 0; column < MESSAGE_WIDTH; column++) {
      const i = (y * picture.width + (MESSAGE_LEFT + column) * zoom + (zoom >> 1)) * 3;
      ink += picture.rgb[i] === 255 && picture.rgb[i + 1] === 255 && picture.rgb[i + 2] === 0 ? '1' : '0';
    }
  }
  return ink;
}

// Waits until the canvas (960 x 720, zoom 3) shows the message whose ink is expected.
export async function waitForMessage(page, expected, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  let shown = '';
  while (Date.now() < deadline) {
    shown = messageInk(await page.screenshot(960, 720), 3);
    if (shown === expected) return;
    await sleep(250);
  }
  const differing = [...shown].filter((ink, i) => ink !== expected[i]).length;
  throw new Error(`${what} within ${timeoutMs / 1000} s: ${differing} pixels of the message's place differ from the `
    + `expected ${expected === NO_MESSAGE ? 'empty place' : 'message'}; the page showed ${await page.state()}`);
}

// Waits until the picture shows no message: the save or load that showed one is over.
export function waitForNoMessage(page, what) {
  return waitForMessage(page, NO_MESSAGE, SAVE_WAIT_MS, what);
}
