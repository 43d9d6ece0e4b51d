'use strict';
// Sorts the instructions of one orvasse run, as callgrind_annotate lists them per function
// (self cost), into the stages of reading lists. Prints JSON: {total, stages: {name: count}}.
// Usage: callgrind_annotate --threshold=100 FILE | node bench/cpu_split.js
const fs = require('node:fs');

// First match wins; a line is "<count> (<share>)  <file>:<function> [<object>]".
const STAGES = [
  ['inflate', /libisal\.so|BodyDecoder/],
  ['scan', /JsonContainerEnd|ScanBlocks|ScanByte|ItemScanner|JsonScanner|GoScanner|NestedValueSyntaxError/],
  ['decode', /libsimdjson\.so|simdjson::|JsonField|ObjectDecoder|ObjectReader|ListRead|ReadMetadata|ReadConditions|kube::Decode/],
  ['judge', /commands::|icinga2::/],
  ['transport', /libcurl\.so|libssl\.so|libcrypto\.so|libnghttp2\.so|kube::Transport|kube::Connection/],
  ['memory', /memcpy|memmove|memset|malloc|_int_free|\bfree\b|operator new|operator delete/],
];

const stages = Object.fromEntries([...STAGES.map(([name]) => [name, 0]), ['other', 0]]);
let total = 0;
for (const line of fs.readFileSync(0, 'utf8').split('\n')) {
  const m = line.match(/^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)$/);
  if (!m) continue;
  const count = Number(m[1].replace(/,/g, ''));
  if (m[2].includes('PROGRAM TOTALS')) {
    total = count;
    continue;
  }
  const stage = STAGES.find(([, pattern]) => pattern.test(m[2]));
  stages[stage ? stage[0] : 'other'] += count;
}
// Functions below callgrind_annotate's threshold count as other.
stages.other += total - Object.values(stages).reduce((a, b) => a + b, 0);
console.log(JSON.stringify({ total, stages }));
