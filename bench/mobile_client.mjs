#!/usr/bin/env node
// The phone client (/m/) beside the desktop scoring page (ClassMark.htm), on 127.0.0.1 only: starts
// build/bin/orvanta-server with the demo school on a temporary data folder and drives Debian's
// Chromium (playwright-core of tests/e2e) in a phone-sized window. Prints
//
//   1. page weight: the bytes that came over the network for a first visit (empty browser) and for a
//      repeat visit (the same browser, the phone client's files kept by its service worker, the
//      desktop page's by the HTTP cache), split into the client's own files and the data replies;
//   2. time to first score on a throttled connection (Chromium's network emulation, default 400 kbit/s
//      each way and 400 ms round trip): from opening the page (signed in already) until the score
//      controls are there, and until the first class's score is stored ("评分成功！"), first and
//      repeat visit, as the median of N runs.
//
// Usage: node bench/mobile_client.mjs [--build DIR] [--runs N] [--kbit K] [--rtt MS]
// (run `npm ci` in tests/e2e once, or the browser tests, which do it).
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { startOrvantaServer } from '../tests/e2e/lib/server.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && args[at + 1] !== undefined ? args[at + 1] : fallback;
};
if (option('--build', null)) process.env.ORVANTA_BUILD_DIR = option('--build', null);
const RUNS = Number(option('--runs', '5'));
const KBIT = Number(option('--kbit', '400'));
const RTT = Number(option('--rtt', '400'));
const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Counts what came over the network for one page (requests answered by the service worker from its
// own cache, or by the memory or disk cache, bring no bytes).
async function meter(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  const urls = new Map();
  const totals = { shell: 0, data: 0, requests: 0 };
  cdp.on('Network.responseReceived', ({ requestId, response }) => {
    urls.set(requestId, { url: response.url, cached: response.fromServiceWorker || response.fromDiskCache });
  });
  cdp.on('Network.requestServedFromCache', ({ requestId }) => {
    const entry = urls.get(requestId) ?? {};
    urls.set(requestId, { ...entry, cached: true });
  });
  cdp.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    const entry = urls.get(requestId);
    if (!entry || entry.cached || !encodedDataLength) return;
    const path = new URL(entry.url).pathname;
    const data = !/\.[a-z]+$/i.test(path) && !path.endsWith('/') && path !== '/Template/Default/inc';
    totals[data ? 'data' : 'shell'] += encodedDataLength;
    totals.requests += 1;
  });
  return { cdp, totals };
}

async function throttle(cdp) {
  const bytesPerSecond = (KBIT * 1000) / 8;
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: RTT, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
  });
}

async function signIn(context, server) {
  const reply = await context.request.post(`${server.url}App_AuthorizeUser`, {
    form: { Username: server.accounts.admin.username, Password: server.accounts.admin.password },
  });
  const text = await reply.text();
  if (!text.startsWith('200')) throw new Error(`sign-in failed: ${text}`);
  return JSON.parse(text.slice(3));
}

// The phone client: signed in, it opens on the scoring screen of the first category and grade.
const phone = {
  name: '/m/',
  async prepare(context, server) {
    const user = await signIn(context, server);
    await context.addInitScript((stored) => {
      if (!localStorage.getItem('orvanta.user.v1')) localStorage.setItem('orvanta.user.v1', stored);
    }, JSON.stringify({ ...user, UserID: Number(user.UserID), UserType: Number(user.UserType), Login: 'admin' }));
  },
  async open(page, server) {
    await page.goto(`${server.url}m/`);
    await page.locator('#classes .row input.score').first().waitFor({ timeout: 120_000 });
  },
  async scoreFirst(page) {
    const row = page.locator('#classes .row').first();
    await row.locator('button.step[aria-label="减"]').tap();
    await page.tap('#btnPost');
    await page.waitForFunction(() => document.getElementById('toast').textContent.includes('评分成功！'),
      null, { timeout: 120_000 });
  },
  async ready(page) {
    // The service worker has its copy once it controls a page.
    await page.evaluate(() => navigator.serviceWorker.ready);
  },
};

