// School days as "yyyy-MM-dd" texts, the form the site's date boxes and the app's routes use.

// Today on the machine's clock, in its time zone (the server's, which runs beside the tests).
export function isoToday() {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// ISO weekday of a "yyyy-MM-dd" date: Monday 1 ... Sunday 7.
export function isoWeekday(isoDate) {
  const [y, m, d] = isoDate.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d)).getUTCDay() || 7;
}

export function addDays(isoDate, days) {
  const [y, m, d] = isoDate.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(0, 10);
}

// The date itself on Monday to Friday, the Friday before on a weekend: a day a five-day school scores.
export function weekdayOnOrBefore(isoDate) {
  return isoWeekday(isoDate) > 5 ? addDays(isoDate, 5 - isoWeekday(isoDate)) : isoDate;
}
