// The phone client of the scoring server: sign in, score one grade's classes in a category (and period)
// on a day, see who scored what and which classes are still open, and the week's scores of a grade.
// Every submission goes through the outbox (outbox.js), so a flaky network never loses one.
import { NoAnswer, SIGN_IN_MESSAGES, getJson, post, splitReply } from './api.js';
import * as outbox from './outbox.js';
import { combine, loadRules } from './rules.js';
import { choiceControl, numberControl, starControl, valuesOf } from './controls.js';
import { addDays, isoToday } from './days.js';
import { el } from './dom.js';

const USER_KEY = 'orvanta.user.v1';
const RETRY_MS = 20000;
const $ = (id) => document.getElementById(id);

const state = {
  user: null, // { UserID, UserType, UserName }
  date: isoToday(),
  categoryId: 0,
  gradeId: 0,
  period: 0,
  screen: null, // the APP_Mark reply
  rules: null, // { rules, details } of a category scored rule by rule
  open: null, // App_GetUnscored of the grade (every category), null when the server has no such list
  openByGrade: null, // App_GetUnscored of the category and period (every grade)
  onlyOpen: false,
  edits: new Map(), // classId -> { score, values } changed on the phone and not yet submitted
  weekDate: isoToday(),
  week: null,
  loading: 0,
};

// ---- small helpers ---------------------------------------------------------------------------

let toastTimer = 0;
function toast(message, kind = 'ok', ms = 2500) {
  const box = $('toast');
  box.textContent = message;
  box.className = `toast${kind === 'ok' ? '' : ` ${kind}`}`;
  box.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { box.hidden = true; }, ms);
}

function setOffline(offline) {
  $('offline').hidden = !offline;
}

// A JSON route of the app; a signed-out reply leads to the sign-in screen.
async function appJson(route, pairs, code) {
  try {
    const data = await getJson(route, pairs, code);
    setOffline(false);
    return data;
  } catch (error) {
    if (error instanceof NoAnswer) setOffline(true);
    if (error.message === 'signed-out') showLogin('登录已失效，请重新登录。');
    throw error;
  }
}

// ---- signing in and out --------------------------------------------------------------------

function storedUser() {
  try {
    const user = JSON.parse(localStorage.getItem(USER_KEY) || 'null');
    return user && user.UserID ? user : null;
  } catch {
    return null;
  }
}

function showView(id) {
  for (const view of document.querySelectorAll('.view')) view.hidden = view.id !== id;
  for (const tab of document.querySelectorAll('.tab')) {
    if (tab.dataset.view === id) tab.setAttribute('aria-current', 'page');
    else tab.removeAttribute('aria-current');
  }
  $('tabs').hidden = id === 'viewLogin';
  $('btnLogout').hidden = id === 'viewLogin';
  window.scrollTo(0, 0);
}

function showLogin(message = '') {
  state.user = null;
  $('userName').textContent = '';
  $('loginMessage').textContent = message;
  const last = storedUser();
  if (last && !$('txtUsername').value) $('txtUsername').value = last.Login || '';
  showView('viewLogin');
  updateOutboxChip();
}

async function signIn(event) {
  event.preventDefault();
  const username = $('txtUsername').value.trim();
  const password = $('txtPassword').value;
  if (!username) { $('loginMessage').textContent = '请输入用户名。'; return; }
  if (!password) { $('loginMessage').textContent = '请输入密码。'; return; }
  $('btnLogin').disabled = true;
  try {
    const reply = await post('App_AuthorizeUser', [['Username', username], ['Password', password]]);
    setOffline(false);
    const { code, data } = splitReply(reply, '200');
    if (!data) {
      $('loginMessage').textContent = SIGN_IN_MESSAGES[code] ?? `登录失败（${reply.slice(0, 20)}）`;
      return;
    }
    $('txtPassword').value = '';
    const user = { UserID: Number(data.UserID), UserType: Number(data.UserType), UserName: data.UserName, Login: username };
    localStorage.setItem(USER_KEY, JSON.stringify(user));
    await enter(user);
  } catch (error) {
    if (!(error instanceof NoAnswer)) throw error;
    setOffline(true);
    $('loginMessage').textContent = `${error.message}，请检查网络后重试。`;
  } finally {
    $('btnLogin').disabled = false;
  }
}

