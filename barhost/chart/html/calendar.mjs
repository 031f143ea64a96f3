// The proleptic Gregorian calendar on days counted from 1970-01-01, as the C++ side's
// text/Calendar.h counts them: exact for every time the page holds exactly.

export const SecondsPerDay = 86400;

// a / b rounded toward minus infinity (b > 0), exact for integers whose products stay below 2^53.
export function floorDiv(a, b) {
  let q = Math.floor(a / b);
  if (q * b > a) --q;
  else if ((q + 1) * b <= a) ++q;
  return q;
}

export const ceilDiv = (a, b) => -floorDiv(-a, b);

export function daysFromCivil(year, month, day) {
  const y = year - (month <= 2 ? 1 : 0);
  const era = floorDiv(y, 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// {year, month (1..12), day (1..31)}.
export function civilFromDays(days) {
  const z = days + 719468;
  const era = floorDiv(z, 146097);
  const dayOfEra = z - era * 146097;
  const yearOfEra = Math.floor((dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36524) -
    Math.floor(dayOfEra / 146096)) / 365);
  const dayOfYear = dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const shiftedMonth = Math.floor((5 * dayOfYear + 2) / 153);
  const day = dayOfYear - Math.floor((153 * shiftedMonth + 2) / 5) + 1;
  const month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  return { year: yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

// A time in seconds as its day and the second within it.
export function splitDays(t) {
  const days = floorDiv(t, SecondsPerDay);
  return { days, second: t - days * SecondsPerDay };
}

export const MonthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

const two = (v) => (v < 10 ? "0" : "") + v;

// "14:30" or "14:30:15".
export function clockText(t, seconds) {
  const s = splitDays(t).second;
  return two(Math.floor(s / 3600)) + ":" + two(Math.floor((s % 3600) / 60)) + (seconds ? ":" + two(s % 60) : "");
}

export function isoDate(t) {
  const d = civilFromDays(splitDays(t).days);
  return d.year + "-" + two(d.month) + "-" + two(d.day);
}