// The desktop page: the form loads its fragment of every grade's classes after the page.
const desktop = {
  name: 'ClassMark.htm',
  async prepare(context, server) { await signIn(context, server); },
  async open(page, server) {
    await page.goto(`${server.url}ClassMark.htm`);
    await page.locator('#divContent [id^="txtClassScore-"]').first().waitFor({ timeout: 120_000 });
  },
  async scoreFirst(page) {
    const box = page.locator('#divContent input[id^="txtClassScore-"]').first();
    await box.fill('90');
    await page.click('#btnPost');
    await page.waitForFunction(() => document.getElementById('divResult')?.innerText.includes('评分成功！'),
      null, { timeout: 120_000 });
  },
  async ready() {},
};

async function measureWeight(browser, server, client) {
  const context = await browser.newContext(PHONE);
  await client.prepare(context, server);
  const result = {};
  for (const visit of ['first', 'repeat']) {
    const page = await context.newPage();
    const { totals } = await meter(context, page);
    await client.open(page, server);
    await page.waitForLoadState('networkidle');
    result[visit] = { ...totals };
    await client.ready(page);
    await page.close();
  }
  await context.close();
  return result;
}

async function measureTimes(browser, server, client) {
  const times = { first: { open: [], scored: [] }, repeat: { open: [], scored: [] } };
  for (let run = 0; run < RUNS; run++) {
    const context = await browser.newContext(PHONE);
    await client.prepare(context, server);
    for (const visit of ['first', 'repeat']) {
      const page = await context.newPage();
      const { cdp } = await meter(context, page);
      await throttle(cdp);
      const started = performance.now();
      await client.open(page, server);
      times[visit].open.push(performance.now() - started);
      await client.scoreFirst(page);
      times[visit].scored.push(performance.now() - started);
      await client.ready(page);
      await page.close();
    }
    await context.close();
  }
  return times;
}

const server = await startOrvantaServer();
const browser = await launchBrowser();
try {
  console.log(`orvanta phone client vs desktop scoring page, demo school, ${new Date().toISOString().slice(0, 10)}`);
  console.log('\n1. bytes over the network (own files + data replies, requests)');
  for (const client of [phone, desktop]) {
    const weight = await measureWeight(browser, server, client);
    for (const visit of ['first', 'repeat']) {
      const w = weight[visit];
      console.log(`  ${client.name.padEnd(14)} ${visit.padEnd(6)} visit: ${String(w.shell + w.data).padStart(7)} B` +
        ` (files ${w.shell} B + data ${w.data} B, ${w.requests} requests)`);
    }
  }
  // After a first visit the service worker fetches its own copy of the client's files once more.
  let copy = 0;
  const plain = await browser.newContext();
  for (const file of ['', 'index.html', 'app.css', 'app.js', 'api.js', 'controls.js', 'days.js', 'dom.js', 'outbox.js', 'rules.js',
    'manifest.webmanifest', 'icon-192.png', 'icon-512.png']) {
    copy += (await (await plain.request.get(`${server.url}m/${file}`)).body()).length;
  }
  await plain.close();
  console.log(`  (the phone client's service worker then fetches its own copy once: ${copy} B)`);
  console.log(`\n2. time to first score at ${KBIT} kbit/s each way, ${RTT} ms round trip (median of ${RUNS})`);
  for (const client of [phone, desktop]) {
    const times = await measureTimes(browser, server, client);
    for (const visit of ['first', 'repeat']) {
      const t = times[visit];
      console.log(`  ${client.name.padEnd(14)} ${visit.padEnd(6)} visit: controls after ${(median(t.open) / 1000).toFixed(2)} s,` +
        ` first score stored after ${(median(t.scored) / 1000).toFixed(2)} s`);
    }
  }
} finally {
  await browser.close();
  await server.stop();
}