async function signOut() {
  const waiting = outbox.itemsOf(state.user?.UserID).length;
  if (waiting > 0 && !window.confirm(`还有 ${waiting} 条评分未发送，退出后要等你再次登录才会发送。仍要退出吗？`)) return;
  try {
    await post('App_Logout', []);
  } catch (error) {
    if (!(error instanceof NoAnswer)) throw error;
  }
  state.edits.clear();
  showLogin('已退出登录。');
}

async function enter(user) {
  state.user = user;
  $('userName').textContent = user.UserName;
  showView('viewScore');
  updateOutboxChip();
  sendWaiting();
  await loadScreen();
}

// ---- the scoring screen --------------------------------------------------------------------

function scheme() {
  return state.screen?.ScoreScheme ?? { ControlType: '0', Min: '0', Max: '100', Step: '1', Tag: '' };
}

function perPeriod() { return state.screen?.Params.Optional === '1'; }
function detailed() { return state.screen?.Params.SubMark === '1' && state.rules !== null; }

function dirty() {
  return state.edits.size > 0;
}

function confirmDrop() {
  return !dirty() || window.confirm('有修改过的评分还没有提交，放弃这些修改吗？');
}

// Loads the scoring screen for the chosen day, category, period and grade. keep: edits to show again
// (those of a submission the server refused), for the classes the screen still lists.
async function loadScreen(keep = null) {
  const ticket = ++state.loading;
  // Nothing renders the last screen (another user's, another day's) while the new one loads.
  state.screen = null;
  $('btnPost').disabled = true;
  $('classes').replaceChildren(el('p', { class: 'empty', text: '正在加载…' }));
  let screen;
  try {
    screen = await appJson('APP_Mark', [
      ['CategoryID', String(state.categoryId)], ['GradeID', String(state.gradeId)],
      ['Period', String(state.period)], ['CreateDate', state.date]], '104');
  } catch (error) {
    if (ticket !== state.loading || error.message === 'signed-out') return;
    $('classes').replaceChildren(el('p', { class: 'empty' }, `无法加载评分数据：${error.message}`),
      el('button', { type: 'button', class: 'primary', onclick: () => loadScreen() }, '重试'));
    return;
  }
  if (ticket !== state.loading) return;
  // The server settles what was asked for: the first category or grade when none was, period 0 for a
  // category scored per day and period 1 for one scored per period when none was chosen. The screen
  // itself is shown only once all it needs (the rules of a category scored by them) is there.
  const itemIds = screen.ItemList.map((item) => Number(item.CategoryID));
  if (!itemIds.includes(state.categoryId)) state.categoryId = itemIds[0] ?? 0;
  const gradeIds = screen.GradeList.map((grade) => Number(grade.GradeID));
  if (!gradeIds.includes(state.gradeId)) state.gradeId = gradeIds[0] ?? 0;
  if (screen.Params.Optional === '1') {
    if (state.period < 1) state.period = 1;
  } else {
    state.period = 0;
  }
  state.rules = null;
  state.open = null;
  state.openByGrade = null;
  state.edits.clear();
  if (keep) {
    for (const [classId, edit] of keep) {
      if (screen.ClassList.some((c) => c.ClassID === classId)) state.edits.set(classId, edit);
    }
  }
  // The unscored lists add badges and names, nothing to score with: the controls do not wait for them.
  let shown = false;
  const open = loadOpen(ticket).then(() => { if (shown && ticket === state.loading) render(); });
  if (screen.Params.SubMark === '1') {
    const rules = await loadRules(state.categoryId, state.period, state.date).catch((error) => {
      if (error.message === 'signed-out') showLogin('登录已失效，请重新登录。');
      else toast(`无法读取评分细则：${error.message}`, 'fail');
      return null;
    });
    if (ticket !== state.loading) return;
    state.rules = rules;
  }
  state.screen = screen;
  render();
  shown = true;
  // The chosen chips in sight, sideways only: the page itself stays where the finger left it.
  for (const box of ['categories', 'periods', 'grades']) {
    const strip = $(box);
    const chosen = strip.querySelector('[aria-pressed=true]');
    if (chosen) strip.scrollLeft = chosen.offsetLeft - (strip.clientWidth - chosen.offsetWidth) / 2;
  }
  await open;
}

