// The phone client (/m/) against the real orvanta-server and its demo school, in a phone-sized, touch
// browser (390×844): its files and their types, signing in, scoring a category with detail rules and one
// per lesson period, finding those marks in the desktop site's weekly table, the classes still to score,
// the week's scores, and a submission made while the server is down, which the phone keeps and sends
// exactly once when the server is back. The tests of this file run in order and share one server
// folder, one browser context and the scores entered on the way.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, saveScreenshot } from './lib/browser.mjs';
import { buildProgram } from './lib/build.mjs';
import { freePort, startOrvantaServer } from './lib/server.mjs';
import { reloadDivs } from './lib/site_flow.mjs';
import { isoToday, weekdayOnOrBefore } from './lib/dates.mjs';

const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const STEP_MS = 8_000;

const home = mkdtempSync(path.join(os.tmpdir(), 'orvanta-e2e-mobile-'));
let port;
let server;
let accounts;
let browser;
let context;
let page;
const pageErrors = [];
const posts = []; // { body, status } of every APP_PostMark request; status null when it got no answer

const entered = {
  date: '', // the scoring day: today, or the Friday before on a weekend (a day the weekly table shows)
  byCategory: {}, // category name -> { classId: score }
  classes: [], // [{ id, name }] of 初一
  period: 3, // the lesson period scored in 课堂纪律
};

// A number the database file itself answers (through the program's own SQLite layer).
function queryNumber(query) {
  return Number(execFileSync(buildProgram('orvanta-count-rows'),
    [path.join(home, 'Database', 'Orvanta.db'), query], { encoding: 'utf8' }).trim());
}

const dayOfMarks = () => `date(CreateDate)=date("${entered.date}","localtime")`;

// The marks stored for a category on the scoring day.
function countMarks(categoryId, extra = '') {
  return queryNumber(`select count(*) from Mark where CategoryID=${categoryId} and ${dayOfMarks()}${extra};`);
}

async function startServer() {
  server = await startOrvantaServer({ home, port });
  return server;
}

function step(name, body) {
  return test(name, { timeout: 90_000 }, async () => {
    pageErrors.length = 0;
    try {
      await body();
      assert.deepEqual(pageErrors, [], 'no script errors on the page');
    } catch (error) {
      await saveScreenshot(page, `mobile-failed-${name}`);
      throw error;
    }
  });
}

before(async () => {
  port = await freePort();
  await startServer();
  accounts = server.accounts;
  browser = await launchBrowser();
  context = await browser.newContext(PHONE);
  page = await context.newPage();
  page.setDefaultTimeout(STEP_MS);
  page.setDefaultNavigationTimeout(STEP_MS * 2);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  // Heard when the reply's head arrives, before the page reads the reply.
  page.on('response', (response) => {
    if (response.url().endsWith('/APP_PostMark')) posts.push({ body: response.request().postData() ?? '', status: response.status() });
  });
  page.on('requestfailed', (request) => {
    if (request.url().endsWith('/APP_PostMark')) posts.push({ body: request.postData() ?? '', status: null });
  });
  // Nothing of the client may leave 127.0.0.1.
  await context.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
  const today = isoToday();
  entered.date = weekdayOnOrBefore(today);
});

after(async () => {
  await browser?.close();
  if (server) {
    const end = await server.stop();
    assert.deepEqual(end, { code: 0, signal: null }, 'the server ends cleanly on SIGTERM');
  }
  rmSync(home, { recursive: true, force: true });
});

// ---- helpers on the page ---------------------------------------------------------------------

const chipOf = (box, text) => page.locator(`#${box} .chip`).filter({ hasText: new RegExp(`^${text}(\\d+)?$`) });

// Taps a chip (category, period or grade) and waits until the list has been loaded for it.
async function tapChip(box, text) {
  const chip = chipOf(box, text);
  if ((await chip.getAttribute('aria-pressed')) === 'true') return;
  await chip.tap();
  await page.waitForFunction(([b, t]) => [...document.querySelectorAll(`#${b} .chip`)]
    .some((c) => c.getAttribute('aria-pressed') === 'true' && c.firstChild.textContent === t), [box, text]);
  await page.locator('#classes .row').first().waitFor();
}

