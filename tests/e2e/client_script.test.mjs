// Script-level tests of the client script: the file the program writes is served to Chromium together
// with small hand-built pages shaped like the site's fragments; requests are answered by page.route.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { E2E_DIR, launchBrowser, saveScreenshot } from './lib/browser.mjs';
import { buildProgram } from './lib/build.mjs';
import { startStaticServer } from './lib/static_server.mjs';

let appFolder;
let server;
let browser;

before(async () => {
  appFolder = mkdtempSync(path.join(os.tmpdir(), 'orvanta-e2e-script-'));
  const scriptFile = execFileSync(buildProgram('orvanta-write-script'), [appFolder], { encoding: 'utf8' }).trim();
  server = await startStaticServer(path.join(E2E_DIR, 'harness'), {
    // The pages of the site are GB2312; here the label is given so the harness pages can stay UTF-8.
    '/Template/Default/inc': { file: scriptFile, type: 'application/javascript; charset=GBK' },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (appFolder) rmSync(appFolder, { recursive: true, force: true });
});

// A test with pages of its own: on failure each page leaves a screenshot in artifacts/, and every page
// is closed afterwards. The body gets open(name), which loads a harness page and collects its errors.
function browserTest(name, body) {
  test(name, { timeout: 60_000 }, async () => {
    const pages = [];
    const open = async (file) => {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      pages.push(page);
      await page.goto(`${server.url}/${file}`, { waitUntil: 'domcontentloaded' });
      return { page, errors };
    };
    try {
      await body(open);
    } catch (error) {
      for (const [index, page] of pages.entries()) await saveScreenshot(page, `client_script-${name}-${index}`);
      throw error;
    } finally {
      for (const page of pages) await page.close().catch(() => {});
    }
  });
}

// Answers every POST to the route with the reply (with another HTTP status, or no answer at all when
// the connection is to fail) and records the bodies in order; next() gives the following body not yet
// taken, waiting for it when it has not been sent yet.
async function answerPosts(page, route, reply, { status = 200, abort = false, contentType = 'text/html;charset=GB2312' } = {}) {
  const bodies = [];
  const waiters = [];
  let taken = 0;
  await page.route(`**/${route}`, async (request) => {
    bodies.push(request.request().postData() ?? '');
    if (abort) await request.abort('connectionfailed');
    else await request.fulfill({ status, contentType, body: reply });
    while (waiters.length > 0 && waiters[0].index < bodies.length) {
      const waiter = waiters.shift();
      waiter.resolve(bodies[waiter.index]);
    }
  });
  return {
    bodies,
    next: () => {
      const index = taken++;
      if (index < bodies.length) return Promise.resolve(bodies[index]);
      return new Promise((resolve) => waiters.push({ index, resolve }));
    },
  };
}

// divResult as the browser holds it, next to the expected message parsed the same way.
async function shownMessage(page, expected) {
  return page.evaluate((html) => {
    const probe = document.createElement('div');
    probe.innerHTML = html;
    return { shown: document.getElementById('divResult').innerHTML, expected: probe.innerHTML };
  }, expected);
}

async function assertMessage(page, expected) {
  const { shown, expected: normalised } = await shownMessage(page, expected);
  assert.equal(shown, normalised);
}

// The body without its leading random seed; the seed must come first.
function withoutSeed(body) {
  const match = /^seed=(0\.\d+|\d(\.\d+)?(e-\d+)?)&/.exec(body);
  assert.ok(match, `body does not start with seed=<random>&: ${body}`);
  return body.slice(match[0].length);
}

function todayText() {
  const today = new Date();
  return `${today.getFullYear()}-${today.getMonth() + 1}-${today.getDate()}`;
}

describe('client script', () => {
  browserTest('loads without errors and defines every function the pages call', async (open) => {
    const { page, errors } = await open('classmark.html');
    const names = ['createXMLHTTP', 'MM_preloadImages', 'MM_swapImgRestore', 'MM_findObj', 'MM_swapImage',
      'getTodayDate', 'trim', 'checkDate', 'isIE', 'ShowMessage', 'SetTabs', 'Preview', 'isValidDate',
      'isValidDateRange', 'validate_checkbox', 'LoadHomePage', 'CheckLoadHomePage', 'PrevWeek', 'NextWeek',
      'LoadHomePageReport', 'CheckLoadHomePageReport', 'selectReportSchoolWeek', 'LoadClassMarkPage',
      'CheckLoadClassMarkPage', 'PostClassMark', 'CheckPostClassMark', 'OpenScoreDetailDiv', 'CheckLoginInput',
      'Login', 'CheckLogin', 'checkRegisterInput', 'UserRegister', 'CheckUserRegister', 'checkUserInfoInput',
      'UserInfo', 'CheckUserInfo'];
    const missing = await page.evaluate((list) => list.filter((name) => typeof window[name] !== 'function'), names);
    assert.deepEqual(missing, []);
    assert.equal(await page.evaluate(() => xmlHttp instanceof XMLHttpRequest), true);
    assert.equal(await page.evaluate(() => isIE()), false);
    assert.deepEqual(errors, []);
  });

  browserTest('isValidDate accepts year-month-day with or without zeros and refuses the rest', async (open) => {
    const { page, errors } = await open('classmark.html');
    const cases = [
      { value: '2024-1-5', valid: true },
      { value: '2024-01-05', valid: true },
      { value: ' 2024-12-31 ', valid: true },
      { value: '', valid: true },
      { value: '2024-2-30', valid: false },
      { value: '2023-2-29', valid: false },
      { value: '2024/1/5', valid: false },
      { value: '2024-13-1', valid: false },
    ];
    for (const { value, valid } of cases) {
      const result = await page.evaluate((text) => {
        document.getElementById('divResult').innerHTML = '';
        document.getElementById('txtCreateDate').value = text;
        const ok = isValidDate('txtCreateDate', '日期有误。');
        return { ok, focused: document.activeElement && document.activeElement.id };
      }, value);
      assert.equal(result.ok, valid, `isValidDate(${JSON.stringify(value)})`);
      if (valid) {
        assert.equal((await shownMessage(page, '')).shown, '', `no message for ${value}`);
      } else {
        await assertMessage(page, `<font color='red'>日期有误。格式：<b>${todayText()}</b></font> `);
        assert.equal(result.focused, 'txtCreateDate');
      }
    }
    assert.equal(await page.evaluate(() => isValidDate('noSuchBox', '日期有误。')), true);
    assert.deepEqual(errors, []);
  });

  browserTest('PrevWeek and NextWeek move to the Monday of the week before or after', async (open) => {
    const { page, errors } = await open('classmark.html');
    const cases = [
      { from: '2024-01-07', move: 'PrevWeek', to: '2023-12-25' },
      { from: '2024-01-01', move: 'NextWeek', to: '2024-1-8' },
      { from: '2024-1-1', move: 'PrevWeek', to: '2023-12-25' },
      { from: '2024-2-29', move: 'NextWeek', to: '2024-3-4' },
    ];
    for (const { from, move, to } of cases) {
      const result = await page.evaluate(([text, fn]) => {
        document.getElementById('txtCreateDate').value = text;
        const ok = window[fn]();
        return { ok, value: document.getElementById('txtCreateDate').value };
      }, [from, move]);
      assert.deepEqual(result, { ok: true, value: to }, `${move} on ${from}`);
    }
    const refused = await page.evaluate(() => {
      document.getElementById('txtCreateDate').value = '2024-2-30';
      return { ok: PrevWeek(), value: document.getElementById('txtCreateDate').value };
    });
    assert.deepEqual(refused, { ok: false, value: '2024-2-30' });
    assert.deepEqual(errors, []);
  });

  browserTest('PostClassMark refuses scores outside the rules of a plain category', async (open) => {
    const { page, errors } = await open('classmark.html');
    const posts = await answerPosts(page, 'PostClassMark', '800');
    const cases = [
      { score: '7', message: "<font color='red'>分数 <b>7</b> 不是步长 <b>2</b> 的倍数。</font>" },
      { score: '12', message: "<font color='red'>分数 <b>12</b> 不在值域 [<b>0,10</b>] 内。</font>" },
      { score: '-2', message: "<font color='red'>分数 <b>-2</b> 不在值域 [<b>0,10</b>] 内。</font>" },
      { score: '3.5', message: "<font color='red'>请输入整数。</font>" },
      { score: 'abc', message: "<font color='red'>请输入整数。</font>" },
    ];
    for (const { score, message } of cases) {
      const focused = await page.evaluate((value) => {
        document.getElementById('divResult').innerHTML = '';
        document.getElementById('txtClassScore-1').value = '4';
        document.getElementById('txtClassScore-2').value = value;
        PostClassMark();
        return document.activeElement && document.activeElement.id;
      }, score);
      await assertMessage(page, message);
      assert.equal(focused, 'txtClassScore-2', `focus after refusing ${score}`);
    }
    await page.waitForTimeout(200);
    assert.equal(posts.bodies.length, 0, 'a refused form is not posted');
    assert.deepEqual(errors, []);
  });

  browserTest('PostClassMark sends every element in order, an empty score box with an empty value', async (open) => {
    const { page, errors } = await open('classmark.html');
    const posts = await answerPosts(page, 'PostClassMark', '800');
    const headers = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/PostClassMark')) headers.push(request.headers()['content-type']);
    });
    await page.evaluate(() => {
      document.getElementById('txtClassScore-1').value = ' 4 ';
      document.getElementById('txtClassScore-2').value = '';
      document.getElementById('txtCreateDate').value = '2024-1-7';
      document.getElementById('btnPost').click();
    });
    const body = await posts.next();
    assert.equal(withoutSeed(body),
      'selCategory=3&txtCreateDate=2024-1-7&txtClassScore-1=4&txtClassScore-2=&Min=0&Max=10&Step=2&CategoryDetailed=0');
    assert.equal(headers[0], 'application/x-www-form-urlencoded');
    await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
    await assertMessage(page, "<font color='Green'>评分成功！</font>");
    assert.equal(await page.evaluate(() => document.getElementById('divLoading').style.display), 'none');
    assert.deepEqual(errors, []);
  });

  browserTest('PostClassMark does not post when the date is wrong', async (open) => {
    const { page, errors } = await open('classmark.html');
    const posts = await answerPosts(page, 'PostClassMark', '800');
    await page.evaluate(() => {
      document.getElementById('txtCreateDate').value = '2024-2-30';
      PostClassMark();
    });
    await assertMessage(page, `<font color='red'>日期有误。格式：<b>${todayText()}</b></font> `);
    await page.waitForTimeout(200);
    assert.equal(posts.bodies.length, 0);
    assert.deepEqual(errors, []);
  });

  // The empty reply is the server's word for scores it could not store; a reply that is no page at all
  // (a server error, a lost connection) means the same to the teacher.
  browserTest('PostClassMark shows the message of each submission reply', async (open) => {
    const failed = "<font color='Red'>保存失败，请稍后重试。</font>";
    const replies = [
      { reply: '801', message: "<font color='Red'>评分项目有误。</font>" },
      { reply: '803', message: "<font color='Red'>没有班级评分权限。</font>" },
      { reply: '805', message: "<font color='Red'>评分数据有误。</font>" },
      { reply: '', message: failed },
      { reply: '500 Internal Server Error', options: { status: 500 }, message: failed },
      { reply: '', options: { abort: true }, message: failed },
    ];
    for (const { reply, options, message } of replies) {
      const { page, errors } = await open('classmark.html');
      const posts = await answerPosts(page, 'PostClassMark', reply, options);
      await page.evaluate(() => PostClassMark());
      await posts.next();
      await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
      await assertMessage(page, message);
      assert.deepEqual(errors, []);
    }
  });

  browserTest('the step of a score counts from the minimum of the scale', async (open) => {
    const { page, errors } = await open('classmark.html');
    const posts = await answerPosts(page, 'PostClassMark', '800');
    await page.evaluate(() => {
      document.getElementById('Min').value = '1';
      document.getElementById('Max').value = '9';
      document.getElementById('txtClassScore-1').value = '4';
      PostClassMark();
    });
    await assertMessage(page, "<font color='red'>分数 <b>4</b> 不是步长 <b>2</b> 的倍数。</font>");
    await page.evaluate(() => {
      document.getElementById('txtClassScore-1').value = '3';
      document.getElementById('txtClassScore-2').value = '9';
      PostClassMark();
    });
    const pairs = withoutSeed(await posts.next()).split('&');
    assert.ok(pairs.includes('txtClassScore-1=3') && pairs.includes('txtClassScore-2=9'), pairs.join('&'));
    assert.deepEqual(errors, []);
  });

  browserTest('a fragment that cannot be read says so', async (open) => {
    const readFailure = "<font color='red'>读取数据出错，请稍后重试。</font>";
    const cases = [
      { file: 'home.html', route: 'Get_HomePage', load: 'LoadHomePage', message: readFailure },
      { file: 'home.html', route: 'Get_HomePage_Report', load: 'LoadHomePageReport', message: readFailure },
      { file: 'classmark.html', route: 'Get_ClassMarkPage', load: 'LoadClassMarkPage',
        message: "<font color='red'>加载评分页面出错。</font>" },
    ];
    for (const { file, route, load, message } of cases) {
      for (const options of [{ status: 500 }, { abort: true }]) {
        const { page, errors } = await open(file);
        const posts = await answerPosts(page, route, '500 Internal Server Error', options);
        await page.evaluate((name) => window[name](), load);
        await posts.next();
        await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
        await assertMessage(page, message);
        assert.deepEqual(errors, [], `${route} ${JSON.stringify(options)}`);
      }
    }

    // The server's own failure text stands where the weekly table would, and the report's where it would
    // (sent here as UTF-8, labelled so: the script sees the same text either way).
    const { page, errors } = await open('home.html');
    const utf8 = { contentType: 'text/html;charset=UTF-8' };
    const home = await answerPosts(page, 'Get_HomePage', readFailure, utf8);
    const report = await answerPosts(page, 'Get_HomePage_Report', readFailure, utf8);
    await page.evaluate(() => LoadHomePage());
    await home.next();
    await report.next();
    await page.waitForFunction(() => document.getElementById('divReport').innerHTML !== '');
    const shown = await page.evaluate(() => [document.getElementById('divContent').innerText,
      document.getElementById('divReport').innerText]);
    assert.deepEqual(shown, ['读取数据出错，请稍后重试。', '读取数据出错，请稍后重试。']);
    assert.deepEqual(errors, []);
  });

  browserTest('a detailed category skips the score checks and sends only non-empty details', async (open) => {
    const { page, errors } = await open('scoredetail.html');
    const posts = await answerPosts(page, 'PostClassMark', '800');
    await page.evaluate(() => {
      document.getElementById('txtClassScore-5').value = '37';
      document.getElementById('txtClassScoreDetail-5').value = '30`0`7';
      document.getElementById('txtClassScore-6').value = '';
      PostClassMark();
    });
    const body = withoutSeed(await posts.next());
    const pairs = body.split('&');
    assert.deepEqual(pairs.filter((pair) => pair.startsWith('txtClassScore')), [
      'txtClassScore-5=37', 'txtClassScoreDetail-5=30%600%607', 'txtClassScore-6=',
    ]);
    assert.ok(pairs.includes('CategoryDetailed=1'));
    assert.ok(pairs.includes('s0=') && pairs.includes('ParamClassID='), body);
    assert.deepEqual(errors, []);
  });

  browserTest('the score-detail pop-up fills its inputs and writes sum and detail back', async (open) => {
    const { page, errors } = await open('scoredetail.html');
    await page.click('#txtClassScore-5');
    const opened = await page.evaluate(() => ({
      title: document.getElementById('divTitle').innerHTML,
      classId: document.getElementById('ParamClassID').value,
      popup: getComputedStyle(document.getElementById('tblScoreDetail')).display,
      backdrop: getComputedStyle(document.getElementById('divBG')).display,
      inputs: ['s0', 's1', 's2'].map((id) => document.getElementById(id).value),
    }));
    assert.deepEqual(opened, {
      title: '<b>课堂纪律 - 初二(1)班</b>', classId: '5', popup: 'table', backdrop: 'table', inputs: ['4', '0', '5'],
    });

    await page.fill('#s0', '5');
    await page.fill('#s1', '');
    await page.fill('#s2', '3');
    await page.click('#SetResult');
    const written = await page.evaluate(() => ({
      score: document.getElementById('txtClassScore-5').value,
      detail: document.getElementById('txtClassScoreDetail-5').value,
      popup: document.getElementById('tblScoreDetail').style.display,
      backdrop: document.getElementById('divBG').style.display,
    }));
    assert.deepEqual(written, { score: '8', detail: '5``3', popup: 'none', backdrop: 'none' });

    // A detail that does not have one entry per rule leaves the inputs empty; zeros give 0 and no detail.
    await page.evaluate(() => {
      document.getElementById('txtClassScoreDetail-6').value = '1`2';
      OpenScoreDetailDiv('<b>x</b>', 6, 3);
    });
    assert.deepEqual(await page.evaluate(() => ['s0', 's1', 's2'].map((id) => document.getElementById(id).value)),
      ['', '', '']);
    await page.fill('#s0', '0');
    await page.fill('#s2', '0');
    await page.click('#SetResult');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('txtClassScore-6').value,
      document.getElementById('txtClassScoreDetail-6').value]), ['0', '']);
    assert.deepEqual(errors, []);
  });

  browserTest('the home page loads its table, then the report with the current selector values', async (open) => {
    const { page, errors } = await open('home.html');
    const fragment = '<select id="selCategory" name="selCategory"><option selected=true value="2">眼保健操</option></select>'
      + '<select id="selGrade" name="selGrade"><option selected=true value="7">初一</option></select>'
      + '<input type="text" id="txtCreateDate" name="txtCreateDate" value="2024-1-3">';
    const home = await answerPosts(page, 'Get_HomePage', fragment);
    const report = await answerPosts(page, 'Get_HomePage_Report', '<p id="report">周报</p>');
    await page.evaluate(() => LoadHomePage());
    assert.equal(withoutSeed(await home.next()), 'CategoryID=&GradeID=&CreateDate=');
    assert.equal(withoutSeed(await report.next()),
      'ReportCurCategoryID=2&ReportCurGradeID=7&ReportCurDate=2024-1-3'
      + '&ReportGradeID=&ReportStartDate=&ReportEndDate=&ReportSchoolWeek=');
    await page.waitForSelector('#report');
    assert.equal(await page.evaluate(() => document.getElementById('selGrade').value), '7');

    // A second load posts the selectors of the fragment now shown; the values are escape()d.
    await page.evaluate(() => { document.getElementById('txtCreateDate').value = ' 2024-1-10 '; LoadHomePage(); });
    assert.equal(withoutSeed(await home.next()), 'CategoryID=2&GradeID=7&CreateDate=2024-1-10');
    await report.next();
    assert.deepEqual(errors, []);
  });
});

