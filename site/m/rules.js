// The detail rules of a category scored rule by rule, read the way the site's scoring page gets them:
// from the scoring fragment of the category (route Get_ClassMarkPage), whose score-detail window holds
// one row per rule (its input and its note, in the order of the parts of a detail text), and whose
// hidden fields hold each class's stored detail text. The app routes carry only whether a category is
// scored this way.
import { post } from './api.js';

// The scale of a text-box rule is written into the box's handlers: the least and the most it keeps
// (onkeyup) and the step a double click adds (ondblclick).
function numberRule(input) {
  const keys = input.getAttribute('onkeyup') || '';
  const click = input.getAttribute('ondblclick') || '';
  const number = (pattern, text, fallback) => {
    const match = pattern.exec(text);
    return match ? Number(match[1]) : fallback;
  };
  const min = number(/this\.value<(-?\d+)\)/, keys, 0);
  const max = number(/this\.value>(-?\d+)\)/, keys, 100);
  const step = Math.max(1, number(/isNaN\(this\.value\)\)\{this\.value=(-?\d+)\}/, click, 1));
  return { kind: 'number', min, max, step };
}

// A drop-down rule: its choices in order, each value with the label of its scheme ("3-良好" → "良好").
function choiceRule(select) {
  const choices = [];
  for (const option of select.options) {
    const value = option.value;
    if (value === '') continue;
    const text = option.textContent.trim();
    const label = text.startsWith(`${value}-`) ? text.slice(value.length + 1) : '';
    choices.push({ value, label });
  }
  return { kind: 'choices', choices };
}

export function readRules(fragment) {
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${fragment}</body>`, 'text/html');
  const rules = [];
  const confirm = doc.getElementById('SetResult');
  const table = confirm?.closest('table');
  if (table) {
    for (const row of table.rows) {
      if (row.contains(confirm)) break;
      const note = row.querySelector('td[style*="text-align:left"]');
      if (!note) continue; // the spacer row before the rules
      const input = row.querySelector('select, input');
      const scale = !input ? { kind: 'none' } : input.tagName === 'SELECT' ? choiceRule(input) : numberRule(input);
      rules.push({ note: note.textContent.trim(), ...scale });
    }
  }
  const details = {};
  for (const field of doc.querySelectorAll('input[id^="txtClassScoreDetail-"]')) {
    details[field.id.slice('txtClassScoreDetail-'.length)] = field.value;
  }
  return { rules, details };
}

// Answers { rules, details } of the category on the day and period; throws 'signed-out' for a session
// that has ended and a short text for any other failure.
export async function loadRules(categoryId, period, date) {
  const text = await post('Get_ClassMarkPage',
    [['CategoryID', String(categoryId)], ['Period', String(period)], ['CreateDate', date]]);
  if (text === '203') throw new Error('signed-out');
  if (text === '806' || text.startsWith('HTTP ')) throw new Error('加载评分页面出错。');
  return readRules(text);
}

// The score and the detail text of a class from its rule values (texts, '' for none), as the site's
// score-detail window makes them: the score is the sum when any rule has a value, the detail the values
// joined by backticks when that sum is above 0.
export function combine(values) {
  let total = 0;
  let any = false;
  for (const value of values) {
    if (value === '' || value === undefined) continue;
    total += parseInt(value, 10);
    any = true;
  }
  return {
    score: any ? String(total) : '',
    detail: total > 0 ? values.map((value) => value ?? '').join('`') : '',
  };
}
