// Talks to the server's app routes. Replies come as GB2312-labelled GB18030 bytes and start with a
// three-digit code, some followed directly by a JSON object; requests are form posts encoded as UTF-8,
// which the server reads as such.

const decoder = new TextDecoder('gb18030');

// A request that got no answer: no network, the server down, or no reply within the time limit.
export class NoAnswer extends Error {
  constructor(message) {
    super(message);
    this.name = 'NoAnswer';
  }
}

export const REQUEST_MS = 15000;

export function formBody(pairs) {
  const parts = [`seed=${Math.random()}`];
  for (const [name, value] of pairs) parts.push(`${encodeURIComponent(name)}=${encodeURIComponent(value)}`);
  return parts.join('&');
}

// Posts name/value pairs to a route and answers the reply's text. Throws NoAnswer when no HTTP reply
// came back; a reply with another status than 200 counts as an answer of its own (its text).
export async function post(route, pairs, timeoutMs = REQUEST_MS) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  let response;
  try {
    response = await fetch(`/${route}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: formBody(pairs),
      cache: 'no-store',
      credentials: 'same-origin',
      signal: controller.signal,
    });
  } catch (error) {
    throw new NoAnswer(error.name === 'AbortError' ? '服务器无响应' : '无法连接服务器');
  } finally {
    clearTimeout(timer);
  }
  let text;
  try {
    text = decoder.decode(await response.arrayBuffer());
  } catch {
    throw new NoAnswer('服务器的答复不完整');
  }
  if (response.status !== 200) return `HTTP ${response.status}`;
  return text.trim();
}

// Splits a "code + JSON" reply; data is null when the reply is a bare code or not the expected code.
export function splitReply(text, code) {
  if (!text.startsWith(code) || text.length === code.length) return { code: text.slice(0, 3), data: null };
  try {
    return { code, data: JSON.parse(text.slice(code.length)) };
  } catch {
    return { code: text.slice(0, 3), data: null };
  }
}

// A JSON route: answers the object, or throws with a short reason.
export async function getJson(route, pairs, code) {
  const text = await post(route, pairs);
  const { data } = splitReply(text, code);
  if (!data) throw new Error(text === '4050' ? 'signed-out' : `答复有误 (${text.slice(0, 20)})`);
  return data;
}

// The texts the site shows for the sign-in replies.
export const SIGN_IN_MESSAGES = {
  201: '用户名不存在。',
  202: '密码错误。',
  204: '用户名或密码含有非法字符。',
  206: '登录失败次数过多，请稍后再试。',
};

// The reply of a score submission on the app route: the site's code followed by "0", "4050" for a
// request of a signed-out session, or "0" alone when the server could not store the scores.
export const POST_MESSAGES = {
  800: '评分成功！',
  801: '评分项目有误。',
  802: '没有项目评分权限。',
  803: '没有班级评分权限。',
  804: '班级所属年级有误。',
  805: '评分数据有误。',
};
export const SAVE_FAILED = '保存失败，请稍后重试。';

// What an answered submission means: saved, refused for good (the same post would be refused again),
// signed out (post again after signing in), or not stored by the server (post again later).
export function postOutcome(reply) {
  if (reply.startsWith('HTTP ')) {
    // A busy or failing server may take the same post later; anything else it refuses for good.
    return reply.startsWith('HTTP 5') ? { kind: 'not-stored', message: SAVE_FAILED }
      : { kind: 'refused', message: `服务器拒绝了提交（${reply}）。` };
  }
  const code = reply.length === 4 && reply.endsWith('0') ? reply.slice(0, 3) : reply;
  if (code === '800') return { kind: 'saved', message: POST_MESSAGES[800] };
  if (POST_MESSAGES[code]) return { kind: 'refused', message: POST_MESSAGES[code] };
  if (code === '405') return { kind: 'signed-out', message: '登录已失效，请重新登录。' };
  return { kind: 'not-stored', message: SAVE_FAILED };
}
