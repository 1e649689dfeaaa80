// Submissions waiting on the phone. Every submission is written here before it is sent and leaves only
// when the server has answered it, so a post lost to the network, a dead server or a closed page is sent
// again later; a post the server answered is never sent again. Posts go out one at a time, oldest
// first, each under the account that made it, so a later change of a class never overtakes an earlier
// one. A post sent twice because its answer was lost on the way is harmless: the server stores the same
// scores of a class, category, period and day as the same mark.
import { NoAnswer, post, postOutcome } from './api.js';

const KEY = 'orvanta.outbox.v1';
const listeners = new Set();
let flushing = false;

function read() {
  try {
    const items = JSON.parse(localStorage.getItem(KEY) || '[]');
    return Array.isArray(items) ? items : [];
  } catch {
    return [];
  }
}

function write(items) {
  localStorage.setItem(KEY, JSON.stringify(items));
  for (const listener of listeners) listener();
}

// Another tab of the app changed the list.
window.addEventListener('storage', (event) => {
  if (event.key === KEY) for (const listener of listeners) listener();
});

export function onChange(listener) {
  listeners.add(listener);
}

export function items() {
  return read();
}

export function itemsOf(userId) {
  return read().filter((item) => item.userId === userId);
}

// Keeps a submission (route and name/value pairs) of the user; answers the stored item. Throws when the
// phone's storage is full, before anything is sent.
export function add({ userId, route, pairs, label, classIds }) {
  const item = {
    id: `${Date.now()}-${Math.random().toString(36).slice(2, 8)}`,
    userId,
    route,
    pairs,
    label,
    classIds,
    created: new Date().toISOString(),
    state: 'waiting',
    note: '',
  };
  write([...read(), item]);
  return item;
}

export function remove(id) {
  write(read().filter((item) => item.id !== id));
}

function mark(id, state, note) {
  write(read().map((item) => (item.id === id ? { ...item, state, note } : item)));
}

// Sends the user's waiting submissions in order. onAnswer(item, outcome) hears each answered one
// (it is gone from the list by then). Stops at the first that gets no answer (the network is still
// away), and at a signed-out reply (the session ended; the same post goes after the next sign-in).
// Only one tab sends at a time; a call while sending is already under way does nothing.
export async function flush(userId, onAnswer) {
  if (flushing) return 'busy';
  flushing = true;
  try {
    const run = () => sendAll(userId, onAnswer);
    if (navigator.locks) {
      return await navigator.locks.request('orvanta-outbox', { ifAvailable: true },
        (lock) => (lock ? run() : 'busy'));
    }
    return await run();
  } finally {
    flushing = false;
  }
}

async function sendAll(userId, onAnswer) {
  for (;;) {
    // Read again before each post: another tab may have sent or dropped it meanwhile.
    const item = itemsOf(userId)[0];
    if (!item) return 'empty';
    let reply;
    try {
      mark(item.id, 'sending', '');
      reply = await post(item.route, item.pairs);
    } catch (error) {
      if (!(error instanceof NoAnswer)) throw error;
      mark(item.id, 'waiting', error.message);
      return 'no-answer';
    }
    const outcome = postOutcome(reply);
    if (outcome.kind === 'signed-out') {
      mark(item.id, 'waiting', outcome.message);
      return 'signed-out';
    }
    if (outcome.kind === 'not-stored') {
      // The server answered but kept nothing (a full disk, a busy database): try again later.
      mark(item.id, 'waiting', outcome.message);
      onAnswer(item, outcome);
      return 'not-stored';
    }
    remove(item.id);
    onAnswer(item, outcome);
  }
}
