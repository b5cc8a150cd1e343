// Writes the start picture of the browser program in FOLDER, as headless Chromium shows it, into
// OUT.ppm (960 x 720, top row first), once two screenshots half a second apart agree.
// Usage: node start_picture.mjs FOLDER OUT.ppm
import { openBrowser, serveFolder, writePpm } from './browser.mjs';

const [folder, out] = process.argv.slice(2);
const server = await serveFolder(folder);
const browser = await openBrowser();
let failed = false;
try {
  await browser.page.open(`${server.url}/zul.html`);
  writePpm(out, await browser.page.steadyScreenshot(960, 720));
} catch (error) {
  failed = true;
  console.error(`${error.message}\n--- the page's console:\n${browser.page.console.slice(-20).join('\n')}`);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
