// Accounts in the browser against the real orvanta-server with its demo school: a guest who opens the
// class mark page is sent to sign in and comes back to it, scores a class, finds the mark on the home
// page, looks at the user data page, and signs out again. The steps run in order on one page.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { ARTIFACTS_DIR, saveScreenshot } from './lib/browser.mjs';
import { reloadDivs, siteFlow } from './lib/site_flow.mjs';

let server;
let page;
const scored = { classId: '', className: '', score: '', date: '' };

const step = siteFlow('accounts', (opened) => ({ server, page } = opened));

const pathname = () => new URL(page.url()).pathname;

const reloadDiv = (id, action) => reloadDivs(page, [id], action);

// The scoring day: today, or the Friday before on a weekend (a day the weekly table shows).
function schoolDay(isoDate) {
  const [y, m, d] = isoDate.split('-').map(Number);
  const weekday = new Date(Date.UTC(y, m - 1, d)).getUTCDay() || 7;
  if (weekday <= 5) return isoDate;
  return new Date(Date.UTC(y, m - 1, d + 5 - weekday)).toISOString().slice(0, 10);
}

describe('signing in, scoring and signing out', () => {
  step('a guest opening the class mark page lands on the sign-in page', async () => {
    await page.goto(`${server.url}ClassMark.htm`);
    assert.equal(pathname(), '/Login.htm');
    await page.waitForSelector('#Username');
    assert.equal(await page.locator('a[href="Login.htm"] img[src="Login.gif"]').count(), 1, 'the guest bar');
    assert.equal(await page.locator('a[href="Logout"]').count(), 0);
  });

  step('signing in as admin brings the guest back to the class mark page', async () => {
    const admin = server.accounts.admin;
    assert.ok(admin, 'the server printed the admin account');
    await page.fill('#Username', admin.username);
    await page.fill('#Password', admin.password);
    await Promise.all([page.waitForURL((url) => url.pathname === '/ClassMark.htm'), page.click('#btnLogin')]);
    await page.waitForSelector('#divContent [id^="txtClassScore-"]');
    assert.equal(await page.locator('a[href="UserInfo.htm"] img[src="UserInfo.gif"]').count(), 1);
    assert.equal(await page.locator('a[href="Logout"] img[src="Logout.gif"]').count(), 1);
    assert.equal(await page.locator('img[src="online2.gif"]').count(), 1, 'the administrator is online');
    assert.match(await page.innerText('body'), /系统管理员 \d{4}年\d{1,2}月\d{1,2}日/);

    const bar = page.locator('table').first();
    mkdirSync(ARTIFACTS_DIR, { recursive: true });
    await bar.screenshot({ path: path.join(ARTIFACTS_DIR, 'accounts-signed-in-bar.png') });
  });

  step('scoring a class of 课间操', async () => {
    const today = await page.inputValue('#txtCreateDate');
    scored.date = schoolDay(today);
    if (scored.date !== today) {
      await page.fill('#txtCreateDate', scored.date);
      await reloadDiv('divContent', () => page.click('#btnDateGo'));
    }
    const first = await page.evaluate(() => {
      const box = document.querySelector('#divContent table.myTable1');
      return { name: box.rows[0].innerText.trim(), id: box.querySelector('[id^="txtClassScore-"]').id };
    });
    assert.match(first.name, /^初一/, 'the first class is the first of the grade the home page shows');
    scored.classId = first.id.slice('txtClassScore-'.length);
    scored.className = first.name;
    scored.score = '77';
    await page.fill(`#${first.id}`, scored.score);
    await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
    await page.click('#btnPost');
    await page.waitForFunction(() => document.querySelector('#divResult').innerText.includes('评分成功！'));
  });

  step('the mark is on the home page', async () => {
    await page.click('a[href="/"]');
    await page.waitForSelector('#divContent table.RegTable');
    if (scored.date !== (await page.inputValue('#txtCreateDate'))) {
      await page.fill('#txtCreateDate', scored.date);
      await reloadDiv('divContent', () => page.click('#btnDateGo'));
    }
    const cell = await page.evaluate((date) => {
      const table = document.querySelector('#divContent table.RegTable');
      const column = [...table.rows[0].cells].findIndex((c) => c.innerText.replace(/\s+/g, ' ').trim().endsWith(date));
      return column < 0 ? null : table.rows[1].cells[column].innerText.trim();
    }, scored.date);
    assert.equal(cell, scored.score, `${scored.className} on ${scored.date}`);
  });

  step('the user data page shows the signed-in user', async () => {
    await Promise.all([page.waitForURL((url) => url.pathname === '/UserInfo.htm'), page.click('a[href="UserInfo.htm"]')]);
    assert.match(await page.title(), /用户资料$/);
    assert.match(await page.innerText('body'), /admin/);
    assert.equal(await page.inputValue('#Name'), '系统管理员');
    assert.equal(await page.inputValue('#Duty'), '德育处');
    assert.equal(await page.isChecked('#Sex'), true);
    assert.equal(await page.isChecked('#Photo'), true);
    assert.match(await page.innerText('body'), /学生\s+管理员/);

    await page.fill('#Phone', '010-62345678');
    await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
    await page.click('#btnPost');
    await page.waitForFunction(() => document.querySelector('#divResult').innerText.includes('用户资料更新成功'));
    await page.reload();
    assert.equal(await page.inputValue('#Phone'), '010-62345678');
    await page.$eval('#tblMessage', (box) => { box.style.display = 'none'; });
    await saveScreenshot(page, 'accounts-userinfo');
  });

  step('signing out makes a guest again', async () => {
    await Promise.all([page.waitForURL((url) => url.pathname === '/Default.htm'), page.click('a[href="Logout"]')]);
    await page.waitForSelector('#divContent table.RegTable');
    assert.equal(await page.locator('a[href="Login.htm"] img[src="Login.gif"]').count(), 1, '用户登录 again');
    assert.equal(await page.locator('a[href="Logout"]').count(), 0);
    assert.equal(await page.locator('img[src="offline.gif"]').count(), 1);
    const cookies = await page.context().cookies();
    assert.equal(cookies.some((cookie) => cookie.name === 'OrvantaSession'), false, 'the session cookie is gone');
    await page.goto(`${server.url}ClassMark.htm`);
    assert.equal(pathname(), '/Login.htm');
  });
});
