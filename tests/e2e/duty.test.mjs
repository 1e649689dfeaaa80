// The duty office's page against the real orvanta-server with its demo school: a guest is sent to sign
// in and comes back to it, the day's round of 班会 (which the demo never scores) lists every class, and
// after the administrator scores one class on the class mark page the count drops by one and the class
// shows among the scored ones with who scored it and when. The steps run in order on one page.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { saveScreenshot } from './lib/browser.mjs';
import { reloadDivs, siteFlow } from './lib/site_flow.mjs';
import { addDays, weekdayOnOrBefore } from './lib/dates.mjs';

let server;
let page;
const round = {
  date: '',         // the day looked at: today, or the Friday before on a weekend
  categoryId: '',   // 班会
  count: 0,         // its unscored classes before scoring
  classId: '',      // the class scored
  className: '',
};

const step = siteFlow('duty', (opened) => ({ server, page } = opened));

const selectedText = (selector) =>
  page.$eval(selector, (select) => select.options[select.selectedIndex]?.textContent ?? '');

// The unscored count of an item and the class names listed under it.
async function readItem(key) {
  return page.evaluate((itemKey) => {
    const item = document.getElementById(`divDutyItem-${itemKey}`);
    if (!item) return null;
    return {
      count: Number(/未评分 (\d+)/.exec(document.getElementById(`spnDutyCount-${itemKey}`).innerText)[1]),
      classes: [...item.querySelectorAll('.DutyClass')].map((span) => span.innerText.trim()),
      scored: [...item.querySelectorAll(`#tblDutyScored-${itemKey} tr`)].slice(1)
        .map((row) => [...row.cells].map((cell) => cell.innerText.trim())),
    };
  }, key);
}

const total = async () => Number(await page.innerText('#spnDutyTotal'));

describe('the duty page of the demo school', () => {
  step('a guest is sent to sign in and comes back to the duty page', async () => {
    await page.goto(`${server.url}Duty.htm`);
    assert.equal(new URL(page.url()).pathname, '/Login.htm');
    const admin = server.accounts.admin;
    assert.ok(admin, 'the server printed the admin account');
    await page.fill('#Username', admin.username);
    await page.fill('#Password', admin.password);
    await Promise.all([page.waitForURL((url) => url.pathname === '/Duty.htm'), page.click('#btnLogin')]);
    await page.waitForSelector('#divDutySummary');
    assert.equal(await page.title(), '朗木班级评分在线 - 未评分一览');
    assert.equal(await selectedText('#selDutyCategory'), '全部项目');
    assert.equal(await selectedText('#selDutyGrade'), '全部年级');
    const today = await page.inputValue('#txtDutyDate');
    assert.match(today, /^\d{4}-\d{2}-\d{2}$/);
    round.date = weekdayOnOrBefore(today);
  });

  step('the navigation bar leads to the page, which lists every class of 班会', async () => {
    await page.goto(server.url);
    await Promise.all([page.waitForURL((url) => url.pathname === '/Duty.htm'), page.click('a[href="Duty.htm"]')]);
    await page.waitForSelector('#divDutySummary');
    round.categoryId = await page.$eval('#selDutyCategory', (select) =>
      [...select.options].find((option) => option.textContent === '班会').value);
    await page.fill('#txtDutyDate', round.date);
    await page.selectOption('#selDutyCategory', round.categoryId);
    await Promise.all([page.waitForURL((url) => url.searchParams.get('CategoryID') === round.categoryId),
      page.click('#btnDutyGo')]);
    assert.equal(await page.inputValue('#txtDutyDate'), round.date);
    assert.equal(await selectedText('#selDutyCategory'), '班会');
    assert.match(await page.innerText('#divDutySummary'), new RegExp(`^${round.date} 星期.\\s未评分 19 项，已评分 0 项。`));
    const item = await readItem(`${round.categoryId}-0`);
    assert.ok(item, 'the block of 班会');
    assert.equal(item.count, 19, 'every class of the demo school');
    assert.equal(item.classes.length, 19);
    assert.equal(item.classes[0], '初一(1)班');
    assert.deepEqual(item.scored, []);
    assert.equal(await total(), 19);
    round.count = item.count;
    round.className = item.classes[0];

    // The day links keep the choices.
    await Promise.all([page.waitForURL((url) => url.searchParams.get('CreateDate') === addDays(round.date, -1)),
      page.click('#lnkDutyPrevDay')]);
    assert.equal(await selectedText('#selDutyCategory'), '班会');
    await Promise.all([page.waitForURL((url) => url.searchParams.get('CreateDate') === round.date),
      page.click('#lnkDutyNextDay')]);
  });

  step('scoring one class on the class mark page', async () => {
    await page.goto(`${server.url}ClassMark.htm`);
    await page.waitForSelector('#divContent [id^="txtClassScore-"]');
    if ((await page.inputValue('#txtCreateDate')) !== round.date) {
      await page.fill('#txtCreateDate', round.date);
      await reloadDivs(page, ['divContent'], () => page.click('#btnDateGo'));
    }
    await reloadDivs(page, ['divContent'], () => page.selectOption('#selCategory', round.categoryId));
    assert.equal(await selectedText('#selCategory'), '班会');
    round.classId = await page.evaluate((name) => {
      for (const box of document.querySelectorAll('#divContent table.myTable1')) {
        if (box.rows[0].innerText.trim() === name) {
          return box.querySelector('[id^="txtClassScore-"]').id.slice('txtClassScore-'.length);
        }
      }
      return '';
    }, round.className);
    assert.ok(round.classId, `${round.className} on the class mark page`);
    await page.selectOption(`#txtClassScore-${round.classId}`, '4');
    await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
    await page.click('#btnPost');
    await page.waitForFunction(() => document.querySelector('#divResult').innerText.includes('评分成功！'));
  });

  step('the duty page counts one class less and shows who scored it', async () => {
    await page.goto(`${server.url}Duty.htm?CreateDate=${round.date}&CategoryID=${round.categoryId}`);
    await page.waitForSelector('#divDutySummary');
    const item = await readItem(`${round.categoryId}-0`);
    assert.equal(item.count, round.count - 1);
    assert.equal(await total(), round.count - 1);
    assert.ok(!item.classes.includes(round.className), 'the scored class is no longer listed');
    assert.equal(item.scored.length, 1);
    const [name, score, marker, time] = item.scored[0];
    assert.deepEqual([name, score, marker], [round.className, '4', '系统管理员']);
    assert.match(time, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    assert.match(await page.innerText('#divDutySummary'), /已评分 1 项。/);
    await saveScreenshot(page, 'duty');

    // Every category of the day: the page as the duty office opens it in the morning.
    await page.goto(`${server.url}Duty.htm?CreateDate=${round.date}&Period=2`);
    await page.waitForSelector('#divDutySummary');
    assert.ok(await page.locator('.DutyItem').count() >= 7, 'every category of the demo school');
    await saveScreenshot(page, 'duty-all');
  });
});
