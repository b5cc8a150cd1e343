// The browser program's picture after the browser takes its WebGL context away and gives it back
// (WEBGL_lose_context): while it is away the line under the picture says so; once it is back the
// window is reopened, its textures uploaded again, and the picture equals the one before.
// Usage: node context_loss_test.mjs WEB_FOLDER
import { differingPixels, openBrowser, runTest, serveFolder, WAIT_MS } from './browser.mjs';
import { expect } from './map_storage.mjs';

const [webFolder] = process.argv.slice(2);

const STATUS = 'document.getElementById("status").textContent';

const server = await serveFolder(webFolder);
const browser = await openBrowser();
const page = browser.page;
await runTest(browser, server, async () => {
  await page.open(`${server.url}/zul.html`);
  const before = await page.steadyScreenshot(960, 720);
  await page.evaluate('window.zulTestLoser = GLctx.getExtension("WEBGL_lose_context"); window.zulTestLoser.loseContext()');
  await page.waitFor('GLctx.isContextLost()', WAIT_MS, 'the context was not lost');
  await page.waitFor(`${STATUS}.includes('WebGL context away')`, WAIT_MS, 'the line did not say that the context is away');
  const frames = await page.evaluate('Module.zulFrames.frames');
  const line = await page.evaluate(STATUS);
  expect(line.includes('WebGL context away'), `while the context is lost the line says "${line}"`);
  console.log(`  the context is lost; the line says "${line}"`);
  await page.evaluate('window.zulTestLoser.restoreContext()');
  await page.waitFor(`!GLctx.isContextLost() && Module.zulFrames.frames > ${frames + 3}`, WAIT_MS, 'the program showed no frames after the restore');
  const after = await page.steadyScreenshot(960, 720);
  const differing = differingPixels(after, before);
  expect(differing === 0, `after the restore the picture differs from the one before in ${differing} of 691200 pixels`);
  const restoredLine = await page.evaluate(STATUS);
  expect(!restoredLine.includes('WebGL context away'), `after the restore the line still says "${restoredLine}"`);
  console.log('  the context came back: the picture equals the one before, pixel for pixel');
});