// The classes nobody has scored yet and who scored the others: one list for the grade (every
// category: the category badges and the who-and-when of each class) and one for the category and
// period (every grade: the grade badges). A server without this list leaves both empty.
async function loadOpen(ticket) {
  const ask = (pairs) => post('App_GetUnscored', [['CreateDate', state.date], ...pairs])
    .then((reply) => splitReply(reply, '106').data)
    .catch(() => null);
  const [byCategory, byGrade] = await Promise.all([
    ask([['GradeID', String(state.gradeId)]]),
    ask([['CategoryID', String(state.categoryId)], ['Period', String(state.period)]]),
  ]);
  if (ticket !== state.loading) return;
  state.open = byCategory;
  state.openByGrade = byGrade;
}

// The item of the unscored list for a category and period.
function openItem(list, categoryId, period) {
  return list?.ItemList?.find((item) => Number(item.CategoryID) === categoryId && Number(item.Period) === period);
}

function badge(count) {
  if (count === undefined || count === null) return null;
  return el('span', { class: `badge${Number(count) === 0 ? ' zero' : ''}` }, count);
}

function chip(label, pressed, onclick, count, data) {
  return el('button', { type: 'button', class: 'chip', 'aria-pressed': String(pressed), onclick, dataset: data },
    label, badge(count));
}

function renderPickers() {
  const screen = state.screen;
  $('txtDate').value = state.date;
  $('chkUnscored').checked = state.onlyOpen;
  $('chkUnscored').disabled = !state.open;
  // A per-period category's badge counts the period chosen now.
  const categoryChips = screen.ItemList.map((item) => {
    const id = Number(item.CategoryID);
    const period = item.Optional === '1' ? Math.max(1, state.period) : 0;
    return chip(item.Name, id === state.categoryId, () => choose({ categoryId: id }),
      openItem(state.open, id, period)?.Count, { categoryId: item.CategoryID });
  });
  $('categories').replaceChildren(...categoryChips);

  $('periods').hidden = !perPeriod();
  if (perPeriod()) {
    const max = Number(screen.Params.MaxPeriodPerDay) || 1;
    const chips = [];
    for (let p = 1; p <= max; p++) {
      chips.push(chip(`第${p}节`, p === state.period, () => choose({ period: p }),
        openItem(state.open, state.categoryId, p)?.Count, { period: String(p) }));
    }
    $('periods').replaceChildren(...chips);
  }

  const item = openItem(state.openByGrade, state.categoryId, state.period);
  const gradeChips = screen.GradeList.map((grade) => {
    const id = Number(grade.GradeID);
    let count;
    if (item) count = item.GradeList.find((g) => Number(g.GradeID) === id)?.Count ?? '0';
    return chip(grade.Name, id === state.gradeId, () => choose({ gradeId: id }), count, { gradeId: grade.GradeID });
  });
  $('grades').replaceChildren(...gradeChips);

  const s = scheme();
  let hint = '';
  if (detailed()) hint = `按细则评分：共 ${state.rules.rules.length} 条，总分为各条之和。`;
  else if (s.ControlType === '0') hint = `分数值域 [${s.Min}, ${s.Max}]，步长 ${s.Step}`;
  $('scale').textContent = hint;
}

async function choose(change) {
  if (!confirmDrop()) return;
  Object.assign(state, change);
  if (change.categoryId !== undefined) state.period = 0;
  await loadScreen();
}

// The mark each class has now (the server's), the one waiting in the outbox and the one being edited.
function pendingScores() {
  const pending = new Map();
  for (const item of outbox.itemsOf(state.user?.UserID)) {
    const meta = item.label;
    if (meta.categoryId !== state.categoryId || meta.period !== state.period || meta.date !== state.date) continue;
    for (const [classId, score] of Object.entries(meta.scores)) pending.set(classId, score);
  }
  return pending;
}

