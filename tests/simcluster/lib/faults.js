'use strict';
// Per-path faults from the scenario: each counts the requests it has taken.

const KEYS = [
  'path', 'times', 'delayMs', 'reset', 'status', 'message', 'reason', 'details', 'body', 'bodyFile',
  'contentType', 'retryAfter', 'headers', 'garbage', 'truncateAt',
];
const MAX_DELAY_MS = 10 * 60 * 1000;

class Faults {
  constructor(list, checkKeys) {
    this.list = list.map((f, i) => {
      checkKeys(f, KEYS, `faults[${i}]`);
      if (typeof f.path !== 'string') throw new Error(`faults[${i}]: "path" is required`);
      if (f.delayMs !== undefined && !(f.delayMs >= 0 && f.delayMs <= MAX_DELAY_MS)) {
        throw new Error(`faults[${i}]: delayMs must be between 0 and ${MAX_DELAY_MS}`);
      }
      return { ...f, index: i, taken: 0 };
    });
  }

  // The first fault for this path that has requests left, counting this one; or null.
  take(path) {
    for (const f of this.list) {
      const matches = f.path.endsWith('*') ? path.startsWith(f.path.slice(0, -1)) : path === f.path;
      if (matches && (f.times === undefined || f.taken < f.times)) {
        f.taken++;
        return f;
      }
    }
    return null;
  }
}

// Whether the fault replaces the whole answer rather than changing the normal one.
function answersItself(fault) {
  return fault.status !== undefined || fault.body !== undefined || fault.bodyFile !== undefined;
}

module.exports = { Faults, answersItself };