async function classRows() {
  return page.$$eval('#classes .row', (rows) => rows.map((row) => ({
    id: row.dataset.classId,
    name: row.querySelector('.name').textContent,
    who: row.querySelector('.who')?.textContent ?? '',
    open: Boolean(row.querySelector('.tag.open')),
    pending: row.querySelector('.tag.pending')?.textContent ?? '',
  })));
}

const row = (id) => page.locator(`#classes .row[data-class-id="${id}"]`);

async function toastText(expected) {
  await page.waitForFunction((text) => {
    const box = document.getElementById('toast');
    return !box.hidden && box.textContent.includes(text);
  }, expected);
  return page.textContent('#toast');
}

// Taps 提交评分 and waits for the message of the reply (an earlier message taken away first).
async function submit(expected) {
  const before = posts.length;
  await page.$eval('#toast', (box) => { box.hidden = true; box.textContent = ''; });
  await page.tap('#btnPost');
  const text = await toastText(expected);
  return { text, sent: posts.slice(before) };
}

const formValue = (body, name) => new URLSearchParams(body).get(name);

async function setDate() {
  if ((await page.inputValue('#txtDate')) === entered.date) return;
  await page.fill('#txtDate', entered.date);
  await page.locator('#classes .row').first().waitFor();
}

// Every control a finger can reach on the screen is at least 44 px high and wide, and nothing
// needs a sideways scroll of the page.
async function checkTouchTargets(where) {
  const small = await page.evaluate(() => [...document.querySelectorAll('button, input, select, label')]
    .filter((node) => node.getClientRects().length > 0 && node.type !== 'checkbox')
    .map((node) => ({ node, box: node.getBoundingClientRect() }))
    .filter(({ box }) => box.height < 44 || box.width < 44)
    .map(({ node, box }) => `${node.id || node.className || node.tagName} ${Math.round(box.width)}×${Math.round(box.height)}`));
  assert.deepEqual(small, [], `${where}: touch targets below 44 px`);
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `${where}: the page is ${width} px wide`);
}

// ---------------------------------------------------------------------------------------------