function markOf(classId) {
  return state.open?.MarkList?.find((mark) => mark.ClassID === classId &&
    Number(mark.CategoryID) === state.categoryId && Number(mark.Period) === state.period);
}

function isOpen(classId) {
  const item = openItem(state.open, state.categoryId, state.period);
  if (!item) return null;
  return item.GradeList.some((grade) => grade.ClassList.some((c) => c.ClassID === classId));
}

function render() {
  if (!state.screen) return;
  renderPickers();
  if (state.screen.Params.SubMark === '1' && state.rules === null) {
    // Scored rule by rule, but the rules could not be read: a sum alone would lose the detail.
    $('classes').replaceChildren(el('p', { class: 'empty', text: '无法读取评分细则，暂时不能为这个项目评分。' }),
      el('button', { type: 'button', class: 'primary', onclick: () => loadScreen() }, '重试'));
    state.edits.clear();
    updatePostButton();
    return;
  }
  const pending = pendingScores();
  const rows = [];
  for (const item of state.screen.ClassList) {
    const id = item.ClassID;
    const open = isOpen(id);
    const edit = state.edits.get(id);
    if (state.onlyOpen && open === false && !edit && !pending.has(id)) continue;
    rows.push(classRow(item, open, pending.get(id), edit));
  }
  if (rows.length === 0) {
    const text = state.screen.ClassList.length === 0 ? '这个年级没有可以评分的班级。' : '这个年级的班级都已评分。';
    rows.push(el('p', { class: 'empty', text }));
  }
  $('classes').replaceChildren(...rows);
  updatePostButton();
}

function whoText(mark) {
  if (!mark) return '';
  const time = (mark.MarkDateTime || '').slice(11, 16);
  const day = (mark.MarkDateTime || '').slice(0, 10);
  return `${mark.MarkerName || '(已删除的用户)'} ${day === isoToday() ? time : `${day.slice(5)} ${time}`}`.trim();
}

function classRow(item, open, pendingScore, edit) {
  const id = item.ClassID;
  const mark = markOf(id);
  const head = el('div', { class: 'row-head' },
    el('span', { class: 'name' }, item.Name),
    mark ? el('span', { class: 'who', title: '评分人和评分时间' }, whoText(mark)) : null,
    open === true && pendingScore === undefined ? el('span', { class: 'tag open' }, '未评分') : null,
    pendingScore !== undefined ? el('span', { class: 'tag pending' }, `待发送 ${pendingScore || '（删除）'}`) : null);
  const current = edit ? edit.score : pendingScore ?? item.Score;
  const control = detailed() ? rulesControl(id, edit) : scoreControl(id, current);
  return el('div', { class: `row${edit ? ' changed' : ''}`, dataset: { classId: id } }, head, control);
}

function setEdit(classId, edit) {
  const row = state.screen.ClassList.find((c) => c.ClassID === classId);
  const before = detailed() ? row.Score : (pendingScores().get(classId) ?? row.Score);
  if (!detailed() && edit.score === before) state.edits.delete(classId);
  else state.edits.set(classId, edit);
  render();
}

function scoreControl(classId, current) {
  const s = scheme();
  const set = (score) => setEdit(classId, { score });
  if (s.ControlType === '0') return numberControl(current, Number(s.Min), Number(s.Max), Number(s.Step) || 1, set);
  const values = valuesOf(s);
  if (s.ControlType === '2' && values.length <= 10) return starControl(values, current, set);
  return choiceControl(values, current, set);
}

// A class of a category scored rule by rule: one control per rule, the sum as its score.
function rulesControl(classId, edit) {
  const rules = state.rules.rules;
  const stored = (state.rules.details[classId] ?? '').split('`');
  const values = edit?.values ?? rules.map((_, i) => (stored.length === rules.length ? stored[i] : ''));
  const { score } = combine(values);
  const setRule = (i, value) => {
    const next = [...values];
    next[i] = value;
    setEdit(classId, { values: next, ...combine(next) });
  };
  const parts = rules.map((rule, i) => {
    let input;
    if (rule.kind === 'choices') input = choiceControl(rule.choices, values[i] ?? '', (v) => setRule(i, v));
    else if (rule.kind === 'number') input = numberControl(values[i] ?? '', rule.min, rule.max, rule.step, (v) => setRule(i, v));
    else input = null;
    return el('div', { class: 'rule', dataset: { rule: String(i) } }, el('span', { class: 'note' }, `${i + 1}. ${rule.note}`), input);
  });
  const current = state.screen.ClassList.find((c) => c.ClassID === classId)?.Score ?? '';
  return el('div', { class: 'control' }, parts,
    el('span', { class: 'total' }, `合计 ${edit ? (score || '—') : (current || '—')}`),
    el('button', { type: 'button', class: 'clear', onclick: () => setEdit(classId, { values: rules.map(() => ''), score: '', detail: '' }) }, '清除'));
}

