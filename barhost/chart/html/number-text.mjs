// Numbers as text: the exact shortest text the values file holds, and the rounder text a person
// reads on the axes and in the legend (the axes' as the C++ side's NumberText and FormatTickValue
// write it).

// The shortest text that reads back to the same double, as the values file writes it (the C++
// library's plain to_chars): the shortest digits, in fixed or exponent form, whichever is shorter
// (fixed on a tie), the exponent with a sign and at least two digits, whole numbers in fixed form
// exactly; "nan", "inf".
export function shortest(x) {
  if (Number.isNaN(x)) return "nan";
  if (x === Infinity) return "inf";
  if (x === -Infinity) return "-inf";
  if (x === 0) return Object.is(x, -0) ? "-0" : "0";
  const sign = x < 0 ? "-" : "";
  const [mantissa, exponentText] = Math.abs(x).toExponential().split("e");
  const digits = mantissa.replace(".", "");
  const k = Number(exponentText);
  const e = Math.abs(k);
  const scientific = digits[0] + (digits.length > 1 ? "." + digits.slice(1) : "") + "e" + (k < 0 ? "-" : "+") +
    (e < 10 ? "0" : "") + e;
  let fixed;
  if (k < 0) {
    fixed = "0." + "0".repeat(-k - 1) + digits;
  } else if (digits.length <= k + 1) {
    // A whole number written out in full has every digit of its exact value, not zeros.
    fixed = BigInt(Math.abs(x)).toString();
  } else {
    fixed = digits.slice(0, k + 1) + "." + digits.slice(k + 1);
  }
  return sign + (fixed.length <= scientific.length ? fixed : scientific);
}

// "-1234567.25" as "-1,234,567.25".
export function groupThousands(fixed) {
  const sign = fixed[0] === "-" ? 1 : 0;
  let point = fixed.indexOf(".");
  if (point < 0) point = fixed.length;
  let out = fixed.slice(0, sign);
  for (let i = sign; i < point; ++i) {
    if (i > sign && (point - i) % 3 === 0) out += ",";
    out += fixed[i];
  }
  return out + fixed.slice(point);
}

export const groupedInteger = (value) => groupThousands(String(value));

// 10^exponent as the decimal text reads, the same double as the C++ side's PowerOfTen.
export const powerOfTen = (exponent) => Number("1e" + exponent);

// The e with 10^e <= value * (1 + slack) < 10^(e + 1), for a finite value > 0.
export function decimalExponent(value, slack = 0) {
  const slackened = value * (1 + slack);
  const estimate = Math.floor(Math.log10(value));
  let exponent = Number.isFinite(estimate) ? estimate : estimate > 0 ? 400 : -400;
  while (exponent < 400 && powerOfTen(exponent + 1) <= slackened) ++exponent;
  while (exponent > -400 && powerOfTen(exponent) > slackened) --exponent;
  return exponent;
}

// 1, 2, 5, 10, 20, 50, ...
export function nextNiceCount(count) {
  let power = 1;
  while (count >= power * 10) power *= 10;
  const leading = Math.floor(count / power);
  return leading < 2 ? 2 * power : leading < 5 ? 5 * power : 10 * power;
}

// The C++ library's exponent has at least two digits.
const exponentForm = (text) => text.replace(/e([+-])(\d)$/, "e$10$2");

// An axis label with as many decimals as the step needs: thousands grouped, millions and up as M,
// B and T, very large or very small magnitudes in exponent form.
export function tickText(value, step) {
  if (value === 0) return "0";
  const magnitude = Math.max(Math.abs(value), step);
  const stepExponent = decimalExponent(step, 1e-9);
  if (magnitude >= 1e15 || stepExponent < -6) {
    const valueExponent = decimalExponent(Math.abs(value));
    const digits = Math.min(15, Math.max(0, valueExponent - stepExponent));
    return exponentForm(value.toExponential(digits));
  }
  if (magnitude >= 1e6 && stepExponent >= 3) {
    const unitExponent = magnitude < 1e9 ? 6 : magnitude < 1e12 ? 9 : 12;
    const suffix = unitExponent === 6 ? "M" : unitExponent === 9 ? "B" : "T";
    const unit = unitExponent === 6 ? 1e6 : unitExponent === 9 ? 1e9 : 1e12;
    return (value / unit).toFixed(Math.max(0, unitExponent - stepExponent)) + suffix;
  }
  return groupThousands(value.toFixed(Math.max(0, -stepExponent)));
}

// A price that is count / 10^decimals exactly, with those decimals: "1,234.50".
export function countText(count, decimals) {
  const digits = String(Math.abs(count)).padStart(decimals + 1, "0");
  const whole = digits.slice(0, digits.length - decimals);
  const text = decimals > 0 ? whole + "." + digits.slice(digits.length - decimals) : whole;
  return (count < 0 ? "-" : "") + groupThousands(text);
}

// A price as a person reads it: with the decimals the input has, which the chart has where it sends
// prices as counts of 10^-decimals; else its shortest text, which is the input's own for any price
// written with up to 15 digits; thousands grouped.
export function priceText(value, decimals) {
  if (decimals === null || !Number.isFinite(value) || !(Math.abs(value) < 2 ** 31 / 10 ** decimals)) {
    const text = shortest(value);
    return /^-?\d+(\.\d+)?$/.test(text) ? groupThousands(text) : text;
  }
  return countText(Math.round(value * 10 ** decimals), decimals);
}

// A value as a person reads it: six significant digits, thousands grouped ("2,229.99",
// "47,955.1", "0.0123457"), exponent form beyond; "inf", "nan" as the values file has them.
export function roundText(x) {
  if (!Number.isFinite(x)) return shortest(x);
  if (x === 0) return "0";
  const magnitude = Math.abs(x);
  if (magnitude >= 1e15 || magnitude < 1e-6) return exponentForm(x.toPrecision(6));
  const decimals = Math.max(0, 5 - Math.floor(Math.log10(magnitude)));
  const text = x.toFixed(decimals);
  return groupThousands(text === "-0" || /^-0\.0*$/.test(text) ? text.slice(1) : text);
}
