// Frames per second of the browser program in headless Chromium, counted by the page itself:
// the start view of world 0 at view radius 12, the scene of BM_RenderFrame/12. The page counts
// every presented frame and the time the program worked between them; the browser's animation
// frames (60 a second here) cap the rate, so the work per frame tells what the frame costs.
// Usage: node bench/web_frame_rate.mjs [WEB_FOLDER] [SECONDS]   (default build/web, 10)
import { openBrowser, serveFolder, sleep } from '../tests/web/browser.mjs';

const [webFolder = 'build/web', seconds = '10'] = process.argv.slice(2);
const server = await serveFolder(webFolder);
const browser = await openBrowser();
try {
  await browser.page.open(`${server.url}/zul.html`);
  await sleep(2000);  // past the start-up and the first uploads
  const sample = () => browser.page.evaluate('({ ...Module.zulFrames, now: performance.now() })');
  const first = await sample();
  await sleep(Number(seconds) * 1000);
  const last = await sample();
  const frames = last.frames - first.frames;
  const fps = (frames * 1000) / (last.now - first.now);
  const workMs = (last.workMs - first.workMs) / frames;
  console.log(`web frame rate, view radius 12, start of world 0: ${fps.toFixed(1)} frames/s, ` +
    `${workMs.toFixed(2)} ms of work per frame (${frames} frames in ${seconds} s)`);
} finally {
  await browser.close();
  server.close();
}