function updatePostButton() {
  const n = state.edits.size;
  $('btnPost').disabled = n === 0;
  $('btnPost').textContent = n === 0 ? '提交评分' : `提交评分（${n} 个班）`;
}

// The site's checks of a score of a scheme scored in a text box.
function checkScore(value) {
  const s = scheme();
  const score = parseInt(value, 10);
  if (String(score) !== value) return '请输入整数。';
  if (score < Number(s.Min) || score > Number(s.Max)) return `分数 ${value} 不在值域 [${s.Min},${s.Max}] 内。`;
  if (Number(s.Step) > 0 && (score - Number(s.Min)) % Number(s.Step) !== 0) return `分数 ${value} 不是步长 ${s.Step} 的倍数。`;
  return '';
}

// The fields the site's scoring form posts, for the classes changed here only: a class left alone is
// not sent, so a round on the phone never undoes what someone else scored meanwhile.
function submission() {
  const s = scheme();
  const rulesWise = detailed();
  const pairs = [['selCategory', String(state.categoryId)]];
  if (perPeriod()) pairs.push(['selPeriod', String(state.period)]);
  pairs.push(['txtCreateDate', state.date]);
  const scores = {};
  const edits = {};
  for (const item of state.screen.ClassList) {
    const edit = state.edits.get(item.ClassID);
    if (!edit) continue;
    const score = String(edit.score ?? '').trim();
    if (!rulesWise && score !== '') {
      const problem = checkScore(score);
      if (problem) return { problem: `${item.Name}：${problem}` };
    }
    pairs.push([`txtClassScore-${item.ClassID}`, score]);
    edits[item.ClassID] = edit;
    if (rulesWise && edit.detail) pairs.push([`txtClassScoreDetail-${item.ClassID}`, edit.detail]);
    scores[item.ClassID] = score;
  }
  pairs.push(['Min', String(s.Min)], ['Max', String(s.Max)], ['Step', String(s.Step)],
    ['CategoryDetailed', rulesWise ? '1' : '0']);
  const category = state.screen.ItemList.find((i) => Number(i.CategoryID) === state.categoryId)?.Name ?? '';
  const grade = state.screen.GradeList.find((g) => Number(g.GradeID) === state.gradeId)?.Name ?? '';
  return {
    pairs,
    label: {
      categoryId: state.categoryId, period: state.period, date: state.date, scores, edits,
      text: `${category}${state.period ? ` 第${state.period}节` : ''} ${grade} ${state.date.slice(5)}（${Object.keys(scores).length} 个班）`,
    },
  };
}

async function submit() {
  if (!state.user || !state.screen || state.edits.size === 0) return;
  const made = submission();
  if (made.problem) { toast(made.problem, 'fail', 4000); return; }
  try {
    outbox.add({ userId: state.user.UserID, route: 'APP_PostMark', pairs: made.pairs, label: made.label,
      classIds: Object.keys(made.label.scores) });
  } catch {
    toast('手机存储已满，评分没有提交。', 'fail', 4000);
    return;
  }
  state.edits.clear();
  render();
  await sendWaiting({ quiet: false });
}

// ---- the outbox ------------------------------------------------------------------------------

let retryTimer = 0;

