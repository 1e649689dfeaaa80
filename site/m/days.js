// Days as the server takes them: "yyyy-MM-dd" in the phone's own time zone.

export function isoToday() {
  const now = new Date();
  return isoOf(now);
}

export function isoOf(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function addDays(iso, days) {
  const [y, m, d] = iso.split('-').map(Number);
  return isoOf(new Date(y, m - 1, d + days));
}
