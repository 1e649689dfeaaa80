// The whole site against the real orvanta-server with its demo school, used the way a teacher uses it:
// the weekly table and report of the home page, signing in (a guest who opens the class mark page is
// sent to sign in and comes back to it), every score control of the class mark page, the score-detail
// pop-up, posting and finding the scores again, a refused score, the statistics page and its downloads,
// the not-found page, signing out and what a teacher without rights is offered. The tests of this file run in order and share one server,
// one browser page and the scores entered on the way.
import { describe } from 'node:test';
import assert from 'node:assert/strict';
import { saveScreenshot } from './lib/browser.mjs';
import { reloadDivs as reloadDivsOf, siteFlow } from './lib/site_flow.mjs';
import { isoWeekday, addDays, weekdayOnOrBefore } from './lib/dates.mjs';

let server;
let page;
const posts = []; // bodies of every PostClassMark request, in order

// What the teacher entered on the class mark page, checked later on the home page.
const entered = {
  today: '',          // the server's today, "yyyy-MM-dd" as the home page writes it
  date: '',           // the scoring date: today, or the Friday before on a weekend (a day the table shows)
  gradeName: '初一',
  byCategory: {},     // category name -> { classId: score text }
  periodOfLessons: 2, // period used for 课堂纪律
};

const step = siteFlow('site', (opened) => {
  ({ server, page } = opened);
  page.on('request', (request) => {
    if (request.url().endsWith('/PostClassMark')) posts.push(request.postData() ?? '');
  });
});

// ---- reading the home page ------------------------------------------------------------------

// The weekly table: header texts (day name + date) and one row per class: name and cell texts.
async function readWeeklyTable() {
  return page.evaluate(() => {
    const table = document.querySelector('#divContent table.RegTable');
    if (!table) return null;
    const rows = [...table.rows];
    const header = [...rows[0].cells].slice(1).map((cell) => cell.innerText.replace(/\s+/g, ' ').trim());
    const classes = rows.slice(1).map((row) => ({
      name: row.cells[0].innerText.trim(),
      cells: [...row.cells].slice(1).map((cell) => cell.innerText.trim()),
      clicks: [...row.cells].slice(1).map((cell) => cell.querySelector('a')?.getAttribute('onclick') ?? ''),
    }));
    return { header, classes };
  });
}

const selectedText = (selector) =>
  page.$eval(selector, (select) => select.options[select.selectedIndex]?.textContent ?? '');

const reloadDivs = (ids, action) => reloadDivsOf(page, ids, action);

// The home page reloads its weekly table, then its report.
const reloadHome = (action) => reloadDivs(['divContent', 'divReport'], action);

// ---- the class mark page --------------------------------------------------------------------

// Chooses a category (and period) on the class mark page and waits for its fragment.
async function chooseMarkCategory(name, period) {
  const value = await page.$eval('#selCategory', (select, text) =>
    [...select.options].find((option) => option.textContent === text)?.value, name);
  assert.ok(value, `category ${name} is offered`);
  if ((await page.$eval('#selCategory', (select) => select.value)) !== value) {
    await reloadDivs(['divContent'], () => page.selectOption('#selCategory', value));
    assert.equal(await page.$eval('#selCategory option[selected]', (option) => option.textContent), name);
  }
  if (period !== undefined && (await page.$eval('#selPeriod', (select) => select.value)) !== String(period)) {
    await reloadDivs(['divContent'], () => page.selectOption('#selPeriod', String(period)));
    assert.equal(await page.$eval('#selPeriod option[selected]', (option) => option.value), String(period));
  }
}

// The classes of the grade on the class mark page: [{ id, name }] in page order.
async function classesOfGrade(gradeName) {
  return page.evaluate((grade) => {
    const result = [];
    for (const box of document.querySelectorAll('#divContent table.myTable1')) {
      const name = box.rows[0].innerText.trim();
      const control = box.querySelector('[id^="txtClassScore-"]');
      if (name.startsWith(grade)) result.push({ id: control.id.slice('txtClassScore-'.length), name });
    }
    return result;
  }, gradeName);
}

// Presses the post button and waits for the message the reply gives.
async function postScores(expectedMessage) {
  await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
  const before = posts.length;
  await page.click('#btnPost');
  await page.waitForFunction((text) => document.querySelector('#divResult').innerText.includes(text),
    expectedMessage);
  return posts.slice(before);
}

