// The browser program as an app: its manifest as the browser reads it, with both icons loading,
// and its service worker: after one visit of the served folder, with the server unreachable, a
// reload shows the start picture and Ctrl+S stores map 0; a rebuilt page (another cache name) is
// what the next reload shows, its worker deletes the old cache, and map 0 stays stored.
// Usage: node offline_test.mjs WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  differingPixels, openBrowser, runTest, SAVE_WAIT_MS, serveFolder, WAIT_MS,
} from './browser.mjs';
import { expect, MAP_BYTES, storedMaps } from './map_storage.mjs';

const [webFolder] = process.argv.slice(2);
const REBUILT = '<meta name="zul-test-build" content="rebuilt">';
const SHOWS_REBUILT = 'document.querySelector(\'meta[name="zul-test-build"]\') !== null';

function step(text) { console.log(`  ${text}`); }

const cacheNameOf = (folder) => fs.readFileSync(path.join(folder, 'zul-sw.js'), 'utf8').match(/CACHE_NAME = '([^']+)'/)[1];
const CACHES = 'caches.keys()';
const CACHED_PATHS = (name) => `caches.open(${JSON.stringify(name)}).then((cache) => cache.keys())
  .then((requests) => requests.map((request) => new URL(request.url).pathname.slice(1)).sort())`;

// The manifest the page links, its fields, and its icons as the page loads them.
const MANIFEST = `(async () => {
  const link = document.querySelector('link[rel="manifest"]');
  const manifest = await (await fetch(link.href)).json();
  const icons = await Promise.all(manifest.icons.map((icon) => new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(icon.sizes + ' ' + image.naturalWidth + 'x' + image.naturalHeight);
    image.onerror = () => resolve(icon.sizes + ' did not load');
    image.src = new URL(icon.src, link.href).href;
  })));
  const favicon = document.querySelector('link[rel="icon"]').href;
  return { manifest, icons, favicon: (await fetch(favicon)).headers.get('Content-Type') };
})()`;

async function checkManifest(page) {
  const { manifest, icons, favicon } = await page.evaluate(MANIFEST);
  expect(manifest.name === 'ZUL' && manifest.short_name === 'ZUL', `the manifest names the app ${manifest.name} (${manifest.short_name})`);
  expect(manifest.display === 'fullscreen', `the manifest's display is ${manifest.display}`);
  expect(manifest.start_url && manifest.theme_color && manifest.background_color, `the manifest lacks a start URL or colours: ${JSON.stringify(manifest)}`);
  expect(JSON.stringify(icons) === JSON.stringify(['192x192 192x192', '512x512 512x512']), `the manifest's icons load as ${icons}`);
  expect(favicon === 'image/png', `the favicon is served as ${favicon}`);
  if (page.browser === 'chromium') {
    const { errors, url } = await page.send('Page.getAppManifest');
    expect(url.endsWith('/zul.webmanifest') && errors.length === 0, `Chromium read ${url} with the errors ${JSON.stringify(errors)}`);
    step('Chromium parsed the manifest without an error');
  } else {
    step(`${page.browser}'s driver cannot ask the browser for its reading of the manifest: the page read it`);
  }
  step(`the manifest names ZUL, display ${manifest.display}, starts at ${manifest.start_url}; its icons load at ${icons.join(' and ')}`);
}

// The program's files, copied, so that the test can rebuild them.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-offline-'));
for (const name of fs.readdirSync(webFolder)) fs.copyFileSync(path.join(webFolder, name), path.join(folder, name));
const server = await serveFolder(folder);
const browser = await openBrowser();
const page = browser.page;
await runTest(browser, server, async () => {
  const firstCache = cacheNameOf(folder);
  await page.open(`${server.url}/`);
  await checkManifest(page);
  await page.waitFor(`navigator.serviceWorker.controller && ${CACHES}.then((names) => names.includes(${JSON.stringify(firstCache)}))
    .then((found) => found && ${CACHED_PATHS(firstCache)}).then((paths) => paths && paths.length === 9)`,
  WAIT_MS, 'the service worker did not take the page and fill its cache with all nine files');
  const cached = await page.evaluate(CACHED_PATHS(firstCache));
  step(`one visit filled the cache ${firstCache} with ${cached.join(', ')}`);
  const start = await page.steadyScreenshot(960, 720);

  server.setOnline(false);
  await page.reload();
  const offline = differingPixels(await page.steadyScreenshot(960, 720), start);
  expect(offline === 0, `offline, the start picture differs in ${offline} pixels`);
  await page.pressWithControl('s');
  await page.waitFor('Module.zulMapsStored >= 1', SAVE_WAIT_MS, 'offline, Ctrl+S did not store map 0');
  const stored = await storedMaps(page);
  expect(JSON.parse(stored)['0.map']?.startsWith(`${MAP_BYTES} `), `offline, the storage holds ${stored}`);
  step('with the server unreachable, a reload showed the start picture and Ctrl+S stored map 0');

  // A rebuild: another page and a worker with another cache name.
  const secondCache = `${firstCache}-rebuilt`;
  for (const name of ['zul.html', 'index.html']) {
    const file = path.join(folder, name);
    fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace('<head>', `<head>${REBUILT}`));
  }
  const worker = path.join(folder, 'zul-sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(firstCache, secondCache));
  server.setOnline(true);
  await page.reload();
  expect(await page.evaluate(SHOWS_REBUILT), 'the reload did not show the rebuilt page');
  await page.waitFor(`${CACHES}.then((names) => names.length === 1 && names[0] === ${JSON.stringify(secondCache)})
    .then((replaced) => replaced && ${CACHED_PATHS(secondCache)}).then((paths) => paths && paths.length === 9)`, WAIT_MS,
    'the rebuilt worker did not replace the old cache with all nine files');
  expect(await storedMaps(page) === stored, `after the rebuild the storage holds ${await storedMaps(page)}, not ${stored}`);
  server.setOnline(false);
  await page.reload();
  const cachedPage = await page.evaluate(`caches.open(${JSON.stringify(secondCache)}).then((cache) => cache.match('index.html')).then((answer) => answer && answer.text())`);
  expect(await page.evaluate(SHOWS_REBUILT), `offline, the reload did not show the rebuilt page (the cache's index.html: ${cachedPage ? (cachedPage.includes(REBUILT) ? 'rebuilt' : 'the old one') : 'none'}; at ${await page.evaluate('location.href')})`);
  step(`the next reload showed the rebuilt page; its worker replaced ${firstCache} with ${secondCache}, which plays offline; map 0 is still stored`);
}, () => fs.rmSync(folder, { recursive: true, force: true }));
