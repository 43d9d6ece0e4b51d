'use strict';
// Sorts the instructions of one orvasse run, as callgrind counted them per function (self
// cost), into the stages of reading lists. Prints JSON: {total, stages: {name: count}}.
// Usage: node bench/cpu_split.js CALLGRIND_OUT
// The file is read directly rather than through callgrind_annotate, which merges functions
// without symbols that sit at the same address in different libraries.
const fs = require('node:fs');

// First match wins, on "<function> [<object>]".
const STAGES = [
  ['inflate', /libisal\.so|BodyDecoder|StreamHeader/],
  ['scan', /JsonContainerEnd|ScanBlocks|ScanByte|ItemScanner|JsonScanner|GoScanner|NestedValueSyntaxError/],
  ['decode', /libsimdjson\.so|simdjson::|JsonField|ObjectDecoder|ObjectReader|ListRead|ReadMetadata|ReadConditions|kube::Decode/],
  ['judge', /commands::|icinga2::/],
  ['transport', /libcurl\.so|libssl\.so|libcrypto\.so|libnghttp2\.so|kube::Transport|kube::Connection/],
  ['memory', /memcpy|memmove|memset|malloc|_int_free|\bfree\b|operator new|operator delete/],
];

// callgrind names a file, object or function in full once, then by "(id)" alone.
function namer() {
  const names = new Map();
  return (value) => {
    const m = value.match(/^\((\d+)\)(?: (.*))?$/);
    if (!m) return value;
    if (m[2] !== undefined) names.set(m[1], m[2]);
    return names.get(m[1]);
  };
}

const objects = namer();
const functions = namer();
const self = new Map();
let object = '';
let fn = '';
let callCost = false;  // the next cost line is a call's, which the callee counts
for (const line of fs.readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line.startsWith('ob=')) {
    object = objects(line.slice(3));
  } else if (line.startsWith('fn=')) {
    fn = functions(line.slice(3));
  } else if (line.startsWith('cob=')) {
    objects(line.slice(4));
  } else if (line.startsWith('cfn=')) {
    functions(line.slice(4));
  } else if (line.startsWith('calls=')) {
    callCost = true;
  } else if (/^([+-]?\d+|\*)\s/.test(line)) {
    if (callCost) {
      callCost = false;
      continue;
    }
    const key = `${fn} [${object}]`;
    self.set(key, (self.get(key) || 0) + Number(line.split(/\s+/)[1] || 0));
  }
}

const stages = Object.fromEntries([...STAGES.map(([name]) => [name, 0]), ['other', 0]]);
let total = 0;
for (const [key, count] of self) {
  const stage = STAGES.find(([, pattern]) => pattern.test(key));
  stages[stage ? stage[0] : 'other'] += count;
  total += count;
}
console.log(JSON.stringify({ total, stages }));
