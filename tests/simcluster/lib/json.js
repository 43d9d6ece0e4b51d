'use strict';
// JSON as the API server writes it, and the small transforms scenarios need.

// Go's encoder escapes <, >, & and the two line separators inside strings; those characters
// occur nowhere else in compact JSON, so a whole document can be escaped at once.
function goEscape(json) {
  return json.replace(/[<>&\u2028\u2029]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

// A document as the API server encodes it, with the line feed its encoder ends it with.
function goJson(value) {
  return goEscape(JSON.stringify(value)) + '\n';
}

// Custom resources are served from generic maps, whose keys Go writes sorted.
function sortKeys(value) {
  if (Array.isArray(value)) return value.map(sortKeys);
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  for (const key of Object.keys(value).sort()) out[key] = sortKeys(value[key]);
  return out;
}

// JSON merge patch: objects merge, null deletes, anything else replaces.
function mergePatch(target, patch) {
  if (patch === null || typeof patch !== 'object' || Array.isArray(patch)) return patch;
  const out = target !== null && typeof target === 'object' && !Array.isArray(target) ? { ...target } : {};
  for (const [key, value] of Object.entries(patch)) {
    if (value === null) delete out[key];
    else out[key] = mergePatch(out[key], value);
  }
  return out;
}

const RELATIVE_TIME = /@now(?:([+-])((?:\d+[dhms])+))?/g;
const UNIT_SECONDS = { d: 86400, h: 3600, m: 60, s: 1 };

// Replaces every "@now", "@now-25h", "@now+1d2h30m" with that instant as the API writes
// timestamps: RFC 3339 in UTC with whole seconds.
function resolveRelativeTimes(text, nowMs = Date.now()) {
  if (!text.includes('@now')) return text;
  return text.replace(RELATIVE_TIME, (_, sign, duration) => {
    let seconds = 0;
    if (duration) {
      for (const [, n, unit] of duration.matchAll(/(\d+)([dhms])/g)) seconds += Number(n) * UNIT_SECONDS[unit];
      if (sign === '-') seconds = -seconds;
    }
    const t = new Date(Math.floor(nowMs / 1000) * 1000 + seconds * 1000);
    return t.toISOString().replace('.000Z', 'Z');
  });
}

module.exports = { goEscape, goJson, sortKeys, mergePatch, resolveRelativeTimes };
