'use strict';
// Turns bench/run's samples into the table: medians per scenario and program.
// Usage: node bench/summarize.js SAMPLES.tsv OUT.json OUT.md LATENCY_MS CORES LOAD
const fs = require('node:fs');

const [samplesFile, jsonFile, mdFile, latencyMs, cores, load] = process.argv.slice(2);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const groups = new Map();
const skipped = new Map();
for (const line of fs.readFileSync(samplesFile, 'utf8').split('\n')) {
  if (!line) continue;
  const f = line.split('\t');
  const [scenario, program, run] = f;
  if (run === 'skipped') {
    skipped.set(`${scenario}\t${program}`, f[3]);
    continue;
  }
  if (run === 'warmup') continue;
  const before = JSON.parse(f[7]);
  const after = JSON.parse(f[8]);
  const key = `${scenario}\t${program}`;
  if (!groups.has(key)) groups.set(key, []);
  groups.get(key).push({
    wall: Number(f[3]),
    cpu: Number(f[4]) + Number(f[5]),
    rssMiB: Number(f[6]) / 1024,
    requests: after.requests - before.requests,
    bodyBytes: after.bodyBytes - before.bodyBytes,
    sentBytes: after.sentBytes - before.sentBytes,
  });
}

const rows = [];
const scenarios = [...new Set([...groups.keys(), ...skipped.keys()].map((k) => k.split('\t')[0]))];
for (const scenario of scenarios) {
  const floor = groups.get(`${scenario}\tfloor`);
  const floorWall = floor ? median(floor.map((s) => s.wall)) : NaN;
  for (const program of ['orvasse', 'floor', 'kubectl']) {
    const key = `${scenario}\t${program}`;
    if (skipped.has(key)) {
      rows.push({ scenario, program, skipped: skipped.get(key) });
      continue;
    }
    const samples = groups.get(key);
    if (!samples) continue;
    const wall = median(samples.map((s) => s.wall));
    rows.push({
      scenario,
      program,
      runs: samples.length,
      wallSeconds: wall,
      wallToFloor: Number((wall / floorWall).toFixed(2)),
      cpuSeconds: Number(median(samples.map((s) => s.cpu)).toFixed(2)),
      peakRssMiB: Number(median(samples.map((s) => s.rssMiB)).toFixed(1)),
      requests: median(samples.map((s) => s.requests)),
      bodyMiB: Number((median(samples.map((s) => s.bodyBytes)) / 2 ** 20).toFixed(1)),
      sentMiB: Number((median(samples.map((s) => s.sentBytes)) / 2 ** 20).toFixed(1)),
    });
  }
}

const context = { latencyMs: Number(latencyMs), cores: Number(cores), loadBefore: load };
fs.writeFileSync(jsonFile, JSON.stringify({ context, rows }, null, 2) + '\n');

const md = [
  `Latency ${latencyMs} ms per answer, ${cores} cores, load average before the run ${load}. Medians; wall / floor is`,
  'the wall time over the bare transport floor of the same scenario.',
  '',
  '| scenario | program | wall s | wall / floor | CPU s | peak RSS MiB | requests | JSON MiB | sent MiB |',
  '|---|---|---:|---:|---:|---:|---:|---:|---:|',
];
for (const r of rows) {
  if (r.skipped) {
    md.push(`| ${r.scenario} | ${r.program} | skipped: ${r.skipped} | | | | | | |`);
    continue;
  }
  md.push(
    `| ${r.scenario} | ${r.program} | ${r.wallSeconds.toFixed(2)} | ${r.wallToFloor.toFixed(2)} | ` +
      `${r.cpuSeconds.toFixed(2)} | ${r.peakRssMiB.toFixed(1)} | ${r.requests} | ${r.bodyMiB.toFixed(1)} | ` +
      `${r.sentMiB.toFixed(1)} |`,
  );
}
fs.writeFileSync(mdFile, md.join('\n') + '\n');
