// A flow of steps through the real site on one browser page: the server with its demo school, the
// browser and the page are opened before the first step and closed after the last, and each step fails
// on a script error of the page and leaves a screenshot when it fails.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, saveScreenshot } from './browser.mjs';
import { startOrvantaServer } from './server.mjs';

export const STEP_MS = 5_000;

// Returns step(name, body), which declares one step. prefix names the screenshots of failed steps;
// onOpen({ server, browser, page }) hears what the flow opened, before the first step runs.
export function siteFlow(prefix, onOpen) {
  const pageErrors = [];
  const flow = { server: null, browser: null, page: null };

  before(async () => {
    flow.server = await startOrvantaServer();
    flow.browser = await launchBrowser();
    const page = await flow.browser.newPage({ viewport: { width: 1100, height: 800 } });
    page.setDefaultTimeout(STEP_MS);
    page.setDefaultNavigationTimeout(STEP_MS * 2);
    page.on('pageerror', (error) => pageErrors.push(error.message));
    // Nothing of the site may leave 127.0.0.1.
    await page.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
    flow.page = page;
    onOpen({ server: flow.server, browser: flow.browser, page });
  });

  after(async () => {
    await flow.browser?.close();
    if (flow.server) {
      const end = await flow.server.stop();
      assert.deepEqual(end, { code: 0, signal: null }, 'the server ends cleanly on SIGTERM');
    }
  });

  return (name, body) =>
    test(name, { timeout: 60_000 }, async () => {
      pageErrors.length = 0;
      try {
        await body();
        assert.deepEqual(pageErrors, [], 'no script errors on the page');
      } catch (error) {
        await saveScreenshot(flow.page, `${prefix}-failed-${name}`);
        throw error;
      }
    });
}

// Runs the action and waits until the client script has written new content into each of the divs.
export async function reloadDivs(page, ids, action) {
  await page.evaluate((list) => {
    for (const id of list) {
      const div = document.getElementById(id);
      div.dataset.stale = '1';
      new MutationObserver((_, observer) => { delete div.dataset.stale; observer.disconnect(); })
        .observe(div, { childList: true });
    }
  }, ids);
  await action();
  await page.waitForFunction((list) => list.every((id) => !document.getElementById(id).dataset.stale), ids);
}
