'use strict';
// Per-path faults from the scenario: each counts the requests it has taken.

const KEYS = [
  'path', 'times', 'delayMs', 'reset', 'status', 'message', 'reason', 'details', 'body', 'bodyFile',
  'contentType', 'retryAfter', 'headers', 'garbage', 'truncateAt', 'resetAt', 'stallAt', 'gzip', 'bodyBase64',
  'streamBytes', 'chance',
];
const MAX_DELAY_MS = 10 * 60 * 1000;
// What a fault's "gzip" may spoil in the compressed body (transport.js).
const GZIP_SPOILS = ['corrupt', 'short', 'trailing'];

class Faults {
  constructor(list, checkKeys) {
    this.list = list.map((f, i) => {
      checkKeys(f, KEYS, `faults[${i}]`);
      if (typeof f.path !== 'string') throw new Error(`faults[${i}]: "path" is required`);
      if (f.delayMs !== undefined && !(f.delayMs >= 0 && f.delayMs <= MAX_DELAY_MS)) {
        throw new Error(`faults[${i}]: delayMs must be between 0 and ${MAX_DELAY_MS}`);
      }
      if (f.chance !== undefined && !(f.chance > 0 && f.chance <= 1)) {
        throw new Error(`faults[${i}]: chance must be above 0 and at most 1`);
      }
      const cuts = ['truncateAt', 'resetAt', 'stallAt'].filter((k) => f[k] !== undefined);
      if (cuts.length > 1) throw new Error(`faults[${i}]: only one of ${cuts.join(', ')}`);
      if (typeof f.gzip === 'string' && !GZIP_SPOILS.includes(f.gzip)) {
        throw new Error(`faults[${i}]: gzip must be true, false or one of ${GZIP_SPOILS.join(', ')}`);
      }
      if (f.streamBytes !== undefined && !(Number.isInteger(f.streamBytes) && f.streamBytes > 0)) {
        throw new Error(`faults[${i}]: streamBytes must be a positive integer`);
      }
      return { ...f, index: i, taken: 0 };
    });
  }

  // The first fault for this path that has requests left (and, with a chance, is drawn),
  // counting this one; or null.
  take(path) {
    for (const f of this.list) {
      const matches = f.path.endsWith('*') ? path.startsWith(f.path.slice(0, -1)) : path === f.path;
      if (matches && (f.times === undefined || f.taken < f.times) && (f.chance === undefined || Math.random() < f.chance)) {
        f.taken++;
        return f;
      }
    }
    return null;
  }
}

// Where and how the fault ends the answer's body: after `at` bytes (of the body as sent,
// compressed or not) by closing the stream or connection, by a TCP reset, or by sending nothing
// more; null for an answer sent whole.
function cutOf(fault) {
  if (!fault) return null;
  if (fault.truncateAt !== undefined) return { at: fault.truncateAt, by: 'close' };
  if (fault.resetAt !== undefined) return { at: fault.resetAt, by: 'reset' };
  if (fault.stallAt !== undefined) return { at: fault.stallAt, by: 'stall' };
  return null;
}

// Whether the fault replaces the whole answer rather than changing the normal one.
function answersItself(fault) {
  return fault.status !== undefined || fault.body !== undefined || fault.bodyFile !== undefined ||
    fault.bodyBase64 !== undefined || fault.streamBytes !== undefined;
}

module.exports = { Faults, answersItself, cutOf };