const formValue = (body, name) => new URLSearchParams(body).get(name);

// ---------------------------------------------------------------------------------------------

describe('the site of the demo school', () => {
  step('home page shows the weekly table and the report', async () => {
    await page.goto(server.url);
    await page.waitForSelector('#divContent table.RegTable');
    await page.waitForSelector('#divReport table.RegTable');
    for (const id of ['selCategory', 'selGrade', 'txtCreateDate', 'btnDateGo', 'selSchoolWeek', 'btnPrevWeek',
      'btnNextWeek']) {
      assert.equal(await page.locator(`#divContent #${id}`).count(), 1, `${id} in the weekly table`);
    }
    for (const id of ['selReportGrade', 'selReportSchoolWeek', 'txtReportStartDate', 'txtReportEndDate',
      'btnReportDateGo']) {
      assert.equal(await page.locator(`#divReport #${id}`).count(), 1, `${id} in the report`);
    }
    entered.today = await page.inputValue('#txtCreateDate');
    assert.match(entered.today, /^\d{4}-\d{2}-\d{2}$/);
    entered.date = weekdayOnOrBefore(entered.today);
    assert.equal(await selectedText('#selGrade'), '初一');
    assert.equal(await selectedText('#selCategory'), '课间操');
    assert.match(await selectedText('#selSchoolWeek'), /^第\d+周 \d{4}-\d{2}-\d{2}$/);

    const table = await readWeeklyTable();
    assert.equal(table.header.length, 5, 'five school days');
    assert.match(table.header[0], /^星期一 \d{4}-\d{2}-\d{2}$/);
    assert.equal(table.header[0], `星期一 ${addDays(entered.today, 1 - isoWeekday(entered.today))}`, "today's week");
    assert.ok(table.header.some((text) => text.endsWith(entered.date)), 'the scoring day is one of the days');
    assert.deepEqual(table.classes.map((row) => row.name), ['初一(1)班', '初一(2)班', '初一(3)班', '初一(4)班']);

    // The report: the classes of the grade across, the week's averages of the chosen category below.
    const report = await page.evaluate(() => {
      const table = document.querySelector('#divReport table.RegTable');
      return [...table.rows].map((row) => [...row.cells].map((cell) => cell.innerText.replace(/\s+/g, ' ').trim()));
    });
    assert.deepEqual(report[0].slice(1), ['初一1班', '初一2班', '初一3班', '初一4班']);
    assert.equal(report[1][1], '课间操');
    for (const value of report[1].slice(2)) assert.match(value, /^\d+(\.\d{1,2})?$/, 'an average per class');
    assert.equal(await page.isChecked('#divReport input[name="chkReportCategory"][value="1"]'), true);

    await saveScreenshot(page, 'home');
  });

  step('changing grade, category and week reloads the table', async () => {
    const first = await readWeeklyTable();

    // Grade: the class names follow it.
    const gradeTwo = await page.$eval('#selGrade', (select) =>
      [...select.options].find((option) => option.textContent === '初二').value);
    await reloadHome(() => page.selectOption('#selGrade', gradeTwo));
    let table = await readWeeklyTable();
    assert.deepEqual(table.classes.map((row) => row.name), ['初二(1)班', '初二(2)班', '初二(3)班', '初二(4)班']);
    assert.equal(await selectedText('#selGrade'), '初二');
    assert.equal(await page.$eval('#selReportGrade', (select) => select.options[select.selectedIndex].textContent),
      '初二', 'the report follows the grade');

    // Category: the choice stays selected and the report shows that category.
    const eyes = await page.$eval('#selCategory', (select) =>
      [...select.options].find((option) => option.textContent === '眼保健操').value);
    await reloadHome(() => page.selectOption('#selCategory', eyes));
    assert.equal(await selectedText('#selCategory'), '眼保健操');
    // The report adds the home page's category to the checked one, with a total row.
    const reportRows = await page.$eval('#divReport table.RegTable', (table) =>
      [...table.rows].map((row) => [...row.cells].map((cell) => cell.innerText.trim())));
    assert.equal(reportRows[1][1], '课间操');
    assert.equal(reportRows[2][0], '眼保健操');
    assert.equal(reportRows[3][0], '汇总');
    assert.equal(reportRows[3].length, 5);

    // Previous week: every header date moves back seven days, and the date box holds that Monday.
    await reloadHome(() => page.click('#btnPrevWeek'));
    table = await readWeeklyTable();
    const dateOf = (text) => text.split(' ')[1];
    assert.deepEqual(table.header.map(dateOf), first.header.map((text) => addDays(dateOf(text), -7)));
    const monday = addDays(dateOf(first.header[0]), -7);
    assert.equal(await page.inputValue('#txtCreateDate'), monday, 'the reloaded table writes that Monday');
    // (The demo school year covers today; a week before it has no term and shows N/A.)
    const weekText = await selectedText('#selSchoolWeek');
    if (weekText !== 'N/A') assert.equal(weekText.split(' ')[1], monday);

    // The week select: another week of the term, two weeks on when there is one.
    const weeks = await page.$$eval('#selSchoolWeek option', (options) =>
      options.filter((option) => option.textContent.startsWith('第')).map((option) => option.value));
    const later = weeks.includes(addDays(monday, 14)) ? addDays(monday, 14) : weeks.find((week) => week !== monday);
    assert.ok(later, 'the term has weeks to choose');
    await reloadHome(() => page.selectOption('#selSchoolWeek', later));
    table = await readWeeklyTable();
    assert.equal(dateOf(table.header[0]), later);
    assert.equal((await selectedText('#selSchoolWeek')).split(' ')[1], later);
    assert.equal(await page.inputValue('#divReport #txtReportStartDate'), later, 'the report covers that week');

    // Next week from there, and the weekly table of today again through the date box.
    await reloadHome(() => page.click('#btnNextWeek'));
    assert.equal(dateOf((await readWeeklyTable()).header[0]), addDays(later, 7));
    await page.fill('#txtCreateDate', entered.date);
    await reloadHome(() => page.click('#btnDateGo'));
    assert.deepEqual((await readWeeklyTable()).header, (await readWeeklyTable()).header);
    assert.ok((await readWeeklyTable()).header.some((text) => text.endsWith(entered.date)));
  });

  // Only a signed-in user scores: the demo school's administrator, who may score every class. A guest
  // opening the class mark page is sent to sign in first, and comes back to it.
  step('signing in from the class mark page: wrong password, then the right one', async () => {
    await page.goto(`${server.url}ClassMark.htm`);
    assert.equal(new URL(page.url()).pathname, '/Login.htm');
    await page.waitForSelector('#Username');
    assert.equal(await page.locator('a[href="Login.htm"]').count(), 1, 'signed out: the sign-in link');
    await saveScreenshot(page, 'login');
    const admin = server.accounts.admin;
    assert.ok(admin, 'the server printed the admin account');

    await page.fill('#Username', admin.username);
    await page.fill('#Password', `${admin.password}x`);
    await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
    await page.click('#btnLogin');
    await page.waitForFunction(() => document.querySelector('#divResult').innerText.includes('密码错误。'));
    assert.equal(new URL(page.url()).pathname, '/Login.htm');

    await page.fill('#Password', admin.password);
    await Promise.all([page.waitForURL((url) => url.pathname === '/ClassMark.htm'), page.click('#btnLogin')]);
    await page.waitForSelector('#divContent [id^="txtClassScore-"]');
    assert.equal(await page.locator('a[href="Login.htm"]').count(), 0, 'signed in: no sign-in link');
    assert.equal(await page.locator('img[src="About-Share.gif"]').count(), 1, 'the signed-in navigation');
    assert.equal(await page.locator('a[href="UserInfo.htm"] img[src="UserInfo.gif"]').count(), 1);
    assert.equal(await page.locator('a[href="Logout"] img[src="Logout.gif"]').count(), 1);
    assert.equal(await page.locator('img[src="online2.gif"]').count(), 1, 'the administrator is online');
    assert.equal(await page.locator('img[src="offline.gif"]').count(), 0);
    assert.match(await page.innerText('body'), /^\s*\S+ \d{4}年\d{1,2}月\d{1,2}日 星期./, 'the name of the user before the date');
    await saveScreenshot(page, 'classmark-signedin');
  });

  step('class mark page: text boxes of 课间操', async () => {
    await page.goto(`${server.url}ClassMark.htm`);
    await page.waitForSelector('#divContent [id^="txtClassScore-"]');
    assert.equal(await selectedText('#selCategory'), '课间操');
    assert.equal(await page.inputValue('#txtCreateDate'), entered.today);
    if (entered.date !== entered.today) {
      await page.fill('#txtCreateDate', entered.date);
      await reloadDivs(['divContent'], () => page.click('#btnDateGo'));
      assert.equal(await page.inputValue('#txtCreateDate'), entered.date);
    }
    assert.equal(await page.locator('#selPeriod').count(), 0, 'no period for a category scored per day');
    assert.match(await page.innerText('#divContent'), /分数值域 \[0,100\]\s+步长 1/);

    // One control per active class, each a text box here.
    const boxes = await page.locator('#divContent table.myTable1').count();
    assert.ok(boxes >= 10, 'classes of every visible grade');
    assert.equal(await page.locator('#divContent input[type="text"][id^="txtClassScore-"]').count(), boxes);
    assert.equal(await page.inputValue('#Min'), '0');
    assert.equal(await page.inputValue('#Max'), '100');

    const classes = await classesOfGrade(entered.gradeName);
    assert.equal(classes.length, 4);
    const scores = {};
    for (const [index, { id }] of classes.entries()) {
      scores[id] = String(61 + index);
      await page.fill(`#txtClassScore-${id}`, scores[id]);
    }
    // The key handler strips what is not a digit; a double click adds the step.
    await page.fill(`#txtClassScore-${classes[0].id}`, '');
    await page.type(`#txtClassScore-${classes[0].id}`, '6a0');
    assert.equal(await page.inputValue(`#txtClassScore-${classes[0].id}`), '60');
    await page.dblclick(`#txtClassScore-${classes[0].id}`);
    assert.equal(await page.inputValue(`#txtClassScore-${classes[0].id}`), '61');

    await saveScreenshot(page, 'classmark');
    const sent = await postScores('评分成功！');
    assert.equal(sent.length, 1);
    assert.equal(formValue(sent[0], 'selCategory'), '1');
    for (const [id, score] of Object.entries(scores)) assert.equal(formValue(sent[0], `txtClassScore-${id}`), score);
    entered.byCategory['课间操'] = scores;
  });

  step('a score out of range is refused in the browser', async () => {
    const [{ id }] = await classesOfGrade(entered.gradeName);
    const before = posts.length;
    await page.fill(`#txtClassScore-${id}`, '101');
    await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
    await page.click('#btnPost');
    await page.waitForFunction(() => document.querySelector('#divResult').innerText.includes('不在值域'));
    assert.equal(await page.innerText('#divResult'), '分数 101 不在值域 [0,100] 内。');
    assert.equal(await page.evaluate(() => document.activeElement.id), `txtClassScore-${id}`);
    await page.waitForTimeout(300);
    assert.equal(posts.length, before, 'nothing was posted');
    await page.fill(`#txtClassScore-${id}`, entered.byCategory['课间操'][id]);
  });

  step('class mark page: drop-downs of 眼保健操 and 集会纪律', async () => {
    for (const [category, labels, base] of [
      ['眼保健操', ['1-不及格', '2-及格', '3-中等', '4-良好', '5-优秀'], 1],
      ['集会纪律', ['1', '2', '3', '4', '5'], 2],
    ]) {
      await chooseMarkCategory(category);
      const boxes = await page.locator('#divContent table.myTable1').count();
      assert.equal(await page.locator('#divContent select[id^="txtClassScore-"]').count(), boxes,
        `${category}: one drop-down per class`);
      assert.equal(await page.locator('#divContent input[type="text"][id^="txtClassScore-"]').count(), 0);
      assert.doesNotMatch(await page.innerText('#divContent'), /分数值域/, 'no range note for a drop-down');
      const classes = await classesOfGrade(entered.gradeName);
      const options = await page.$$eval(`#txtClassScore-${classes[0].id} option`,
        (list) => list.map((option) => option.textContent));
      assert.deepEqual(options, ['', ...labels]);
      const scores = {};
      for (const [index, { id }] of classes.entries()) {
        scores[id] = String(((index + base) % 5) + 1);
        await page.selectOption(`#txtClassScore-${id}`, scores[id]);
      }
      const [sent] = await postScores('评分成功！');
      for (const [id, score] of Object.entries(scores)) assert.equal(formValue(sent, `txtClassScore-${id}`), score);
      entered.byCategory[category] = scores;
    }
  });

  step('class mark page: the score-detail pop-up of 卫生', async () => {
    await chooseMarkCategory('卫生');
    assert.equal(await page.inputValue('#CategoryDetailed'), '1');
    const classes = await classesOfGrade(entered.gradeName);
    assert.equal(await page.locator('#tblScoreDetail').isVisible(), false);
    const scores = {};
    const rules = [[5, 4, 3], [2, '', 5], [1, 1, 1], [3, 3, 4]];
    for (const [index, { id, name }] of classes.entries()) {
      await page.click(`#txtClassScore-${id}`);
      await page.locator('#tblScoreDetail').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#divBG').isVisible(), true, 'the page behind is dimmed');
      assert.equal(await page.innerText('#divTitle'), `卫生 - ${name}`);
      assert.equal(await page.inputValue('#ParamClassID'), id);
      // The stored detail of the demo school comes back into the three rule selects.
      const stored = await page.inputValue(`#txtClassScoreDetail-${id}`);
      if (stored.split('`').length === 3) {
        assert.deepEqual([await page.inputValue('#s0'), await page.inputValue('#s1'), await page.inputValue('#s2')],
          stored.split('`'));
      }
      for (const [rule, value] of rules[index].entries()) await page.selectOption(`#s${rule}`, String(value));
      if (index === 0) {
        assert.deepEqual(await page.$$eval('#tblScoreDetail td[style*="text-align:left"]',
          (cells) => cells.map((cell) => cell.innerText.trim())).then((notes) => notes.length), 3);
        await saveScreenshot(page, 'scoredetail');
      }
      await page.click('#SetResult');
      await page.locator('#tblScoreDetail').waitFor({ state: 'hidden' });
      const sum = rules[index].reduce((total, value) => total + (value === '' ? 0 : value), 0);
      scores[id] = String(sum);
      assert.equal(await page.inputValue(`#txtClassScore-${id}`), scores[id], `${name}: the sum of the rules`);
      assert.equal(await page.inputValue(`#txtClassScoreDetail-${id}`), rules[index].join('`'));
    }
    // The close picture leaves the box as it was.
    await page.click(`#txtClassScore-${classes[0].id}`);
    await page.locator('#tblScoreDetail').waitFor({ state: 'visible' });
    await page.selectOption('#s0', '1');
    await page.click('#tblScoreDetail img[src="close.gif"]');
    await page.locator('#tblScoreDetail').waitFor({ state: 'hidden' });
    assert.equal(await page.inputValue(`#txtClassScore-${classes[0].id}`), scores[classes[0].id]);

    // Opened from the last class of a long, scrolled page the pop-up is still on the screen.
    await page.setViewportSize({ width: 1100, height: 500 });
    try {
      const lastBox = page.locator('#divContent input[type="text"][id^="txtClassScore-"]').last();
      await lastBox.scrollIntoViewIfNeeded();
      assert.ok(await page.evaluate(() => window.scrollY) > 0, 'the page is scrolled');
      await lastBox.click();
      await page.locator('#tblScoreDetail').waitFor({ state: 'visible' });
      const box = await page.locator('#SetResult').boundingBox();
      assert.ok(box && box.y >= 0 && box.y + box.height <= 500, `confirm button on the screen: ${JSON.stringify(box)}`);
      await page.click('#tblScoreDetail img[src="close.gif"]');
      await page.locator('#tblScoreDetail').waitFor({ state: 'hidden' });
    } finally {
      await page.setViewportSize({ width: 1100, height: 800 });
    }

    const [sent] = await postScores('评分成功！');
    assert.equal(formValue(sent, 'CategoryDetailed'), '1');
    for (const [index, { id }] of classes.entries()) {
      assert.equal(formValue(sent, `txtClassScore-${id}`), scores[id]);
      assert.equal(formValue(sent, `txtClassScoreDetail-${id}`), rules[index].join('`'));
    }
    entered.byCategory['卫生'] = scores;

    // Reloading the category shows what was stored.
    await chooseMarkCategory('课间操');
    await chooseMarkCategory('卫生');
    for (const [index, { id }] of classes.entries()) {
      assert.equal(await page.inputValue(`#txtClassScore-${id}`), scores[id]);
      assert.equal(await page.inputValue(`#txtClassScoreDetail-${id}`), rules[index].join('`'));
    }
  });

  step('class mark page: 课堂纪律 per lesson period', async () => {
    await chooseMarkCategory('课堂纪律', entered.periodOfLessons);
    assert.equal(await selectedText('#selPeriod'), `第${entered.periodOfLessons}节`);
    const classes = await classesOfGrade(entered.gradeName);
    const scores = {};
    for (const [index, { id }] of classes.entries()) {
      scores[id] = String(5 - index);
      await page.selectOption(`#txtClassScore-${id}`, scores[id]);
    }
    const [sent] = await postScores('评分成功！');
    assert.equal(formValue(sent, 'selPeriod'), String(entered.periodOfLessons));
    entered.byCategory['课堂纪律'] = scores;

    // The other period keeps its own marks.
    await chooseMarkCategory('课堂纪律', 1);
    await chooseMarkCategory('课堂纪律', entered.periodOfLessons);
    for (const [id, score] of Object.entries(scores)) assert.equal(await page.inputValue(`#txtClassScore-${id}`), score);
  });

  step('the new scores appear in the weekly table', async () => {
    await page.goto(server.url);
    await page.waitForSelector('#divReport table.RegTable');
    const gradeOne = await page.$eval('#selGrade', (select, grade) =>
      [...select.options].find((option) => option.textContent === grade).value, entered.gradeName);
    if ((await page.$eval('#selGrade', (select) => select.value)) !== gradeOne) {
      await reloadHome(() => page.selectOption('#selGrade', gradeOne));
    }
    if (entered.date !== entered.today) {
      await page.fill('#txtCreateDate', entered.date);
      await reloadHome(() => page.click('#btnDateGo'));
    }
    const ids = Object.keys(entered.byCategory['课间操']);

    for (const category of ['课间操', '眼保健操', '集会纪律', '卫生', '课堂纪律']) {
      const value = await page.$eval('#selCategory', (select, text) =>
        [...select.options].find((option) => option.textContent === text).value, category);
      await reloadHome(() => page.selectOption('#selCategory', value));
      const table = await readWeeklyTable();
      const column = table.header.findIndex((text) => text.endsWith(entered.date));
      assert.ok(column >= 0);
      const scores = entered.byCategory[category];
      for (const [row, id] of ids.entries()) {
        const cell = table.classes[row].cells[column];
        if (category !== '课堂纪律') {
          assert.equal(cell, scores[id], `${category}, ${table.classes[row].name}`);
          continue;
        }
        // Per period: the average of the day's periods, the periods themselves on click.
        const detail = /ShowMessage\('(.*)',5000\)/.exec(table.classes[row].clicks[column])?.[1] ?? '';
        const entries = detail.split('\u00a0\u00a0').map((text) => /^第(\d+)节:(.+)$/.exec(text));
        assert.ok(entries.every(Boolean), `per-period detail ${detail}`);
        assert.ok(entries.some(([, period, score]) => period === String(entered.periodOfLessons) && score === scores[id]),
          `${table.classes[row].name}: 第${entered.periodOfLessons}节:${scores[id]} in ${detail}`);
        const average = entries.reduce((total, [, , score]) => total + Number(score), 0) / entries.length;
        assert.equal(cell, String(Math.round(average * 100) / 100));
      }
      if (category === '课堂纪律') {
        const link = page.locator('#divContent table.RegTable tr').nth(1).locator('td').nth(column + 1).locator('a');
        await page.$eval('#divResult', (div) => { div.innerHTML = ''; });
        await link.click();
        await page.locator('#tblMessage').waitFor({ state: 'visible' });
        assert.match(await page.innerText('#divResult'),
          new RegExp(`第${entered.periodOfLessons}节:${entered.byCategory['课堂纪律'][ids[0]]}`));
      }
    }
  });

  // The statistics page from the navigation bar: this week of every grade first, then a grade and last
  // week chosen through the form (the range select fills the date boxes), and the two downloads, which
  // the browser names by their Chinese file names.
  step('the statistics page and its downloads', async () => {
    await page.goto(server.url);
    await page.waitForSelector('#divContent table.RegTable');
    await Promise.all([page.waitForURL((url) => url.pathname === '/Statistics.htm'),
      page.click('a[href="Statistics.htm"]')]);
    await page.waitForSelector('#tblStatistics0');
    assert.equal(await selectedText('#selStatisticsGrade'), '全部年级');
    assert.equal(await selectedText('#selStatisticsRange'), '本周');

    const grade = await page.$eval('#selStatisticsGrade', (select, name) =>
      [...select.options].find((option) => option.textContent === name).value, entered.gradeName);
    await page.selectOption('#selStatisticsGrade', grade);
    const lastWeek = await page.$eval('#selStatisticsRange', (select) =>
      [...select.options].find((option) => option.textContent === '上周').value);
    await page.selectOption('#selStatisticsRange', lastWeek);
    const [start, end] = lastWeek.split('`');
    assert.equal(await page.inputValue('#txtStatisticsStartDate'), start);
    assert.equal(await page.inputValue('#txtStatisticsEndDate'), end);
    await Promise.all([page.waitForURL((url) => url.searchParams.get('StartDate') === start),
      page.click('#btnStatisticsGo')]);
    await page.waitForSelector('#tblStatistics1');
    assert.equal(await page.locator('#tblStatistics2').count(), 0, 'one grade');
    const heading = await page.$$eval('#tblStatistics1 tr:first-child td', (cells) => cells.map((cell) => cell.innerText.trim()));
    assert.deepEqual(heading.slice(0, 2), ['周次', '项目']);
    assert.ok(heading.length > 2 && heading.slice(2).every((name) => name.startsWith(entered.gradeName)), heading.join(' '));
    await saveScreenshot(page, 'statistics');

    for (const [link, extension] of [['#lnkExportXlsx', 'xlsx'], ['#lnkExportDocx', 'docx']]) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(link)]);
      assert.equal(download.suggestedFilename(), `评分统计报表-${entered.gradeName}-${start}至${end}.${extension}`);
      assert.equal(await download.failure(), null);
    }
  });

  step('a missing file gives the not-found page', async () => {
    const response = await page.goto(`${server.url}nosuchfile.png`);
    assert.equal(response.status(), 200);
    assert.equal(await page.title(), '朗木评分在线');
    assert.equal(await page.innerText('h1'), 'HTTP 404 - 未找到文件');
    assert.match(await page.innerText('body'), /您要查看的网页文件“\/nosuchfile\.png”可能已被删除、名称已被更改，或者暂时不可用。/);
    await saveScreenshot(page, 'notfound');
  });

  step('signing out from the navigation bar', async () => {
    await page.goto(server.url);
    await Promise.all([page.waitForURL((url) => url.pathname === '/Default.htm'), page.click('a[href="Logout"]')]);
    await page.waitForSelector('#divContent table.RegTable');
    assert.equal(await page.locator('a[href="Login.htm"]').count(), 1, 'signed out: the sign-in link');
    assert.equal(await page.locator('img[src="offline.gif"]').count(), 1);
  });

  step('a demo teacher is offered only their own categories and classes', async () => {
    const teacher = server.accounts.zhanglaoshi;
    assert.ok(teacher, 'the server printed the teacher account');
    await page.goto(`${server.url}Login.htm`);
    await page.fill('#Username', teacher.username);
    await page.fill('#Password', teacher.password);
    await Promise.all([page.waitForURL((url) => url.pathname !== '/Login.htm'), page.click('#btnLogin')]);
    await page.waitForSelector('#divContent table.RegTable');
    await page.goto(`${server.url}ClassMark.htm`);
    await page.waitForSelector('#divContent [id^="txtClassScore-"]');
    assert.deepEqual(await page.$$eval('#selCategory option', (list) => list.map((option) => option.textContent)),
      ['班会', '课堂纪律'], 'the two categories the demo gives them');
    // The demo school's head teachers take every other class: ten of its nineteen.
    assert.equal(await page.locator('#divContent [id^="txtClassScore-"]').count(), 10);
    await saveScreenshot(page, 'classmark-teacher');
  });

  step('the about page', async () => {
    await page.goto(`${server.url}About.htm`);
    await page.locator('#menubar').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#content6').isVisible(), true, 'the description tab first');
    assert.match(await page.innerText('#content6'), /【朗木班级评分在线】/);
    await saveScreenshot(page, 'about');
    await page.click('#menu2');
    assert.equal(await page.locator('#content2').isVisible(), true);
    assert.equal(await page.locator('#content6').isVisible(), false);
    assert.equal(await page.getAttribute('#menu2', 'class'), 'menuhover');
  });
});