// Sends what waits in the outbox. quiet: a retry nobody asked for, which says nothing when the
// server is still out of reach.
async function sendWaiting({ quiet = true } = {}) {
  if (!state.user) return;
  const userId = state.user.UserID;
  let answered = 0;
  let refused = null;
  const result = await outbox.flush(userId, (item, outcome) => {
    answered++;
    const meta = item.label;
    if (outcome.kind === 'refused' && meta.categoryId === state.categoryId && meta.period === state.period &&
        meta.date === state.date) {
      // The same scores stay on the screen, to be corrected and submitted again.
      refused = new Map(Object.entries(meta.edits ?? {}));
    }
    const kind = outcome.kind === 'saved' ? 'ok' : 'fail';
    const queued = outbox.itemsOf(userId).length;
    const what = queued > 0 || answered > 1 ? `${item.label.text}：` : '';
    toast(`${what}${outcome.message}`, kind, outcome.kind === 'saved' ? 2500 : 5000);
  });
  updateOutboxChip();
  if (result === 'no-answer') {
    setOffline(true);
    if (!quiet) toast(`未连接服务器：评分已保存在手机上（待发送 ${outbox.itemsOf(userId).length}）。`, 'info', 4000);
  } else if (result === 'signed-out') {
    showLogin('登录已失效，请重新登录；待发送的评分会在登录后发送。');
    return;
  } else if (result !== 'busy') {
    setOffline(false);
  }
  if (answered > 0 && !$('viewScore').hidden) {
    await loadScreen(refused);
  } else if (!$('viewScore').hidden && state.screen) {
    render();
  }
  if (!$('viewOutbox').hidden) renderOutbox();
}

function scheduleRetry() {
  clearInterval(retryTimer);
  retryTimer = setInterval(() => {
    if (state.user && outbox.itemsOf(state.user.UserID).length > 0) sendWaiting();
  }, RETRY_MS);
}

function updateOutboxChip() {
  const n = state.user ? outbox.itemsOf(state.user.UserID).length : 0;
  $('outboxCount').textContent = String(n);
  $('btnOutbox').hidden = n === 0;
}

function renderOutbox() {
  const list = state.user ? outbox.itemsOf(state.user.UserID) : [];
  if (list.length === 0) {
    $('outboxList').replaceChildren(el('p', { class: 'empty', text: '没有待发送的评分。' }));
    return;
  }
  $('outboxList').replaceChildren(...list.map((item) => el('div', { class: 'outbox-item' },
    el('div', { class: 'what' }, item.label.text, el('br'),
      el('span', { class: 'why' }, `${item.created.slice(5, 16).replace('T', ' ')} ${item.note || '等待发送'}`)),
    el('button', {
      type: 'button', class: 'clear', onclick: () => {
        if (!window.confirm('放弃这条评分？它不会再发送。')) return;
        outbox.remove(item.id);
        renderOutbox();
      },
    }, '放弃'))));
}

// ---- the week's scores -------------------------------------------------------------------------

const DAY_NAMES = ['一', '二', '三', '四', '五', '六', '日'];

async function loadWeek() {
  $('weekTable').replaceChildren(el('caption', { text: '正在加载…' }));
  let week;
  try {
    week = await appJson('App_GetHome', [['GradeID', String(state.gradeId)],
      ['CategoryID', String(state.categoryId)], ['CreateDate', state.weekDate]], '102');
  } catch (error) {
    if (error.message !== 'signed-out') $('weekTable').replaceChildren(el('caption', { text: `无法加载：${error.message}` }));
    return;
  }
  state.week = week;
  const ids = week.ItemList.map((i) => Number(i.CategoryID));
  if (!ids.includes(state.categoryId)) state.categoryId = ids[0] ?? 0;
  const grades = week.GradeList.map((g) => Number(g.GradeID));
  if (!grades.includes(state.gradeId)) state.gradeId = grades[0] ?? 0;
  renderWeek();
}