describe('the phone client of the demo school', () => {
  step('its files are served with their types, the folder address opens it', async () => {
    const base = `http://127.0.0.1:${port}`;
    const expected = [
      ['/m/', 'text/html'], ['/m/index.html', 'text/html'], ['/M/Index.HTML', 'text/html'],
      ['/m/app.js', 'application/javascript'], ['/m/sw.js', 'application/javascript'],
      ['/m/app.css', 'text/css'], ['/m/manifest.webmanifest', 'application/manifest+json'],
      ['/m/icon-192.png', 'image/png'], ['/m/icon-512.png', 'image/png'],
    ];
    for (const [address, type] of expected) {
      const response = await page.request.get(base + address);
      assert.equal(response.status(), 200, address);
      assert.equal(response.headers()['content-type'], type, address);
      assert.equal(response.headers()['x-content-type-options'], 'nosniff', address);
    }
    const folder = await page.request.get(`${base}/m`, { maxRedirects: 0 });
    assert.equal(folder.status(), 302);
    assert.match(folder.headers().location, /\/m\/$/);

    const manifest = await (await page.request.get(`${base}/m/manifest.webmanifest`)).json();
    assert.equal(manifest.start_url, '/m/');
    assert.equal(manifest.display, 'standalone');
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((entry) => entry.sizes === `${size}x${size}`);
      assert.ok(icon, `a ${size} px icon`);
      const png = await (await page.request.get(new URL(icon.src, `${base}/m/`).href)).body();
      assert.equal(png.readUInt32BE(16), size, 'PNG width');
      assert.equal(png.readUInt32BE(20), size, 'PNG height');
    }
    const worker = await (await page.request.get(`${base}/m/sw.js`)).text();
    assert.match(worker, /const VERSION = '[0-9a-f]{16}';/, 'the build stamped the files\' digest');
    // No file of the client asks for anything beyond this server.
    for (const file of ['index.html', 'app.js', 'api.js', 'controls.js', 'days.js', 'dom.js', 'outbox.js', 'rules.js', 'app.css']) {
      const text = await (await page.request.get(`${base}/m/${file}`)).text();
      assert.doesNotMatch(text, /https?:\/\//, `${file} names no other site`);
    }
  });

  step('signing in on the phone', async () => {
    await page.goto(`${server.url}m/`);
    await page.locator('#viewLogin').waitFor();
    await page.fill('#txtUsername', 'admin');
    await page.fill('#txtPassword', 'not-the-password');
    await page.tap('#btnLogin');
    await page.waitForFunction(() => document.getElementById('loginMessage').textContent === '密码错误。');
    await page.fill('#txtUsername', 'nobody-here');
    await page.tap('#btnLogin');
    await page.waitForFunction(() => document.getElementById('loginMessage').textContent === '用户名不存在。');
    await checkTouchTargets('sign-in');
    await saveScreenshot(page, 'mobile-login');

    await page.fill('#txtUsername', accounts.admin.username);
    await page.fill('#txtPassword', accounts.admin.password);
    await page.tap('#btnLogin');
    await page.locator('#viewScore').waitFor();
    await page.locator('#classes .row').first().waitFor();
    assert.equal(await page.textContent('#userName'), '系统管理员');
    assert.equal(await page.inputValue('#txtDate'), isoToday(), 'today by default');
    // The first category and the first grade: 课间操 in points, for the classes of 初一.
    assert.equal(await page.locator('#categories .chip[aria-pressed=true]').evaluate((c) => c.firstChild.textContent), '课间操');
    assert.equal(await page.locator('#grades .chip[aria-pressed=true]').evaluate((c) => c.firstChild.textContent), '初一');
    entered.classes = (await classRows()).map(({ id, name }) => ({ id, name }));
    assert.deepEqual(entered.classes.map((c) => c.name), ['初一1班', '初一2班', '初一3班', '初一4班']);
    assert.equal(await page.locator('#periods').isHidden(), true, 'no periods for a category scored per day');
    assert.match(await page.textContent('#scale'), /分数值域 \[0, 100\]，步长 1/);
    // The service worker keeps the client's files from now on.
    await page.evaluate(() => navigator.serviceWorker.ready);
  });

  step('a category in points: the stepper and the score box', async () => {
    await setDate();
    const [first, second] = entered.classes;
    const firstBox = row(first.id).locator('input.score');
    await row(first.id).locator('button[aria-label="清除"], button.clear').tap();
    await row(first.id).locator('button.step[aria-label="减"]').tap();
    assert.equal(await firstBox.inputValue(), '100', 'minus on an empty box starts at the top');
    await row(first.id).locator('button.step[aria-label="减"]').tap();
    await row(first.id).locator('button.step[aria-label="减"]').tap();
    assert.equal(await firstBox.inputValue(), '98');
    await row(first.id).locator('button.step[aria-label="加"]').tap();
    assert.equal(await firstBox.inputValue(), '99');
    // A typed score out of range is refused before anything is sent, with the site's text.
    await row(second.id).locator('input.score').fill('120');
    await row(second.id).locator('input.score').press('Enter');
    await row(second.id).locator('input.score').blur();
    const refused = await submit('不在值域');
    assert.match(refused.text, /初一2班：分数 120 不在值域 \[0,100\] 内。/);
    assert.deepEqual(refused.sent, [], 'nothing was sent');
    await row(second.id).locator('input.score').fill('95');
    await row(second.id).locator('input.score').blur();
    assert.equal(await page.textContent('#btnPost'), '提交评分（2 个班）');
    await checkTouchTargets('points');
    await saveScreenshot(page, 'mobile-score-points');
    await submit('评分成功！');
    const sent = posts.at(-1);
    assert.equal(sent.status, 200);
    assert.equal(formValue(sent.body, 'selCategory'), '1');
    assert.equal(formValue(sent.body, 'txtCreateDate'), entered.date);
    assert.equal(formValue(sent.body, `txtClassScore-${first.id}`), '99');
    assert.equal(formValue(sent.body, `txtClassScore-${second.id}`), '95');
    assert.equal(formValue(sent.body, `txtClassScore-${entered.classes[2].id}`), null, 'untouched classes are not sent');
    for (const [name, value] of [['Min', '0'], ['Max', '100'], ['Step', '1'], ['CategoryDetailed', '0']]) {
      assert.equal(formValue(sent.body, name), value, name);
    }
    assert.equal(formValue(sent.body, 'selPeriod'), null);
    await page.locator('#btnPost:disabled').waitFor();
    assert.equal(await row(first.id).locator('input.score').inputValue(), '99', 'the stored score is shown');
    entered.byCategory['课间操'] = { [first.id]: '99', [second.id]: '95' };
  });

  step('a graded category: its labels as buttons', async () => {
    await tapChip('categories', '眼保健操');
    const labels = await row(entered.classes[0].id).locator('button.pick').allTextContents();
    assert.deepEqual(labels, ['不及格', '及格', '中等', '良好', '优秀']);
    const scores = {};
    for (const { id } of entered.classes) {
      // A label other than the demo school's stored one (a tap on the chosen label takes it back).
      const pressed = row(id).locator('button.pick[aria-pressed=true]');
      const stored = (await pressed.count()) === 0 ? -1 : labels.indexOf(await pressed.textContent());
      const index = stored === 4 ? 3 : 4;
      const label = labels[index];
      await row(id).locator('button.pick', { hasText: new RegExp(`^${label}$`) }).tap();
      assert.equal(await row(id).locator('button.pick[aria-pressed=true]').textContent(), label);
      scores[id] = String(index + 1);
    }
    await saveScreenshot(page, 'mobile-score-grades');
    await submit('评分成功！');
    for (const [id, score] of Object.entries(scores)) assert.equal(formValue(posts.at(-1).body, `txtClassScore-${id}`), score);
    entered.byCategory['眼保健操'] = scores;
  });

  step('a category with detail rules: every rule scored, the sum posted with the detail', async () => {
    await tapChip('categories', '卫生');
    assert.match(await page.textContent('#scale'), /按细则评分：共 3 条/);
    const notes = await row(entered.classes[0].id).locator('.rule .note').allTextContents();
    assert.deepEqual(notes, ['1. 地面清洁，无纸屑杂物', '2. 桌椅摆放整齐', '3. 门窗、讲台干净']);
    const rules = [[5, 4, 3], [2, '', 5], [1, 1, 1], [3, 3, 4]];
    const scores = {};
    for (const [index, { id }] of entered.classes.entries()) {
      await row(id).locator('button.clear').last().tap();
      for (const [rule, value] of rules[index].entries()) {
        if (value === '') continue;
        await row(id).locator(`.rule[data-rule="${rule}"] button.pick`, { hasText: new RegExp(`^${value}$`) }).tap();
      }
      const sum = rules[index].reduce((total, value) => total + (value === '' ? 0 : value), 0);
      scores[id] = String(sum);
      assert.equal(await row(id).locator('.total').textContent(), `合计 ${sum}`);
    }
    await checkTouchTargets('detail rules');
    await saveScreenshot(page, 'mobile-score-rules');
    await submit('评分成功！');
    const sent = posts.at(-1).body;
    assert.equal(formValue(sent, 'CategoryDetailed'), '1');
    for (const [index, { id }] of entered.classes.entries()) {
      assert.equal(formValue(sent, `txtClassScore-${id}`), scores[id]);
      assert.equal(formValue(sent, `txtClassScoreDetail-${id}`), rules[index].join('`'));
    }
    entered.byCategory['卫生'] = scores;
    // Loaded again, the stored rule values come back.
    await tapChip('categories', '课间操');
    await tapChip('categories', '卫生');
    for (const [index, { id }] of entered.classes.entries()) {
      const chosen = [];
      for (let rule = 0; rule < 3; rule++) {
        const pressed = row(id).locator(`.rule[data-rule="${rule}"] button.pick[aria-pressed=true]`);
        chosen.push((await pressed.count()) === 0 ? '' : await pressed.textContent());
      }
      assert.deepEqual(chosen, rules[index].map(String), `stored rules of ${entered.classes[index].name}`);
    }
  });

  step('a category per lesson period: stars in the chosen period', async () => {
    await tapChip('categories', '课堂纪律');
    assert.equal(await page.locator('#periods').isVisible(), true);
    assert.ok(await page.locator('#periods .chip').count() >= entered.period, 'a chip per period of the day');
    await tapChip('periods', `第${entered.period}节`);
    const scores = {};
    for (const [index, { id }] of entered.classes.entries()) {
      // Not the demo school's stored value (a tap on the chosen star takes it back).
      const chosen = row(id).locator('button.star[aria-pressed=true]');
      const stored = (await chosen.count()) === 0 ? null : await chosen.getAttribute('data-value');
      const stars = stored === String(5 - index) ? 4 - index : 5 - index;
      await row(id).locator(`button.star[data-value="${stars}"]`).tap();
      assert.equal(await row(id).locator('button.star.on').count(), stars);
      scores[id] = String(stars);
    }
    await checkTouchTargets('stars');
    await saveScreenshot(page, 'mobile-score-period');
    await submit('评分成功！');
    assert.equal(formValue(posts.at(-1).body, 'selPeriod'), String(entered.period));
    entered.byCategory['课堂纪律'] = scores;
    assert.equal(countMarks(7, ` and Period=${entered.period} and ClassID in (${Object.keys(scores).join(',')})`), 4);
  });

  step('the marks appear in the desktop site\'s weekly table', async () => {
    const desk = await context.newPage();
    try {
      await desk.setViewportSize({ width: 1100, height: 800 });
      await desk.goto(server.url);
      await desk.waitForSelector('#divReport table.RegTable');
      if ((await desk.inputValue('#txtCreateDate')) !== entered.date) {
        await desk.fill('#txtCreateDate', entered.date);
        await reloadDivs(desk, ['divContent', 'divReport'], () => desk.click('#btnDateGo'));
      }
      for (const category of ['课间操', '眼保健操', '卫生', '课堂纪律']) {
        const value = await desk.$eval('#selCategory', (select, text) =>
          [...select.options].find((option) => option.textContent === text).value, category);
        if ((await desk.$eval('#selCategory', (select) => select.value)) !== value) {
          await reloadDivs(desk, ['divContent', 'divReport'], () => desk.selectOption('#selCategory', value));
        }
        const table = await desk.evaluate(() => {
          const rows = [...document.querySelector('#divContent table.RegTable').rows];
          return {
            header: [...rows[0].cells].slice(1).map((cell) => cell.innerText.replace(/\s+/g, ' ').trim()),
            classes: rows.slice(1).map((r) => ({
              name: r.cells[0].innerText.trim(),
              cells: [...r.cells].slice(1).map((cell) => cell.innerText.trim()),
              clicks: [...r.cells].slice(1).map((cell) => cell.querySelector('a')?.getAttribute('onclick') ?? ''),
            })),
          };
        });
        const column = table.header.findIndex((text) => text.endsWith(entered.date));
        assert.ok(column >= 0, `the day in ${table.header}`);
        for (const [index, { id }] of entered.classes.entries()) {
          const expected = entered.byCategory[category][id];
          if (expected === undefined) continue;
          if (category !== '课堂纪律') {
            assert.equal(table.classes[index].cells[column], expected, `${category}, ${table.classes[index].name}`);
            continue;
          }
          const detail = /ShowMessage\('(.*)',5000\)/.exec(table.classes[index].clicks[column])?.[1] ?? '';
          assert.match(detail, new RegExp(`第${entered.period}节:${expected}(\u00a0|$)`), `${table.classes[index].name}: ${detail}`);
        }
      }
      await saveScreenshot(desk, 'mobile-desktop-weekly');
    } finally {
      await desk.close();
    }
  });

  step('the week\'s scores of a grade', async () => {
    await page.tap('.tab[data-view="viewWeek"]');
    await page.locator('#weekTable tbody tr').first().waitFor();
    await tapWeekChip('weekCategories', '卫生');
    const table = await page.$eval('#weekTable', (t) => ({
      header: [...t.tHead.rows[0].cells].map((c) => c.innerText.replace(/\s+/g, ' ')),
      rows: [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent)),
    }));
    assert.equal(table.header.length, 6, 'the classes and five days');
    const column = table.header.findIndex((text) => text.endsWith(entered.date.slice(5).replace('-', '/')));
    assert.ok(column > 0, `the day in ${table.header}`);
    for (const [index, { id }] of entered.classes.entries()) {
      assert.equal(table.rows[index][column], entered.byCategory['卫生'][id]);
    }
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 390, `the week fits the phone: ${width} px`);
    await saveScreenshot(page, 'mobile-week');
    await page.tap('.tab[data-view="viewScore"]');
    await page.locator('#classes .row').first().waitFor();
  });

  step('a post made while the server is down is kept and sent once when it is back', async () => {
    await tapChip('categories', '班会');
    await setDate();
    assert.equal(countMarks(5), 0, 'the demo school has no 班会 marks');
    const [first, second] = entered.classes;

    const end = await server.stop();
    assert.deepEqual(end, { code: 0, signal: null });
    await row(first.id).locator('button.star[data-value="4"]').tap();
    await row(second.id).locator('button.star[data-value="2"]').tap();
    const before = posts.length;
    await submit('待发送 1');
    assert.equal(await page.isVisible('#offline'), true, 'the phone says it cannot reach the server');
    assert.equal(await page.textContent('#outboxCount'), '1');
    assert.match((await classRows()).find((r) => r.id === first.id).pending, /待发送 4/);
    assert.ok(posts.slice(before).every((p) => p.status === null), 'the post got no answer');
    await saveScreenshot(page, 'mobile-waiting');

    // The phone is closed and opened again while the server is still away: the client comes from the
    // phone's own copy, and the waiting post is still there.
    await page.reload();
    await page.locator('#btnOutbox').waitFor();
    assert.equal(await page.textContent('#outboxCount'), '1');
    await page.tap('#btnOutbox');
    await page.locator('#viewOutbox').waitFor();
    assert.match(await page.textContent('#outboxList'), /班会 初一 .*（2 个班）/);
    await saveScreenshot(page, 'mobile-outbox');

    await startServer();
    assert.equal(countMarks(5), 0);
    // The restarted server has forgotten the session: the post waits for the next sign-in.
    const beforeRetry = posts.length;
    await page.tap('#btnSendNow');
    await page.locator('#viewLogin').waitFor();
    assert.match(await page.textContent('#loginMessage'), /登录已失效/);
    assert.equal(countMarks(5), 0, 'nothing stored for a signed-out session');
    assert.equal(posts.slice(beforeRetry).filter((p) => p.status === 200).length, 1);
    await page.fill('#txtUsername', accounts.admin.username);
    await page.fill('#txtPassword', accounts.admin.password);
    await page.tap('#btnLogin');
    await toastText('评分成功！');
    await page.locator('#btnOutbox').waitFor({ state: 'hidden' });
    assert.equal(countMarks(5), 2, 'both classes stored');
    const answered = posts.slice(beforeRetry).filter((p) => p.status === 200);
    assert.equal(answered.length, 2, 'one post refused while signed out, then sent once');
    assert.equal(formValue(answered[1].body, `txtClassScore-${first.id}`), '4');
    assert.equal(formValue(answered[1].body, `txtClassScore-${second.id}`), '2');

    // The same post once more (its answer lost on the way): the server keeps one mark per class.
    const savedAt = () => queryNumber(
      `select cast(sum(MarkDateTime)*86400 as integer) from Mark where CategoryID=5 and ${dayOfMarks()};`);
    const times = savedAt();
    const again = await page.evaluate(async (body) => (await fetch('/APP_PostMark', {
      method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body,
    })).text(), answered[1].body);
    assert.equal(again, '8000');
    assert.equal(countMarks(5), 2, 'a repeated post stores no second mark');
    assert.equal(savedAt(), times, 'and leaves the stored marks as they were');
    await page.waitForTimeout(100);
    assert.equal(await page.textContent('#outboxCount'), '0');
    // Let the server settle with the phone idle before the next step.
    await page.locator('#classes .row').first().waitFor();
  });

  step('the classes still to score: badges, the filter and who scored when', async () => {
    await tapChip('categories', '晚自习');
    const badgeOf = (box, attribute, id) => page.locator(`#${box} .chip[data-${attribute}="${id}"] .badge`);
    await badgeOf('categories', 'category-id', 6).waitFor();
    const ids = entered.classes.map((c) => c.id);
    // Nobody scores 晚自习 in the demo school; 课间操 has a mark for every class every school day, and
    // 班会 the two classes of the post that waited for the server.
    assert.equal(await badgeOf('categories', 'category-id', 6).textContent(), String(ids.length));
    assert.equal(await badgeOf('categories', 'category-id', 1).textContent(), '0');
    assert.equal(await badgeOf('categories', 'category-id', 5).textContent(), String(ids.length - 2));
    const gradeBadges = await page.$$eval('#grades .chip', (chips) => chips.map((c) => [c.firstChild.textContent,
      c.querySelector('.badge')?.textContent]));
    assert.deepEqual(gradeBadges, [['初一', '4'], ['初二', '4'], ['初三', '3'], ['高一', '3'], ['高二', '3'], ['高三', '2']]);
    assert.ok((await classRows()).every((r) => r.open && r.who === ''), 'every class of 初一 is open');

    await page.tap('label.toggle');
    assert.equal(await page.isChecked('#chkUnscored'), true);
    await row(ids[0]).locator('button.star[data-value="5"]').tap();
    await submit('评分成功！');
    await page.waitForFunction((n) => document.querySelectorAll('#classes .row').length === n, ids.length - 1);
    assert.deepEqual((await classRows()).map((r) => r.id), ids.slice(1), 'the scored class left the list');
    assert.equal(await badgeOf('categories', 'category-id', 6).textContent(), String(ids.length - 1));
    assert.equal(await badgeOf('grades', 'grade-id', (await chipOf('grades', '初一').getAttribute('data-grade-id')))
      .textContent(), String(ids.length - 1));
    await checkTouchTargets('unscored');
    await saveScreenshot(page, 'mobile-unscored');

    await page.tap('label.toggle');
    await page.waitForFunction((n) => document.querySelectorAll('#classes .row').length === n, ids.length);
    const scored = (await classRows()).find((r) => r.id === ids[0]);
    assert.equal(scored.open, false);
    assert.match(scored.who, /^系统管理员 \d{2}:\d{2}$/, 'who scored, and at what time of the day');
    // Classes scored by someone else show that scorer too: the demo school's marks are the administrator's.
    await tapChip('categories', '课间操');
    await page.waitForFunction(() => [...document.querySelectorAll('#classes .row .who')].length === 4);
    await saveScreenshot(page, 'mobile-who-scored');
  });

  step('a teacher is offered only their own categories and classes', async () => {
    await page.tap('#btnLogout');
    await page.locator('#viewLogin').waitFor();
    assert.equal(await page.textContent('#loginMessage'), '已退出登录。');
    await page.fill('#txtUsername', accounts.zhanglaoshi.username);
    await page.fill('#txtPassword', accounts.zhanglaoshi.password);
    await page.tap('#btnLogin');
    await page.locator('#classes .row').first().waitFor();
    assert.equal(await page.textContent('#userName'), '张老师');
    const categories = await page.$$eval('#categories .chip', (chips) => chips.map((c) => c.firstChild.textContent));
    assert.deepEqual(categories, ['班会', '课堂纪律']);
    const names = (await classRows()).map((r) => r.name);
    assert.ok(names.length > 0 && names.length < entered.classes.length, `only the classes they head: ${names}`);
  });
});

async function tapWeekChip(box, text) {
  const chip = chipOf(box, text);
  if ((await chip.getAttribute('aria-pressed')) === 'true') return;
  await chip.tap();
  await page.waitForFunction(([b, t]) => [...document.querySelectorAll(`#${b} .chip`)]
    .some((c) => c.getAttribute('aria-pressed') === 'true' && c.firstChild.textContent === t), [box, text]);
}