describe('sign-in and user data', () => {
  async function fill(page, values) {
    await page.evaluate((fields) => {
      for (const [name, value] of Object.entries(fields)) {
        const radios = document.getElementsByName(name);
        if (radios.length > 0 && radios[0].type === 'radio') {
          for (const radio of radios) radio.checked = radio.value === value;
        } else {
          document.getElementById(name).value = value;
        }
      }
      document.getElementById('divResult').innerHTML = '';
    }, values);
  }

  browserTest('Login checks its fields, posts them and follows the address it gets', async (open) => {
    const { page, errors } = await open('user.html');
    const posts = await answerPosts(page, 'AuthorizeUser', '202');
    await fill(page, { Username: '  ', Password: 'x' });
    await page.evaluate(() => Login());
    await assertMessage(page, "<font color='red'>请输入用户名。</font>");
    assert.equal(await page.evaluate(() => document.activeElement.id), 'Username');
    await fill(page, { Username: 'amy', Password: ' ' });
    await page.evaluate(() => Login());
    await assertMessage(page, "<font color='red'>请输入密码。</font>");
    assert.equal(posts.bodies.length, 0);

    await fill(page, { Username: ' 李老师 ', Password: 'a b&c' });
    await page.evaluate(() => Login());
    assert.equal(withoutSeed(await posts.next()), 'Username=%u674E%u8001%u5E08&Password=a%20b%26c');
    await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
    await assertMessage(page, "<font color='red'>密码错误。</font>");

    // Too many failures: the server refuses for a while, and says so.
    await page.unroute('**/AuthorizeUser');
    await answerPosts(page, 'AuthorizeUser', '206');
    await fill(page, { Username: 'amy', Password: 'secret' });
    await page.evaluate(() => Login());
    await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
    await assertMessage(page, "<font color='red'>登录失败次数过多，请稍后再试。</font>");

    await page.unroute('**/AuthorizeUser');
    await answerPosts(page, 'AuthorizeUser', '/home.html');
    await Promise.all([page.waitForURL('**/home.html'), page.evaluate(() => Login())]);
    assert.deepEqual(errors, []);
  });

  // escape() leaves '+' as it is, and the server reads a '+' of a form body as a blank.
  browserTest('a plus typed into a field reaches the server as a plus', async (open) => {
    const { page, errors } = await open('user.html');
    const signIns = await answerPosts(page, 'AuthorizeUser', '202');
    const registrations = await answerPosts(page, 'UserRegister', '208');
    await fill(page, { Username: 'amy', Password: 'pw+1 2' });
    await page.evaluate(() => Login());
    assert.equal(withoutSeed(await signIns.next()), 'Username=amy&Password=pw%2B1%202');

    await fill(page, { UserType: '1', Username: 'amy', Password: 'pw+12345', AgainPassword: 'pw+12345', Name: '张+三',
      Sex: '女', ID: '', Duty: '', Address: '', EMail: '', Phone: '+86 138', QQ: '', WX: '', Birthday: '', Note: 'a+b' });
    await page.evaluate(() => UserRegister());
    const body = withoutSeed(await registrations.next());
    assert.ok(body.startsWith('UserType=1&Username=amy&Password=pw%2B12345&Name=%u5F20%2B%u4E09&'), body);
    assert.ok(body.includes('&Phone=%2B86%20138&') && body.includes('&Note=a%2Bb&'), body);
    assert.ok(!body.includes('+'), body);
    assert.deepEqual(errors, []);
  });

  browserTest('UserRegister and UserInfo check the fields in order and post them', async (open) => {
    const { page, errors } = await open('user.html');
    const registrations = await answerPosts(page, 'UserRegister', '208');
    const updates = await answerPosts(page, 'UserInfo', '0');
    const valid = { Username: 'amy', Password: 'pw-12345', AgainPassword: 'pw-12345', EMail: '', Birthday: '' };
    const refusals = [
      { change: { Username: '' }, message: "<font color='red'>请输入用户名。</font>", focus: 'Username' },
      { change: { Password: '' }, message: "<font color='red'>请输入密码。</font>", focus: 'Password' },
      { change: { Password: 'pw-1234', AgainPassword: 'pw-1234' }, message: "<font color='red'>密码至少需要8个字符。</font>",
        focus: 'Password' },
      { change: { AgainPassword: 'pw-12346' }, message: "<font color='red'>重复密码不一致。</font>", focus: 'AgainPassword' },
      { change: { EMail: 'amy@school' }, message: "<font color='red'>EMail不正确。</font>", focus: 'EMail' },
      { change: { Birthday: '2001-2-29' }, message: "<font color='red'>出生日期有误。</font>", focus: 'Birthday' },
    ];
    for (const { change, message, focus } of refusals) {
      await fill(page, { ...valid, ...change });
      const focused = await page.evaluate(() => { UserRegister(); return document.activeElement.id; });
      await assertMessage(page, message);
      assert.equal(focused, focus);
    }
    assert.equal(registrations.bodies.length, 0);

    await fill(page, { UserType: '1', Username: 'amy', Password: 'pw-12345', AgainPassword: 'pw-12345', Name: '张三', Sex: '女',
      ID: '', Duty: '', Address: '', EMail: 'amy.li@school.cn', Phone: '', QQ: '', WX: '', Birthday: '1990-1-2',
      Note: ' ' });
    await page.evaluate(() => UserRegister());
    assert.equal(withoutSeed(await registrations.next()), 'UserType=1&Username=amy&Password=pw-12345&Name=%u5F20%u4E09'
      + '&Sex=%u5973&ID=&Duty=&Address=&EMail=amy.li@school.cn&Phone=&QQ=&WX=&Birthday=1990-1-2&Photo=&Note=&IP=127.0.0.1');
    await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
    await assertMessage(page, "<font color='red'>已存在用户名。</font>");

    // The user data page has no user name: an empty one is no reason to refuse.
    await fill(page, { Username: '' });
    await page.evaluate(() => UserInfo());
    const update = withoutSeed(await updates.next());
    assert.ok(update.startsWith('UserType=1&Password=pw-12345&Name='), update);
    assert.ok(!update.includes('Username='), update);
    await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
    await assertMessage(page, "<font color='green'>用户资料更新成功。</font>");

    // There an empty password keeps the current one; a new one is held to the same length.
    await fill(page, { Username: '', Password: 'short', AgainPassword: 'short' });
    const refusedFocus = await page.evaluate(() => { UserInfo(); return document.activeElement.id; });
    await assertMessage(page, "<font color='red'>密码至少需要8个字符。</font>");
    assert.equal(refusedFocus, 'Password');
    await fill(page, { Username: '', Password: '', AgainPassword: '' });
    await page.evaluate(() => UserInfo());
    assert.ok(withoutSeed(await updates.next()).startsWith('UserType=1&Password=&Name='));
    await page.waitForFunction(() => document.getElementById('divResult').innerHTML !== '');
    await assertMessage(page, "<font color='green'>用户资料更新成功。</font>");
    assert.equal(updates.bodies.length, 2);
    assert.deepEqual(errors, []);
  });
});