function renderWeek() {
  const week = state.week;
  $('weekCategories').replaceChildren(...week.ItemList.map((item) => chip(item.Name,
    Number(item.CategoryID) === state.categoryId, () => { state.categoryId = Number(item.CategoryID); loadWeek(); },
    undefined, { categoryId: item.CategoryID })));
  $('weekGrades').replaceChildren(...week.GradeList.map((grade) => chip(grade.Name,
    Number(grade.GradeID) === state.gradeId, () => { state.gradeId = Number(grade.GradeID); loadWeek(); },
    undefined, { gradeId: grade.GradeID })));
  const dayIndex = Number(week.Params.DayIndex) || 1;
  const monday = addDays(state.weekDate, 1 - dayIndex);
  const days = Number(week.Params.MaxDayPerWeek) || 5;
  const weekNo = Number(week.Params.WeekIndex);
  $('weekTitle').textContent = `${weekNo >= 0 ? `第${weekNo + 1}周 ` : ''}${monday.slice(5)} 起`;
  const today = isoToday();
  const header = el('tr', {}, el('th', { text: '班级' }), Array.from({ length: days }, (_, d) => {
    const date = addDays(monday, d);
    return el('th', { class: date === today ? 'today' : null }, `周${DAY_NAMES[d]}`, el('br'), date.slice(5).replace('-', '/'));
  }));
  const rows = week.ClassList.map((c) => {
    const cells = (c.Score || '').split('`');
    return el('tr', {}, el('td', { text: c.Name }), Array.from({ length: days }, (_, d) => el('td', { text: cells[d] ?? '' })));
  });
  const body = rows.length ? rows : [el('tr', {}, el('td', { colspan: String(days + 1), text: '没有班级。' }))];
  $('weekTable').replaceChildren(el('thead', {}, header), el('tbody', {}, body));
}

// ---- start ---------------------------------------------------------------------------------------

function wire() {
  $('loginForm').addEventListener('submit', (event) => { signIn(event); });
  $('btnLogout').addEventListener('click', () => { signOut(); });
  $('btnPost').addEventListener('click', () => { submit(); });
  $('txtDate').addEventListener('change', (event) => {
    const value = event.target.value;
    if (!/^\d{4}-\d{2}-\d{2}$/.test(value)) { event.target.value = state.date; return; }
    if (!confirmDrop()) { event.target.value = state.date; return; }
    state.date = value;
    loadScreen();
  });
  $('btnToday').addEventListener('click', () => {
    if (state.date === isoToday() || !confirmDrop()) return;
    state.date = isoToday();
    loadScreen();
  });
  $('chkUnscored').addEventListener('change', (event) => { state.onlyOpen = event.target.checked; render(); });
  $('btnOutbox').addEventListener('click', () => {
    if (!confirmDrop()) return;
    showView('viewOutbox');
    renderOutbox();
  });
  $('btnSendNow').addEventListener('click', () => { sendWaiting({ quiet: false }); });
  $('btnPrevWeek').addEventListener('click', () => { state.weekDate = addDays(state.weekDate, -7); loadWeek(); });
  $('btnNextWeek').addEventListener('click', () => { state.weekDate = addDays(state.weekDate, 7); loadWeek(); });
  for (const tab of document.querySelectorAll('.tab')) {
    tab.addEventListener('click', () => {
      if (tab.dataset.view !== 'viewScore' && !confirmDrop()) return;
      showView(tab.dataset.view);
      if (tab.dataset.view === 'viewWeek') { state.weekDate = state.date; loadWeek(); }
      if (tab.dataset.view === 'viewScore') loadScreen();
    });
  }
  $('toast').addEventListener('click', () => { $('toast').hidden = true; });
  outbox.onChange(() => updateOutboxChip());
  window.addEventListener('online', () => sendWaiting());
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') sendWaiting(); });
  window.addEventListener('beforeunload', (event) => { if (dirty()) event.preventDefault(); });
  scheduleRetry();
}

// Whether the server still knows this browser's session: true, false, or null without an answer.
async function signedIn() {
  try {
    const reply = await post('App_Version', []);
    setOffline(false);
    return splitReply(reply, '105').data?.server?.online === '1';
  } catch (error) {
    if (!(error instanceof NoAnswer)) throw error;
    setOffline(true);
    return null;
  }
}

async function start() {
  wire();
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  const user = storedUser();
  if (!user) {
    showLogin();
    return;
  }
  // The last user's screen loads at once, while the server is asked whether the session still holds;
  // without the server the phone still shows what it knows: the user, and the waiting posts.
  const session = signedIn();
  enter(user);
  if ((await session) === false) showLogin('登录已失效，请重新登录。');
}

start();
