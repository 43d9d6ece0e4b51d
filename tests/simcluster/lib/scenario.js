'use strict';
// Turns a scenario file into the objects the cluster serves, in the order it names them.
const crypto = require('node:crypto');
const resources = require('./resources');
const { mergePatch, sortKeys } = require('./json');
const { ScaleGenerator } = require('./scale');
const { Faults } = require('./faults');

const TOP_LEVEL_KEYS = ['description', 'server', 'auth', 'namespaces', 'objects', 'cluster', 'velero', 'faults', 'scale'];
const SERVER_KEYS = ['http1Only', 'gzipThreshold', 'gitVersion', 'expiredCertificate', 'latencyMs', 'cacheAnswers'];
const MAX_LATENCY_MS = 10 * 1000;
const AUTH_KEYS = ['tokens', 'basic', 'clientCerts', 'anonymous'];
const REF_KEYS = ['ref', 'names', 'patch'];

function checkKeys(value, allowed, where) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new Error(`${where}: expected an object`);
  for (const key of Object.keys(value)) {
    if (!allowed.includes(key)) throw new Error(`${where}: unknown key "${key}" (known: ${allowed.join(', ')})`);
  }
}

function stableUid(text) {
  const h = crypto.createHash('sha1').update(text).digest('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20, 32)}`;
}

function namespaceObject(name) {
  return {
    metadata: {
      name,
      uid: stableUid(`namespace/${name}`),
      resourceVersion: '1',
      creationTimestamp: '2024-01-15T09:00:00Z',
      labels: { 'kubernetes.io/metadata.name': name },
    },
    spec: { finalizers: ['kubernetes'] },
    status: { phase: 'Active' },
  };
}

// One entry of a kind's array: an inline object, or {"ref": fixture, "names": [...], "patch": {...}}
// where a referenced list contributes its items (only the named ones when names are given).
function expandEntry(entry, fixtures, where) {
  if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) throw new Error(`${where}: expected an object`);
  if (!('ref' in entry)) return [entry];
  checkKeys(entry, REF_KEYS, where);
  const doc = fixtures.read(entry.ref);
  let items = Array.isArray(doc.items) ? doc.items : [doc];
  if (entry.names) {
    items = entry.names.map((name) => {
      const found = items.find((item) => item.metadata && item.metadata.name === name);
      if (!found) throw new Error(`${where}: ${entry.ref} has no object named "${name}"`);
      return found;
    });
  }
  if (entry.patch !== undefined) items = items.map((item) => mergePatch(item, entry.patch));
  return items;
}

// The object as the server holds it: built-in kinds lose kind/apiVersion in lists, custom
// resources keep them and come with sorted keys; namespaced objects name their namespace.
function prepare(kind, object, namespace) {
  let obj = { ...object };
  if (kind.namespaced) obj.metadata = { ...(obj.metadata || {}), namespace };
  if (kind.custom) return sortKeys({ ...obj, apiVersion: resources.groupVersion(kind), kind: kind.kind });
  delete obj.kind;
  delete obj.apiVersion;
  return obj;
}

function loadKinds(section, allowedKinds, fixtures, namespace, where) {
  checkKeys(section, allowedKinds.map((k) => k.resource), where);
  const out = new Map();
  for (const [resource, entries] of Object.entries(section)) {
    const kind = resources.byResource(resource);
    if (!Array.isArray(entries)) throw new Error(`${where}.${resource}: expected an array`);
    const items = entries.flatMap((entry, i) => expandEntry(entry, fixtures, `${where}.${resource}[${i}]`));
    out.set(resource, items.map((item) => JSON.stringify(prepare(kind, item, namespace))));
  }
  return out;
}

function loadNamespaces(entries, fixtures) {
  if (!Array.isArray(entries)) throw new Error('namespaces: expected an array');
  const kind = resources.byResource('namespaces');
  const list = entries.flatMap((entry, i) =>
    typeof entry === 'string' ? [namespaceObject(entry)] : expandEntry(entry, fixtures, `namespaces[${i}]`),
  );
  const names = list.map((ns, i) => {
    const name = ns.metadata && ns.metadata.name;
    if (typeof name !== 'string' || name === '') throw new Error(`namespaces[${i}]: a namespace needs metadata.name`);
    return name;
  });
  const dup = names.find((n, i) => names.indexOf(n) !== i);
  if (dup) throw new Error(`namespaces: "${dup}" is listed twice`);
  return { names, items: list.map((ns) => JSON.stringify(prepare(kind, ns))) };
}

function loadScenario(doc, fixtures) {
  checkKeys(doc, TOP_LEVEL_KEYS, 'scenario');
  const server = doc.server || {};
  checkKeys(server, SERVER_KEYS, 'server');
  const latencyMs = server.latencyMs ?? 0;
  if (!(Number.isInteger(latencyMs) && latencyMs >= 0 && latencyMs <= MAX_LATENCY_MS)) {
    throw new Error(`server.latencyMs must be a whole number of milliseconds up to ${MAX_LATENCY_MS}`);
  }
  if (server.cacheAnswers !== undefined && typeof server.cacheAnswers !== 'boolean') {
    throw new Error('server.cacheAnswers must be true or false');
  }
  const auth = doc.auth || {};
  checkKeys(auth, AUTH_KEYS, 'auth');

  const namespaced = resources.KINDS.filter((k) => k.namespaced);
  const clusterScoped = resources.KINDS.filter((k) => !k.namespaced && k.resource !== 'namespaces');
  const namespaces = loadNamespaces(doc.namespaces || [], fixtures);
  const objects = new Map();
  for (const [ns, section] of Object.entries(doc.objects || {})) {
    if (!namespaces.names.includes(ns)) throw new Error(`objects.${ns}: namespace not listed in "namespaces"`);
    objects.set(ns, loadKinds(section, namespaced, fixtures, ns, `objects.${ns}`));
  }
  const cluster = loadKinds(doc.cluster || {}, clusterScoped, fixtures, undefined, 'cluster');
  const scale = doc.scale ? new ScaleGenerator(doc.scale, fixtures, { expandEntry, prepare, checkKeys }) : null;

  const hasVelero =
    [...objects.values()].some((m) => m.has('backups') || m.has('schedules')) || (scale !== null && scale.hasVelero());
  if (doc.faults !== undefined && !Array.isArray(doc.faults)) throw new Error('faults: expected an array');
  const faults = new Faults(doc.faults || [], checkKeys);
  for (const f of faults.list) if (f.bodyFile !== undefined) fixtures.resolve(f.bodyFile);

  return {
    namespaces,
    objects,
    cluster,
    scale,
    veleroServed: doc.velero === undefined ? hasVelero : Boolean(doc.velero),
    faults,
    server: {
      http1Only: Boolean(server.http1Only),
      expiredCertificate: Boolean(server.expiredCertificate),
      gzipThreshold: server.gzipThreshold ?? 128 * 1024,
      gitVersion: server.gitVersion || 'v1.32.4',
      latencyMs,
      cacheAnswers: Boolean(server.cacheAnswers),
    },
    auth: {
      tokens: auth.tokens || [`sim-${crypto.randomBytes(16).toString('hex')}`],
      basic: auth.basic || [],
      clientCerts: auth.clientCerts ?? true,
      anonymous: Boolean(auth.anonymous),
    },
  };
}

module.exports = { loadScenario, namespaceObject };
