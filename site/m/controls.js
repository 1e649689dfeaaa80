// The score controls of a scheme: a stepper with a box for ranges, one button per value (or a list when
// there are many) for drop-down schemes, stars for star schemes. Each calls set with the chosen score
// text, "" for none; the caller keeps the state and draws the control again.
import { el } from './dom.js';

// The values of a scheme: Min, Min + Step, ... up to Max.
export function valuesOf(s) {
  const min = Number(s.Min);
  const max = Number(s.Max);
  const step = Math.max(1, Number(s.Step) || 1);
  const tags = (s.Tag || '').split('`');
  const values = [];
  for (let v = min, k = 0; v <= max && values.length < 1000; v += step, k++) values.push({ value: String(v), label: tags[k] || '' });
  return values;
}

export function numberControl(current, min, max, step, set) {
  const bump = (direction) => {
    const value = current === '' || Number.isNaN(Number(current)) ? null : Number(current);
    // From an empty box, minus starts at the top of the range (scores are taken off) and plus at the bottom.
    let next = value === null ? (direction < 0 ? max : min) : value + direction * step;
    next = Math.min(max, Math.max(min, next));
    set(String(next));
  };
  const input = el('input', {
    class: 'score', type: 'text', inputmode: 'numeric', pattern: '-?[0-9]*', value: current, 'aria-label': '分数',
    onchange: (event) => set(event.target.value.trim()),
  });
  return el('div', { class: 'control' },
    el('button', { type: 'button', class: 'step', 'aria-label': '减', onclick: () => bump(-1) }, '−'),
    input,
    el('button', { type: 'button', class: 'step', 'aria-label': '加', onclick: () => bump(1) }, '+'),
    el('button', { type: 'button', class: 'clear', onclick: () => set('') }, '清除'));
}

export function choiceControl(values, current, set) {
  if (values.length > 12) {
    const select = el('select', { class: 'score', 'aria-label': '分数', onchange: (event) => set(event.target.value) },
      el('option', { value: '' }, ''),
      values.map((v) => el('option', { value: v.value, selected: v.value === current }, v.label ? `${v.value}-${v.label}` : v.value)));
    return el('div', { class: 'control' }, select);
  }
  return el('div', { class: 'control' }, values.map((v) => el('button', {
    type: 'button', class: 'pick', 'aria-pressed': String(v.value === current), dataset: { value: v.value },
    title: v.label ? `${v.value}-${v.label}` : v.value,
    onclick: () => set(v.value === current ? '' : v.value),
  }, v.label || v.value)));
}

export function starControl(values, current, set) {
  const chosen = values.findIndex((v) => v.value === current);
  return el('div', { class: 'control', role: 'group', 'aria-label': '星级' },
    values.map((v, k) => el('button', {
      type: 'button', class: `star${k <= chosen ? ' on' : ''}`, 'aria-pressed': String(k === chosen),
      'aria-label': v.label || `${v.value}星`, dataset: { value: v.value },
      onclick: () => set(v.value === current ? '' : v.value),
    }, '★')),
    el('span', { class: 'total' }, current === '' ? '' : `${current}`));
}
