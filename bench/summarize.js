'use strict';
// Turns bench/run's samples into the table: medians per scenario and program.
// Usage: node bench/summarize.js SAMPLES.tsv OUT.json OUT.md LATENCY_MS CACHED CORES LOAD
const fs = require('node:fs');

const [samplesFile, jsonFile, mdFile, latencyMs, cached, cores, load] = process.argv.slice(2);
const cachedAnswers = cached === 'true';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const groups = new Map();
const skipped = new Map();
const splits = new Map();
for (const line of fs.readFileSync(samplesFile, 'utf8').split('\n')) {
  if (!line) continue;
  const f = line.split('\t');
  const [scenario, program, run] = f;
  if (program === 'split') {
    splits.set(scenario, JSON.parse(f[2]));
    continue;
  }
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
    serverCpu: Number(f[9]),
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
      serverCpuSeconds: Number(median(samples.map((s) => s.serverCpu)).toFixed(2)),
      peakRssMiB: Number(median(samples.map((s) => s.rssMiB)).toFixed(1)),
      requests: median(samples.map((s) => s.requests)),
      bodyMiB: Number((median(samples.map((s) => s.bodyBytes)) / 2 ** 20).toFixed(1)),
      sentMiB: Number((median(samples.map((s) => s.sentBytes)) / 2 ** 20).toFixed(1)),
    });
  }
}

// orvasse's instructions by stage, and the CPU time each share of its median CPU stands for.
const split = [];
for (const [scenario, { total, stages }] of splits) {
  const orvasse = rows.find((r) => r.scenario === scenario && r.program === 'orvasse');
  for (const [stage, count] of Object.entries(stages)) {
    const share = total ? count / total : 0;
    split.push({
      scenario,
      stage,
      instructions: count,
      share: Number((100 * share).toFixed(1)),
      cpuSeconds: orvasse ? Number((share * orvasse.cpuSeconds).toFixed(3)) : null,
    });
  }
}

const context = { latencyMs: Number(latencyMs), cachedAnswers, cores: Number(cores), loadBefore: load };
fs.writeFileSync(jsonFile, JSON.stringify({ context, rows, split }, null, 2) + '\n');

const md = [
  `Latency ${latencyMs} ms per answer, ${cores} cores, load average before the run ${load}.`,
  cachedAnswers
    ? 'The server served the answers it built in the warm-up from memory (the clients are timed).'
    : 'The server built and compressed every answer anew (the server is timed as well).',
  'Medians; wall / floor is the wall time over the bare transport floor of the same scenario.',
  '',
  '| scenario | program | wall s | wall / floor | CPU s | CPU / floor | server CPU s | peak RSS MiB | requests | JSON MiB | sent MiB |',
  '|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|',
];
for (const r of rows) {
  if (r.skipped) {
    md.push(`| ${r.scenario} | ${r.program} | skipped: ${r.skipped} | | | | | | | | |`);
    continue;
  }
  const floor = rows.find((f) => f.scenario === r.scenario && f.program === 'floor');
  const cpuToFloor = floor && floor.cpuSeconds ? (r.cpuSeconds / floor.cpuSeconds).toFixed(2) : '';
  md.push(
    `| ${r.scenario} | ${r.program} | ${r.wallSeconds.toFixed(2)} | ${r.wallToFloor.toFixed(2)} | ` +
      `${r.cpuSeconds.toFixed(2)} | ${cpuToFloor} | ${r.serverCpuSeconds.toFixed(2)} | ${r.peakRssMiB.toFixed(1)} | ` +
      `${r.requests} | ${r.bodyMiB.toFixed(1)} | ${r.sentMiB.toFixed(1)} |`,
  );
}
if (split.length) {
  const stages = [...new Set(split.map((s) => s.stage))];
  md.push(
    '',
    "orvasse's instructions by stage (one run under callgrind; share of the instructions, and the CPU",
    'seconds that share of the median CPU stands for):',
    '',
    `| scenario | G instructions | ${stages.join(' | ')} |`,
    `|---|---:|${stages.map(() => '---:').join('|')}|`,
  );
  for (const scenario of splits.keys()) {
    const cells = stages.map((stage) => {
      const s = split.find((x) => x.scenario === scenario && x.stage === stage);
      return s.cpuSeconds === null ? `${s.share} %` : `${s.share} % (${s.cpuSeconds.toFixed(3)} s)`;
    });
    md.push(`| ${scenario} | ${(splits.get(scenario).total / 1e9).toFixed(2)} | ${cells.join(' | ')} |`);
  }
}
fs.writeFileSync(mdFile, md.join('\n') + '\n');
